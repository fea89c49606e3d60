#include "platform/net/ImageLoader.h"

#include "platform/services/UserDefaults.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

namespace platform {

namespace {

QPointer<ImageLoader> g_shared;

void deleteShared() {
    delete g_shared.data();
}

QString keyOf(const QUrl& url) {
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

ImageLoader& ImageLoader::shared() {
    if (!g_shared) {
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
    m_memory.setMaxCost(32 * 1024 * 1024);
    m_pool.setMaxThreadCount(2);
}

ImageLoader::~ImageLoader() {
    // Worker results are posted to this object; none may run against a half-destroyed loader.
    m_pool.waitForDone();
    for (const auto& job : std::as_const(m_jobs)) {
        if (job->reply) {
            job->reply->disconnect(this);
            job->reply->abort();
        }
    }
    m_jobs.clear();
}

bool ImageLoader::isLoadable(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString ImageLoader::diskPathFor(const QUrl& url) const {
    const QByteArray hash = QCryptographicHash::hash(keyOf(url).toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(m_diskFolder).filePath(QString::fromLatin1(hash));
}

ImageLoader::Ticket ImageLoader::load(const QUrl& url, QObject* context, Done done) {
    if (!isLoadable(url) || !done) {
        return 0;
    }
    const QString key = keyOf(url);
    if (const QImage* cached = m_memory.object(key)) {
        const QImage image = *cached; // the callback may evict it
        done(image);
        return 0;
    }

    const Ticket ticket = m_nextTicket++;
    Waiter waiter{ticket, context, context != nullptr, std::move(done)};
    m_ticketKeys.insert(ticket, key);

    auto it = m_jobs.find(key);
    if (it != m_jobs.end()) {
        (*it)->waiters.append(std::move(waiter));
        return ticket;
    }
    auto job = std::make_shared<Job>();
    job->url = url;
    job->waiters.append(std::move(waiter));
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

    const auto jobIt = m_jobs.find(key);
    if (jobIt == m_jobs.end()) {
        return;
    }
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
    std::weak_ptr<Job> weakJob = m_jobs.value(key);
    const QString path = diskPathFor(m_jobs.value(key)->url);
    m_pool.start([this, key, path, weakJob] {
        QImage image;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            image = QImage::fromData(file.readAll());
        }
        QMetaObject::invokeMethod(
            this,
            [this, key, weakJob, image] {
                const std::shared_ptr<Job> job = weakJob.lock();
                if (!job || m_jobs.value(key) != job) {
                    return; // cancelled meanwhile
                }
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
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    ++m_requestCount;
    job->reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (received > m_maxDownloadSize || total > m_maxDownloadSize) {
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, key, reply] { networkFinished(key, reply); });
}

void ImageLoader::networkFinished(const QString& key, QNetworkReply* reply) {
    reply->deleteLater();
    const std::shared_ptr<Job> job = m_jobs.value(key);
    if (!job || job->reply != reply) {
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        complete(key, QImage());
        return;
    }
    const QByteArray body = reply->readAll();
    const QString path = diskPathFor(job->url);
    const QString folder = m_diskFolder;
    std::weak_ptr<Job> weakJob = job;
    m_pool.start([this, key, body, path, folder, weakJob] {
        const QImage image = QImage::fromData(body);
        if (!image.isNull()) {
            // Keep the bytes as they came; the next start decodes them again instead of downloading.
            QDir().mkpath(folder);
            QSaveFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(body);
                file.commit();
            }
        }
        QMetaObject::invokeMethod(
            this,
            [this, key, weakJob, image] {
                const std::shared_ptr<Job> job = weakJob.lock();
                if (!job || m_jobs.value(key) != job) {
                    return;
                }
                complete(key, image);
            },
            Qt::QueuedConnection);
    });
}

void ImageLoader::complete(const QString& key, const QImage& image) {
    const std::shared_ptr<Job> job = m_jobs.take(key);
    if (!job) {
        return;
    }
    if (!image.isNull()) {
        m_memory.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
    }
    for (Waiter& waiter : job->waiters) {
        // A callback may cancel the tickets of later waiters.
        if (!m_ticketKeys.remove(waiter.ticket)) {
            continue;
        }
        if (waiter.hasContext && !waiter.context) {
            continue;
        }
        waiter.done(image);
    }
    Q_EMIT finished(job->url, !image.isNull());
}

QImage ImageLoader::cachedImage(const QUrl& url) const {
    const QImage* image = m_memory.object(keyOf(url));
    return image ? *image : QImage();
}

bool ImageLoader::isLoading(const QUrl& url) const {
    return m_jobs.contains(keyOf(url));
}

void ImageLoader::clearMemory() {
    m_memory.clear();
}

void ImageLoader::clearDisk() {
    QDir dir(m_diskFolder);
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : files) {
        dir.remove(name);
    }
}

qint64 ImageLoader::diskCacheSize() const {
    qint64 total = 0;
    QDirIterator it(m_diskFolder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

void ImageLoader::setMemoryLimit(qint64 bytes) {
    m_memory.setMaxCost(qMax<qint64>(1, bytes));
}

} // namespace platform
