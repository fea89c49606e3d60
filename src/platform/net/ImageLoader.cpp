/*
 * Serves pictures by address and size from a memory cache. On a miss it runs a job: a worker reads
 * the disk file, and when that yields nothing the picture is downloaded, decoded on a worker, and
 * its raw bytes are written to disk before the job completes. Loads with the same key join one
 * job, and tickets map to keys so cancel() can drop a single waiter. Worker results come back to
 * the main thread holding only a weak pointer, and are dropped unless that same job is still
 * registered under the key. Every decode shares one pixel budget, and disk writes share a
 * mutex-guarded running byte total.
 */
#include "platform/net/ImageLoader.h"

#include "platform/net/Transfer.h"
#include "platform/services/PrivateFiles.h"
#include "platform/services/UserDefaults.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>

namespace platform {

namespace {

// QPointer turns null when the loader is deleted, so shared() builds a new one if called again
// after deleteShared has run.
QPointer<ImageLoader> g_shared;

void deleteShared() {
    // Deleting a null pointer does nothing, so a loader that is already gone is harmless here.
    delete g_shared.data();
}

QString keyOf(const QUrl& url) {
    // The fully encoded text names the disk file; with a size appended it also keys the memory
    // cache and the job table.
    return url.toString(QUrl::FullyEncoded);
}

bool isBounded(const QSize& maxSize) {
    // Both sides must be positive: QSize(0, 100) is valid but empty, so it means full size.
    return maxSize.isValid() && !maxSize.isEmpty();
}

// One picture per address and size: a thumbnail and the full picture are cached apart.
QString keyOf(const QUrl& url, const QSize& maxSize) {
    if (!isBounded(maxSize))
        return keyOf(url);
    return keyOf(url) + QStringLiteral(" %1x%2").arg(maxSize.width()).arg(maxSize.height());
}

qint64 folderBytes(const QString& folder) {
    qint64 total = 0;
    // Hidden files count too, matching what trimDiskCache and clearDisk list.
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// Least recently used files go first (a disk hit renews a file's time) until the folder fits. Answers
// the bytes left.
qint64 trimDiskCache(const QString& folder, qint64 maxBytes) {
    // QDir::Time sorts newest first, so the running total keeps the newest files, and once it
    // passes maxBytes every older file is removed, even a small one. With maxBytes 100 and files
    // of 60, 50 and 30 bytes, newest first: 60 stays, the totals 110 and 140 are over, so 60 is
    // answered. A file that cannot be removed still counts as kept.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Time);
    qint64 total = 0;
    qint64 kept = 0;
    for (const QFileInfo& file : files) {
        total += file.size();
        if (total <= maxBytes || !QFile::remove(file.filePath()))
            kept += file.size();
    }
    return kept;
}

} // namespace

ImageLoader& ImageLoader::shared() {
    if (!g_shared) {
        // qAddPostRoutine below needs the application object.
        Q_ASSERT(QCoreApplication::instance());
        g_shared = new ImageLoader(QDir(dataLocation()).filePath(QStringLiteral("imagecache")));
        // Freed at the start of the application's teardown, while the network stack still stands.
        qAddPostRoutine(deleteShared);
    }
    return *g_shared;
}

ImageLoader::ImageLoader(QString diskFolder, QObject* parent)
    : QObject(parent)
    , m_diskFolder(std::move(diskFolder))
    , m_network(new QNetworkAccessManager(this)) {
    // Costs are the byte sizes of decoded pictures, as complete() inserts them.
    m_memory.setMaxCost(16 * 1024 * 1024);
    // Two workers read disk files, decode and write, so at most two of this loader's decodes run
    // at once.
    m_pool.setMaxThreadCount(2);
}

ImageLoader::~ImageLoader() {
    // Worker results are posted to this object; none may run against a half-destroyed loader.
    m_pool.waitForDone();
    // Each reply is disconnected before abort() so its finished signal no longer reaches
    // networkFinished.
    for (const auto& job : std::as_const(m_jobs)) {
        if (job->reply) {
            job->reply->disconnect(this);
            job->reply->abort();
        }
    }
    m_jobs.clear();
}

bool ImageLoader::isLoadable(const QUrl& url) {
    // The address must have a host; the scheme is compared case-insensitively, so "HTTPS" is
    // loadable.
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString ImageLoader::diskPathFor(const QUrl& url) const {
    // The hash uses the address without a size, so one file of raw bytes serves every size asked
    // for.
    const QByteArray hash = QCryptographicHash::hash(keyOf(url).toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(m_diskFolder).filePath(QString::fromLatin1(hash));
}

PixelBudget& ImageLoader::decodingBudget() {
    // A function-local static: created once on first use and shared by every loader in the
    // process.
    static PixelBudget budget(kMaxDecodingPixels);
    return budget;
}

QImage ImageLoader::decode(const QByteArray& bytes, const QSize& maxSize) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Read from the header only; invalid when the format does not tell the size up front.
    const QSize size = reader.size();
    const auto tooLarge = [](const QSize& s) { return s.width() > kMaxPictureSide || s.height() > kMaxPictureSide; };
    const auto needsScaling = [&maxSize](const QSize& s) {
        return isBounded(maxSize) && (s.width() > maxSize.width() || s.height() > maxSize.height());
    };
    const auto fitted = [&maxSize](const QSize& s) {
        // For example, 3000x2000 into 400x400 gives 400x266; the 1x1 floor keeps a 4000x1 strip
        // fitted into 100x100 from becoming 100x0.
        return s.scaled(maxSize, Qt::KeepAspectRatio).expandedTo({1, 1});
    };
    if (size.isValid()) {
        // The header tells the size: a picture too large is refused before any pixel is decoded.
        if (tooLarge(size))
            return {};
        if (needsScaling(size))
            reader.setScaledSize(fitted(size));
    }
    // Many formats are decoded at full size before they are scaled: the declared size is what is held.
    PixelBudget& budget = decodingBudget();
    // A 3000x2000 picture holds 6,000,000 pixels even when read at 400x266. An unknown size holds
    // the whole budget, so that picture decodes alone.
    const qint64 held = budget.acquire(size.isValid() ? qint64(size.width()) * size.height() : budget.maxPixels());
    // Released on every return path, including the refusals below.
    const auto release = qScopeGuard([&budget, held] { budget.release(held); });
    QImage image = reader.read();
    // Checked again because a picture whose header gave no size reaches this point unchecked.
    if (image.isNull() || tooLarge(image.size()))
        return {};
    // Reached when the reader did not scale, as when the header gave no size; fitted() already
    // keeps the aspect, so its size is taken as is.
    if (needsScaling(image.size()))
        image = image.scaled(fitted(image.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

ImageLoader::Ticket ImageLoader::load(const QUrl& url, QObject* context, Done done) {
    // An invalid size means the full picture.
    return load(url, context, std::move(done), QSize());
}

ImageLoader::Ticket ImageLoader::load(const QUrl& url, QObject* context, Done done, const QSize& maxSize) {
    // Neither refusal calls done; the caller gets 0, as for nothing pending.
    if (!isLoadable(url) || !done) {
        return 0;
    }
    // Unbounded sizes collapse to QSize(), so a load at 0x100 and one without a size share a key
    // and a job.
    const QSize bound = isBounded(maxSize) ? maxSize : QSize();
    const QString key = keyOf(url, bound);
    if (const QImage* cached = m_memory.object(key)) {
        const QImage image = *cached; // the callback may evict it
        done(image);
        return 0;
    }

    // Tickets start at 1, so 0 never names a pending load.
    const Ticket ticket = m_nextTicket++;
    // hasContext records that a context was given, since a null QPointer alone cannot tell a
    // destroyed context from none.
    Waiter waiter{ticket, context, context != nullptr, std::move(done)};
    // The ticket stays here until complete() or cancel() removes it; that removal is what marks it
    // answered or dropped.
    m_ticketKeys.insert(ticket, key);

    auto it = m_jobs.find(key);
    // Joining a running job starts no second disk read or download.
    if (it != m_jobs.end()) {
        (*it)->waiters.append(std::move(waiter));
        return ticket;
    }
    auto job = std::make_shared<Job>();
    job->url = url;
    job->maxSize = bound;
    job->waiters.append(std::move(waiter));
    // Registered before startDisk, which reads the job back from m_jobs.
    m_jobs.insert(key, job);
    startDisk(key);
    return ticket;
}

void ImageLoader::cancel(Ticket ticket) {
    const auto keyIt = m_ticketKeys.find(ticket);
    if (keyIt == m_ticketKeys.end()) {
        return;
    }
    const QString key = *keyIt;
    m_ticketKeys.erase(keyIt);

    // The job may already have been taken by complete() while its callbacks run. A callback
    // cancelling a later waiter ends here, and complete() then skips that waiter because its
    // ticket is gone.
    const auto jobIt = m_jobs.find(key);
    if (jobIt == m_jobs.end()) {
        return;
    }
    // Copied so the job outlives its erasure below.
    std::shared_ptr<Job> job = *jobIt;
    job->waiters.removeIf([ticket](const Waiter& w) { return w.ticket == ticket; });
    if (!job->waiters.isEmpty()) {
        return;
    }
    // Nobody waits: a row that scrolled away should not hold a connection that visible rows need.
    m_jobs.erase(jobIt);
    if (QNetworkReply* reply = job->reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void ImageLoader::startDisk(const QString& key) {
    // Only a weak pointer crosses to the worker, so the worker does not keep a cancelled job
    // alive.
    std::weak_ptr<Job> weakJob = m_jobs.value(key);
    const QString path = diskPathFor(m_jobs.value(key)->url);
    const QSize maxSize = m_jobs.value(key)->maxSize;
    m_pool.start([this, key, path, maxSize, weakJob] {
        QImage image;
        if (const std::optional<QByteArray> bytes = readPrivateFile(path)) {
            image = decode(*bytes, maxSize);
            if (!image.isNull()) {
                touchPrivateFile(path); // a hit renews the file's place in the bound
            }
        }
        QMetaObject::invokeMethod(
            this,
            [this, key, weakJob, image] {
                const std::shared_ptr<Job> job = weakJob.lock();
                // An expired pointer means the job was cancelled and freed. A different job under
                // the key means it was cancelled and the address was asked for again, so this
                // result belongs to the old job.
                if (!job || m_jobs.value(key) != job) {
                    return; // cancelled meanwhile
                }
                // A missing file, unreadable bytes or a refused picture all fall through to a
                // download.
                if (image.isNull()) {
                    startNetwork(key);
                } else {
                    complete(key, image);
                }
            },
            Qt::QueuedConnection);
    });
}

void ImageLoader::startNetwork(const QString& key) {
    const std::shared_ptr<Job> job = m_jobs.value(key);
    QNetworkRequest request(job->url);
    // Asks for gzip or deflate and allows only same-origin redirects, at most five.
    transfer::prepare(request);
    QNetworkReply* reply = m_network->get(request);
    ++m_requestCount;
    job->reply = reply;
    // Attaches a reader that stops the reply once it passes the size cap, plus idle and total
    // timers.
    transfer::watch(reply, m_maxDownloadSize);
    // The reply pointer is captured so networkFinished can tell whether it is still the job's
    // reply.
    connect(reply, &QNetworkReply::finished, this, [this, key, reply] { networkFinished(key, reply); });
}

void ImageLoader::networkFinished(const QString& key, QNetworkReply* reply) {
    // Scheduled first so every return below frees the reply.
    reply->deleteLater();
    const std::shared_ptr<Job> job = m_jobs.value(key);
    // Either the cancelled job is gone, or its key now has a newer job with another reply.
    if (!job || job->reply != reply) {
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply without an HTTP status reads 0 and fails like any status outside 200 to 299. Any
    // stop the transfer recorded (too large, timed out, undecodable) fails too.
    if (reply->error() != QNetworkReply::NoError || transfer::stopOf(reply) != transfer::Stop::None || status < 200 ||
        status > 299) {
        complete(key, QImage());
        return;
    }
    const QByteArray body = transfer::takeBody(reply);
    // takeBody answers empty after a stop; this check bounds what it answers otherwise.
    if (body.size() > m_maxDownloadSize) {
        complete(key, QImage());
        return;
    }
    const QString path = diskPathFor(job->url);
    const QSize maxSize = job->maxSize;
    // The limit is copied here, on the main thread, so the worker never reads the member that
    // setMaxDiskCacheSize writes.
    const qint64 maxDisk = m_maxDiskCacheSize;
    std::weak_ptr<Job> weakJob = job;
    m_pool.start([this, key, body, path, maxSize, maxDisk, weakJob] {
        const QImage image = decode(body, maxSize);
        if (!image.isNull()) {
            // Keep the bytes as they came; the next start decodes them again instead of downloading.
            storeOnDisk(path, body, maxDisk);
        }
        QMetaObject::invokeMethod(
            this,
            [this, key, weakJob, image] {
                const std::shared_ptr<Job> current = weakJob.lock();
                if (!current || m_jobs.value(key) != current) {
                    return;
                }
                complete(key, image);
            },
            Qt::QueuedConnection);
    });
}

void ImageLoader::storeOnDisk(const QString& path, const QByteArray& body, qint64 maxDisk) {
    // Both workers write here; the running total and the files it counts change together.
    QMutexLocker lock(&m_diskMutex);
    // The pictures a member looked at are as private as the settings: the folder 0700, each file 0600.
    makePrivateFolder(m_diskFolder);
    // -1 means unknown: the first write after start or after clearDisk lists the folder once.
    if (m_diskBytes < 0) {
        m_diskBytes = folderBytes(m_diskFolder);
        ++m_diskListings;
        // Files an older version cached stay open to others until rewritten: narrow them once here.
        makeFilesPrivate(m_diskFolder);
    }
    const QFileInfo before(path);
    // A rewrite for the same address replaces its file: 30 KiB old and 40 KiB new adds 10 KiB to
    // the total.
    const qint64 replaced = before.exists() ? before.size() : 0;
    // A failed write leaves the total unchanged.
    if (writePrivateFile(path, body))
        m_diskBytes += body.size() - replaced;
    // Listed only when over the bound, not after every file.
    if (m_diskBytes > maxDisk) {
        // The bytes left after trimming become the new total.
        m_diskBytes = trimDiskCache(m_diskFolder, maxDisk);
        ++m_diskListings;
    }
}

void ImageLoader::complete(const QString& key, const QImage& image) {
    // Taken out first, so a load of the same key from a callback starts a fresh job, and a cancel
    // from a callback finds no job.
    const std::shared_ptr<Job> job = m_jobs.take(key);
    if (!job) {
        return;
    }
    if (!image.isNull()) {
        // QCache refuses an object whose cost exceeds its max cost, so a picture larger than the
        // memory limit reaches waiters but is not kept.
        m_memory.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
    }
    // A null image also reaches every live waiter, as the failure answer.
    for (Waiter& waiter : job->waiters) {
        // A callback may cancel the tickets of later waiters.
        if (!m_ticketKeys.remove(waiter.ticket)) {
            // remove() answered 0: the ticket was cancelled before or during these callbacks.
            continue;
        }
        // A context that was given and has since been destroyed silences its waiter; its ticket
        // was removed above either way.
        if (waiter.hasContext && !waiter.context) {
            continue;
        }
        waiter.done(image);
    }
    // Emitted after all callbacks, with the job's address whatever its size.
    Q_EMIT finished(job->url, !image.isNull());
}

QImage ImageLoader::cachedImage(const QUrl& url) const {
    return cachedImage(url, QSize());
}

QImage ImageLoader::cachedImage(const QUrl& url, const QSize& maxSize) const {
    // keyOf applies the same bound test as load(), so a size of 0x100 looks up the full picture.
    const QImage* image = m_memory.object(keyOf(url, maxSize));
    return image ? *image : QImage();
}

bool ImageLoader::isLoading(const QUrl& url) const {
    // A linear pass over pending jobs, matching the address at any size.
    for (const auto& job : m_jobs) {
        if (job->url == url) {
            return true;
        }
    }
    return false;
}

void ImageLoader::clearMemory() {
    m_memory.clear();
}

void ImageLoader::clearDisk() {
    QMutexLocker lock(&m_diskMutex);
    m_diskBytes = -1; // counted again when the next file is written
    QDir dir(m_diskFolder);
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : files) {
        // The lock is held across removal, so a worker's storeOnDisk neither counts nor writes
        // midway.
        dir.remove(name);
    }
}

qint64 ImageLoader::diskCacheSize() const {
    // Lists the folder without the lock, apart from the running total.
    return folderBytes(m_diskFolder);
}

qint64 ImageLoader::diskCacheTotal() const {
    QMutexLocker lock(&m_diskMutex);
    return m_diskBytes;
}

int ImageLoader::diskCacheListings() const {
    QMutexLocker lock(&m_diskMutex);
    return m_diskListings;
}

void ImageLoader::setMemoryLimit(qint64 bytes) {
    // At least 1; QCache drops pictures at once when the new limit is below what it holds.
    m_memory.setMaxCost(qMax<qint64>(1, bytes));
}

} // namespace platform
