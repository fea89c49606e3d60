#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <functional>
#include <memory>

#include "platform/net/PixelBudget.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

// Loads pictures by address for image views: from a memory cache, else from a disk cache, else over
// the network. Only http and https addresses are ever fetched, with the app's transfer timeout and
// same-server redirects. Files are read and pictures decoded on worker threads; every answer runs on
// the main thread. A picture more than kMaxPictureSide pixels on a side is refused without decoding;
// a load with a size decodes the picture scaled down to fit it. The disk cache is kept under a size
// bound, the least recently used files going first.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    // Identifies one pending load; 0 means nothing is pending.
    using Ticket = quint64;
    using Done = std::function<void(const QImage& image)>;

    // The app's loader, with its disk cache under dataLocation()/"imagecache". Lives until the
    // application object goes.
    static ImageLoader& shared();

    // A loader with its disk cache in `diskFolder` (created when needed).
    explicit ImageLoader(QString diskFolder, QObject* parent = nullptr);
    ~ImageLoader() override;

    // True for http and https addresses with a host: the only ones that are loaded.
    static bool isLoadable(const QUrl& url);

    // Loads `url` and calls `done` once on the main thread with the picture, or with a null image when
    // the load fails. A memory-cache hit calls `done` before returning and returns 0. An address that
    // is not loadable never calls `done` and returns 0. `done` is not called after cancel(ticket), nor
    // once `context` (when given) is destroyed. Loads of one address and one size share one download.
    Ticket load(const QUrl& url, QObject* context, Done done);
    // The same, with the picture decoded to fit `maxSize` (aspect kept, never enlarged) when it is larger:
    // what an image view asks for, twice the size it shows the picture at.
    Ticket load(const QUrl& url, QObject* context, Done done, const QSize& maxSize);

    // Pictures wider or taller than this are refused (the load answers a null image).
    static constexpr int kMaxPictureSide = 4096;
    // The pixels that the pictures being decoded at once may declare together: one picture of the
    // largest size, or several smaller ones (a picture is decoded whole before it is scaled).
    static constexpr qint64 kMaxDecodingPixels = qint64(kMaxPictureSide) * kMaxPictureSide;
    // Decodes picture bytes as load() does: null when they are no picture or more than kMaxPictureSide
    // pixels on a side; scaled down to fit `maxSize` when it is valid and the picture is larger. Waits
    // while the pictures being decoded elsewhere leave no room in decodingBudget() for this one's
    // declared size (the whole budget when the header does not tell it).
    static QImage decode(const QByteArray& bytes, const QSize& maxSize = {});
    // What every decode() of the process shares.
    static PixelBudget& decodingBudget();
    // Drops a pending load; its `done` is never called. A download nobody waits for any more is aborted.
    void cancel(Ticket ticket);

    // The picture in the memory cache (loaded without a size, or with `maxSize`), or null.
    QImage cachedImage(const QUrl& url) const;
    QImage cachedImage(const QUrl& url, const QSize& maxSize) const;
    // True while a load of `url` is on its way (disk or network).
    bool isLoading(const QUrl& url) const;

    void clearMemory();
    void clearDisk();
    // Bytes of all files in the disk cache (the folder listed now).
    qint64 diskCacheSize() const;
    // The running total of the disk cache's bytes that the bound is checked against: -1 until the first
    // file is written (the folder is then listed once), and again after clearDisk().
    qint64 diskCacheTotal() const;
    // How many times the folder was listed for the total or to trim it.
    int diskCacheListings() const;
    QString diskFolder() const { return m_diskFolder; }
    // The file that caches `url`: the SHA-1 of the address in hex.
    QString diskPathFor(const QUrl& url) const;

    // Memory-cache budget in bytes of decoded pictures (default 16 MiB: some 25 photos as a reply row
    // shows them, several screens of a thread).
    void setMemoryLimit(qint64 bytes);
    // Largest body accepted from the network (default 16 MiB); larger ones fail.
    void setMaxDownloadSize(qint64 bytes) { m_maxDownloadSize = bytes; }
    // Bytes the disk cache may hold (default 64 MiB); when a new file takes it over, the least recently
    // used files are removed until it fits.
    void setMaxDiskCacheSize(qint64 bytes) { m_maxDiskCacheSize = qMax<qint64>(0, bytes); }
    qint64 maxDiskCacheSize() const { return m_maxDiskCacheSize; }

    // Network requests sent so far (tests check that cache hits send none).
    int requestCount() const { return m_requestCount; }

Q_SIGNALS:
    // A load of `url` ended: ok when a picture came (from disk or network).
    void finished(const QUrl& url, bool ok);

private:
    struct Waiter {
        Ticket ticket = 0;
        QPointer<QObject> context;
        bool hasContext = false;
        Done done;
    };
    struct Job {
        QUrl url;
        QSize maxSize; // invalid: full size
        QList<Waiter> waiters;
        QPointer<QNetworkReply> reply;
    };

    void startDisk(const QString& key);
    void startNetwork(const QString& key);
    void networkFinished(const QString& key, QNetworkReply* reply);
    void complete(const QString& key, const QImage& image);
    // On a worker: writes a downloaded file and keeps the folder under `maxDisk`.
    void storeOnDisk(const QString& path, const QByteArray& body, qint64 maxDisk);

    QString m_diskFolder;
    QCache<QString, QImage> m_memory;
    QHash<QString, std::shared_ptr<Job>> m_jobs; // by address text and size
    QHash<Ticket, QString> m_ticketKeys;
    Ticket m_nextTicket = 1;
    QNetworkAccessManager* m_network = nullptr;
    QThreadPool m_pool;
    qint64 m_maxDownloadSize = 16 * 1024 * 1024;
    qint64 m_maxDiskCacheSize = 64 * 1024 * 1024;
    int m_requestCount = 0;
    mutable QMutex m_diskMutex; // guards the two below and the folder's files while they are counted
    qint64 m_diskBytes = -1;
    int m_diskListings = 0;
};

} // namespace platform
