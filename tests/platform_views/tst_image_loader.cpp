// The image loader and the image view against a loopback picture server: caches, shared downloads,
// cancelling, the http/https-only rule, and a reused view that must never show a late picture.

#include "FakePortal.h"
#include "ImageServer.h"
#include "OddFiles.h"

#include "platform/net/ImageLoader.h"
#include "platform/net/Transfer.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ImageView.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using platform::ImageLoader;
using platform::ImageView;
using namespace std::chrono_literals;

namespace {

// ARGB32 with an opaque fill, so centre() matches QColor(...).rgb() exactly.
QImage solid(const QColor& colour, QSize size = {8, 6}) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Encodes in memory; these bytes are what the server sends as bodies.
QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A picture of the given size that compresses to little: what a phone camera's PNG of one colour is.
QByteArray bigPng(QSize size) {
    // One grey value compresses to very little, so pictures that declare thousands of pixels a
    // side can be served cheaply.
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(0x80);
    return png(image);
}

// Noise, so the file sizes are about width * height * 3 bytes.
QByteArray noisePng(int side, quint32 seed) {
    QImage image(side, side, QImage::Format_RGB32);
    // A fixed seed makes each picture's bytes the same on every run, while different seeds give
    // different files.
    QRandomGenerator random(seed);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Random values fill every channel, so PNG cannot compress them and file sizes grow
            // with the area.
            image.setPixel(x, y, random.generate() | 0xff000000u);
        }
    }
    return png(image);
}

// One sample is enough because every picture served here is a single colour.
QRgb centre(const QImage& image) {
    return image.pixel(image.width() / 2, image.height() / 2);
}

// Records the answers of one load.
struct Answers {
    // One entry per answer; a failed load appends a null image, so the count still shows that an
    // answer came.
    QList<QImage> images;
    ImageLoader::Done done() {
        // The callback keeps a pointer to this object, so each Answers stays alive until its load
        // is answered, cancelled or settled.
        return [this](const QImage& image) { images.append(image); };
    }
};

} // namespace

class ImageLoaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void diskCacheLivesUnderTheDataLocation();
    void diskCacheIsPrivate();
    void earlierOpenFilesAreNarrowed();
    void secondLoadComesFromMemory();
    void afterClearMemoryTheDiskAnswers();
    void afterClearDiskTheNetworkAnswersAgain();
    void onlyHttpAndHttpsAreFetched_data();
    void onlyHttpAndHttpsAreFetched();
    void concurrentLoadsShareOneDownload();
    void cancelledLoadIsNeverAnswered();
    void destroyedContextIsNeverAnswered();
    void failedLoadsAnswerNullAndCacheNothing_data();
    void failedLoadsAnswerNullAndCacheNothing();

    void viewShowsPlaceholderThenPicture();
    void viewKeepsPlaceholderForOtherSchemes_data();
    void viewKeepsPlaceholderForOtherSchemes();
    void reusedViewNeverShowsALatePicture_data();
    void reusedViewNeverShowsALatePicture();
    void setImageDropsThePendingLoad();
    void failedLoadKeepsPlaceholder();
    void contentModes_data();
    void contentModes();
    void imagesByName();

    void picturesDecodeToTheSizeAsked_data();
    void picturesDecodeToTheSizeAsked();
    void oversizePicturesAreRefused_data();
    void oversizePicturesAreRefused();
    void viewDecodesAtTwiceItsSize();
    void viewThatGrowsGetsASharperCopy();
    void paintingReusesOneScaledCopy();
    void scaledCopyFollowsPictureSizeAndRatio();
    void diskCacheIsBounded();
    void diskCacheNeverGoesThroughALink();
    void decodingHoldsAtMostTheBudget();
    void diskTotalIsKeptWithoutListing();
    void silentServerTimesOut();
    void redirectsStayOnTheServer_data();
    void redirectsStayOnTheServer();

private:
    // A single loader serves the whole run, so its caches carry over between tests unless init()
    // clears them.
    ImageLoader& loader() { return ImageLoader::shared(); }
    // Waits until a load of the sentinel address completes, so anything queued before it has run.
    void settle();

    // A new server per test listens on a fresh port, and the port is part of every URL and so of
    // every cache file name.
    std::unique_ptr<ImageServer> m_server;
    QByteArray m_red;
    QByteArray m_blue;
    // Grey and 4x4, unlike any picture served, so comparisons can tell it from a loaded one.
    QImage m_placeholder = solid(Qt::gray, {4, 4});
};

// Both caches are emptied so no earlier test's picture answers a load here.
void ImageLoaderTest::init() {
    loader().clearMemory();
    loader().clearDisk();
    m_server = std::make_unique<ImageServer>();
    m_red = png(solid(Qt::red));
    m_blue = png(solid(Qt::blue));
    m_server->serve(QStringLiteral("/red.png"), m_red);
    m_server->serve(QStringLiteral("/blue.png"), m_blue);
    // Green, used only by settle().
    m_server->serve(QStringLiteral("/sentinel.png"), png(solid(Qt::green)));
}

void ImageLoaderTest::cleanup() {
    // Destroying the server answers any requests still held.
    m_server.reset();
}

void ImageLoaderTest::settle() {
    Answers answers;
    // On its first use in a test this goes to the server, and QTRY_COMPARE keeps the event loop
    // running until the answer arrives.
    loader().load(m_server->url(QStringLiteral("/sentinel.png")), this, answers.done());
    QTRY_COMPARE(answers.images.size(), 1);
}

void ImageLoaderTest::diskCacheLivesUnderTheDataLocation() {
    // The disk cache folder is "imagecache" under the data location.
    QCOMPARE(QFileInfo(loader().diskFolder()).absoluteFilePath(),
             QFileInfo(QDir(platform::dataLocation()).filePath(QStringLiteral("imagecache"))).absoluteFilePath());
    const QUrl url = m_server->url(QStringLiteral("/red.png"));
    // Each file is named by the hex SHA-1 of the full URL text, port included.
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(url.toString().toUtf8(), QCryptographicHash::Sha1).toHex());
    QCOMPARE(QFileInfo(loader().diskPathFor(url)).fileName(), name);
}

// The pictures a member looked at are theirs alone, like the settings: a folder of 0700, files of 0600,
// also where an earlier version made the folder open to all.
void ImageLoaderTest::diskCacheIsPrivate() {
    // All group and other bits: none of them may remain.
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QVERIFY(QDir().mkpath(loader().diskFolder()));
    // Opens the folder to group and others first, so the check below shows that an existing folder
    // is narrowed.
    QVERIFY(QFile::setPermissions(loader().diskFolder(), QFile::permissions(loader().diskFolder()) | QFile::ReadOther |
                                                             QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
    const QUrl url = m_server->url(QStringLiteral("/red.png"));
    Answers answers;
    loader().load(url, this, answers.done());
    QTRY_COMPARE(answers.images.size(), 1);
    QTRY_VERIFY(QFile::exists(loader().diskPathFor(url)));
    QCOMPARE(QFile::permissions(loader().diskFolder()) & others, QFile::Permissions());
    // The cached file has no group or other bits, yet the owner can still read it.
    QCOMPARE(QFile::permissions(loader().diskPathFor(url)) & others, QFile::Permissions());
    QVERIFY(QFile::permissions(loader().diskPathFor(url)) & QFile::ReadOwner);
}

// Files cached by an earlier version with 0644 are narrowed when the folder is first listed, not only
// when each is written again.
void ImageLoaderTest::earlierOpenFilesAreNarrowed() {
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QVERIFY(QDir().mkpath(loader().diskFolder()));
    // Stands in for an earlier cache file: blue's bytes are written straight to its cache path
    // without any request.
    const QString earlier = loader().diskPathFor(m_server->url(QStringLiteral("/blue.png")));
    {
        QFile file(earlier);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(m_blue), qint64(m_blue.size()));
    }
    const QFile::Permissions open644 =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(earlier, open644));
    QVERIFY(QFile::permissions(earlier) & others);
    const QUrl url = m_server->url(QStringLiteral("/red.png"));
    Answers answers;
    // Loading a different address is what makes the loader list the folder and narrow the earlier
    // file.
    loader().load(url, this, answers.done());
    QTRY_COMPARE(answers.images.size(), 1);
    QTRY_VERIFY(QFile::exists(loader().diskPathFor(url)));
    // Retried because the narrowing may finish after the answer has arrived.
    QTRY_COMPARE(QFile::permissions(earlier) & others, QFile::Permissions());
    QVERIFY(QFile::permissions(earlier) & QFile::ReadOwner);
}

void ImageLoaderTest::secondLoadComesFromMemory() {
    const QUrl url = m_server->url(QStringLiteral("/red.png"));
    Answers first;
    // A load that must go to the network returns a non-zero ticket and answers later, so nothing
    // has arrived yet.
    const ImageLoader::Ticket ticket = loader().load(url, this, first.done());
    QVERIFY(ticket != 0);
    QVERIFY(first.images.isEmpty());
    QTRY_COMPARE(first.images.size(), 1);
    QCOMPARE(first.images[0].size(), QSize(8, 6));
    QCOMPARE(centre(first.images[0]), QColor(Qt::red).rgb());
    QCOMPARE(m_server->requestCount(QStringLiteral("/red.png")), 1);

    Answers second;
    // A memory hit returns ticket 0, since there is nothing left to cancel.
    QCOMPARE(loader().load(url, this, second.done()), ImageLoader::Ticket(0));
    QCOMPARE(second.images.size(), 1); // answered before load() returned
    QCOMPARE(centre(second.images[0]), QColor(Qt::red).rgb());
    settle();
    // settle() gives any stray request time to arrive; the count stays at one.
    QCOMPARE(m_server->requestCount(QStringLiteral("/red.png")), 1);
}

void ImageLoaderTest::afterClearMemoryTheDiskAnswers() {
    const QUrl url = m_server->url(QStringLiteral("/red.png"));
    Answers first;
    loader().load(url, this, first.done());
    QTRY_COMPARE(first.images.size(), 1);
    QVERIFY(QFile::exists(loader().diskPathFor(url)));
    // The cache size equals the PNG body's size, so the file holds what the server sent.
    QCOMPARE(loader().diskCacheSize(), qint64(m_red.size()));

    loader().clearMemory();
    // cachedImage() looks only in memory.
    QVERIFY(loader().cachedImage(url).isNull());
    Answers second;
    // A disk hit still answers asynchronously and so returns a ticket.
    QVERIFY(loader().load(url, this, second.done()) != 0);
    QTRY_COMPARE(second.images.size(), 1);
    QCOMPARE(centre(second.images[0]), QColor(Qt::red).rgb());
    // Still one request: the second answer came from the disk file.
    QCOMPARE(m_server->requestCount(QStringLiteral("/red.png")), 1);
    QVERIFY(!loader().cachedImage(url).isNull());
}

void ImageLoaderTest::afterClearDiskTheNetworkAnswersAgain() {
    const QUrl url = m_server->url(QStringLiteral("/red.png"));
    Answers first;
    loader().load(url, this, first.done());
    QTRY_COMPARE(first.images.size(), 1);

    loader().clearDisk();
    QCOMPARE(loader().diskCacheSize(), qint64(0));
    QVERIFY(!QFile::exists(loader().diskPathFor(url)));
    // With both caches empty, the next load has to ask the server again.
    loader().clearMemory();

    Answers second;
    loader().load(url, this, second.done());
    QTRY_COMPARE(second.images.size(), 1);
    QCOMPARE(m_server->requestCount(QStringLiteral("/red.png")), 2);
    QCOMPARE(centre(second.images[0]), QColor(Qt::red).rgb());
}

void ImageLoaderTest::onlyHttpAndHttpsAreFetched_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
    // FTP is refused even on the loopback host.
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/red.png");
    QTest::newRow("data") << QStringLiteral("data:image/png;base64,iVBORw0KGgo=");
    // No scheme at all.
    QTest::newRow("relative path") << QStringLiteral("data/attachment/forum/red.png");
    // The scheme is http but the host is empty.
    QTest::newRow("no host") << QStringLiteral("http:///red.png");
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)");
    // An empty address is refused too.
    QTest::newRow("empty") << QString();
}

void ImageLoaderTest::onlyHttpAndHttpsAreFetched() {
    QFETCH(QString, address);
    const QUrl url(address);
    QVERIFY(!ImageLoader::isLoadable(url));
    Answers answers;
    // A refused address returns ticket 0 and is never answered, not even with a null image.
    QCOMPARE(loader().load(url, this, answers.done()), ImageLoader::Ticket(0));
    settle();
    QVERIFY(answers.images.isEmpty());
    // The sentinel's request is the only one the server saw.
    QCOMPARE(m_server->totalRequests(), 1); // the sentinel only
    QVERIFY(ImageLoader::isLoadable(m_server->url(QStringLiteral("/red.png"))));
    // An upper-case scheme is accepted as well.
    QVERIFY(ImageLoader::isLoadable(QUrl(QStringLiteral("HTTPS://example.invalid/a.png"))));
}

void ImageLoaderTest::concurrentLoadsShareOneDownload() {
    // Holding the reply makes all three loads overlap on one download.
    m_server->hold(QStringLiteral("/red.png"));
    const QUrl url = m_server->url(QStringLiteral("/red.png"));
    Answers a;
    Answers b;
    Answers c;
    QObject contextB;
    loader().load(url, this, a.done());
    loader().load(url, &contextB, b.done());
    // A null context is accepted; the callback still runs.
    loader().load(url, nullptr, c.done());
    // Retried because the request reaches the server asynchronously; a count of one shows the
    // three loads share it.
    QTRY_COMPARE(m_server->requestCount(QStringLiteral("/red.png")), 1);
    QVERIFY(loader().isLoading(url));

    m_server->release(QStringLiteral("/red.png"));
    QTRY_COMPARE(c.images.size(), 1);
    // Once c is answered, a and b have been answered too.
    QCOMPARE(a.images.size(), 1);
    QCOMPARE(b.images.size(), 1);
    QCOMPARE(centre(b.images[0]), QColor(Qt::red).rgb());
    QCOMPARE(m_server->requestCount(QStringLiteral("/red.png")), 1);
    QVERIFY(!loader().isLoading(url));
}

void ImageLoaderTest::cancelledLoadIsNeverAnswered() {
    m_server->hold(QStringLiteral("/red.png"));
    const QUrl url = m_server->url(QStringLiteral("/red.png"));
    Answers cancelled;
    Answers kept;
    const ImageLoader::Ticket ticket = loader().load(url, this, cancelled.done());
    loader().load(url, this, kept.done());
    QTRY_COMPARE(m_server->requestCount(QStringLiteral("/red.png")), 1);
    // Cancels one of the two waiters; the second cancel of the same ticket changes nothing.
    loader().cancel(ticket);
    loader().cancel(ticket); // twice is harmless

    m_server->release(QStringLiteral("/red.png"));
    QTRY_COMPARE(kept.images.size(), 1);
    QVERIFY(cancelled.images.isEmpty());

    // When nobody waits any more the load is dropped.
    m_server->hold(QStringLiteral("/blue.png"));
    // With a single waiter, cancelling it stops the load at once, before the server is released.
    const QUrl blue = m_server->url(QStringLiteral("/blue.png"));
    Answers gone;
    const ImageLoader::Ticket only = loader().load(blue, this, gone.done());
    QTRY_COMPARE(m_server->requestCount(QStringLiteral("/blue.png")), 1);
    loader().cancel(only);
    QVERIFY(!loader().isLoading(blue));
    m_server->release(QStringLiteral("/blue.png"));
    settle();
    // The reply released afterwards never reaches the cancelled callback.
    QVERIFY(gone.images.isEmpty());
}

void ImageLoaderTest::destroyedContextIsNeverAnswered() {
    m_server->hold(QStringLiteral("/red.png"));
    const QUrl url = m_server->url(QStringLiteral("/red.png"));
    Answers answers;
    auto* context = new QObject;
    loader().load(url, context, answers.done());
    QTRY_COMPARE(m_server->requestCount(QStringLiteral("/red.png")), 1);
    // Deleting the context before the reply arrives means the callback must not run.
    delete context;

    // The spy is made after the delete, so it counts only this load's finish, which still carries
    // the URL.
    QSignalSpy finished(&loader(), &ImageLoader::finished);
    m_server->release(QStringLiteral("/red.png"));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toUrl(), url);
    QVERIFY(answers.images.isEmpty());
}

void ImageLoaderTest::failedLoadsAnswerNullAndCacheNothing_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    // A valid PNG with an error status: the status alone makes it fail.
    QTest::newRow("not found") << png(solid(Qt::red)) << 404;
    QTest::newRow("server error") << png(solid(Qt::red)) << 500;
    // Status 200, but the body does not decode.
    QTest::newRow("not a picture") << QByteArray("<html>nope</html>") << 200;
    QTest::newRow("empty body") << QByteArray() << 200;
}

void ImageLoaderTest::failedLoadsAnswerNullAndCacheNothing() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    m_server->serve(QStringLiteral("/bad.png"), body, "image/png", status);
    const QUrl url = m_server->url(QStringLiteral("/bad.png"));
    Answers answers;
    loader().load(url, this, answers.done());
    QTRY_COMPARE(answers.images.size(), 1);
    // Failures are answered once, with a null image, and leave nothing in memory or on disk.
    QVERIFY(answers.images[0].isNull());
    QVERIFY(loader().cachedImage(url).isNull());
    QVERIFY(!QFile::exists(loader().diskPathFor(url)));

    // Not remembered as a failure either: the next load asks again.
    Answers again;
    loader().load(url, this, again.done());
    QTRY_COMPARE(again.images.size(), 1);
    // Two requests, so the failure was not cached.
    QCOMPARE(m_server->requestCount(QStringLiteral("/bad.png")), 2);
}

void ImageLoaderTest::viewShowsPlaceholderThenPicture() {
    // Held, so the placeholder stage can be observed.
    m_server->hold(QStringLiteral("/red.png"));
    ImageView view;
    QSignalSpy loaded(&view, &ImageView::imageLoaded);
    const QUrl url = m_server->url(QStringLiteral("/red.png"));
    view.setImageWithUrl(url, m_placeholder);
    QCOMPARE(view.imageUrl(), url);
    QVERIFY(view.isShowingPlaceholder());
    // image() holds only a loaded picture; the placeholder shows only through displayedImage().
    QVERIFY(view.image().isNull());
    QCOMPARE(view.displayedImage(), m_placeholder);
    QVERIFY(view.isLoading());

    m_server->release(QStringLiteral("/red.png"));
    QTRY_COMPARE(loaded.count(), 1);
    QVERIFY(!view.isShowingPlaceholder());
    QVERIFY(!view.isLoading());
    QCOMPARE(centre(view.image()), QColor(Qt::red).rgb());

    // From memory the picture is there at once, without the placeholder in between.
    ImageView second;
    // The picture is already in memory, so it is set during this call.
    second.setImageWithUrl(url, m_placeholder);
    QVERIFY(!second.isShowingPlaceholder());
    QCOMPARE(centre(second.image()), QColor(Qt::red).rgb());
}

void ImageLoaderTest::viewKeepsPlaceholderForOtherSchemes_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
    // A name with no scheme, and text that is no URL.
    QTest::newRow("relative") << QStringLiteral("red.png");
    QTest::newRow("garbage") << QStringLiteral("::not a url::");
}

void ImageLoaderTest::viewKeepsPlaceholderForOtherSchemes() {
    QFETCH(QString, address);
    ImageView view;
    QSignalSpy loaded(&view, &ImageView::imageLoaded);
    QSignalSpy failed(&view, &ImageView::imageLoadFailed);
    view.setImageWithUrl(QUrl(address), m_placeholder);
    settle();
    QVERIFY(view.isShowingPlaceholder());
    QCOMPARE(view.displayedImage(), m_placeholder);
    QVERIFY(!view.isLoading());
    QCOMPARE(loaded.count(), 0);
    // Unlike a server failure, an address refused up front raises neither signal.
    QCOMPARE(failed.count(), 0);
    // Only the sentinel reached the server.
    QCOMPARE(m_server->totalRequests(), 1);
}

void ImageLoaderTest::reusedViewNeverShowsALatePicture_data() {
    // Covers both orders: the old picture arriving after the new one, and arriving while the new
    // one is still held.
    QTest::addColumn<bool>("newPictureFirst");
    QTest::newRow("old picture arrives after the new one") << true;
    QTest::newRow("old picture arrives while the new one is pending") << false;
}

void ImageLoaderTest::reusedViewNeverShowsALatePicture() {
    QFETCH(bool, newPictureFirst);
    const QUrl red = m_server->url(QStringLiteral("/red.png"));
    const QUrl blue = m_server->url(QStringLiteral("/blue.png"));
    m_server->hold(QStringLiteral("/red.png"));
    if (!newPictureFirst) {
        m_server->hold(QStringLiteral("/blue.png"));
    }

    ImageView view;
    QSignalSpy loaded(&view, &ImageView::imageLoaded);
    view.setImageWithUrl(red, m_placeholder);
    // Waiting for the request ensures the red download is under way before the view moves on.
    QTRY_COMPARE(m_server->requestCount(QStringLiteral("/red.png")), 1);
    // Another row still wants the old picture, so its download goes on and does arrive.
    Answers otherRow;
    // A second waiter keeps the red download alive after the view moves to blue, so a late red
    // picture really does arrive.
    loader().load(red, this, otherRow.done());

    // The row is reused for another address.
    view.setImageWithUrl(blue, m_placeholder);
    // The address changes at once, and the placeholder returns until blue arrives.
    QCOMPARE(view.imageUrl(), blue);
    QVERIFY(view.isShowingPlaceholder());

    if (newPictureFirst) {
        // Blue is not held in this branch, so it arrives first; red is released afterwards.
        QTRY_COMPARE(loaded.count(), 1);
        m_server->release(QStringLiteral("/red.png"));
        QTRY_COMPARE(otherRow.images.size(), 1);
        settle();
    } else {
        m_server->release(QStringLiteral("/red.png"));
        QTRY_COMPARE(otherRow.images.size(), 1);
        settle();
        // Red has been delivered to the other waiter, yet the view still shows its placeholder and
        // has signalled nothing.
        QVERIFY(view.isShowingPlaceholder());
        QCOMPARE(loaded.count(), 0);
        m_server->release(QStringLiteral("/blue.png"));
        QTRY_COMPARE(loaded.count(), 1);
        settle();
    }
    // Exactly one imageLoaded in either order, and it is for blue.
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(view.imageUrl(), blue);
    QCOMPARE(centre(view.image()), QColor(Qt::blue).rgb());
}

void ImageLoaderTest::setImageDropsThePendingLoad() {
    m_server->hold(QStringLiteral("/red.png"));
    const QUrl red = m_server->url(QStringLiteral("/red.png"));
    ImageView view;
    QSignalSpy loaded(&view, &ImageView::imageLoaded);
    view.setImageWithUrl(red, m_placeholder);
    QTRY_COMPARE(m_server->requestCount(QStringLiteral("/red.png")), 1);
    Answers otherRow;
    loader().load(red, this, otherRow.done());

    // Setting a picture directly clears the address and the pending load.
    view.setImage(solid(Qt::yellow));
    QVERIFY(view.imageUrl().isEmpty());
    QVERIFY(!view.isLoading());
    m_server->release(QStringLiteral("/red.png"));
    QTRY_COMPARE(otherRow.images.size(), 1);
    settle();
    QCOMPARE(loaded.count(), 0);
    // Red's later arrival leaves the yellow picture in place.
    QCOMPARE(centre(view.image()), QColor(Qt::yellow).rgb());
}

void ImageLoaderTest::failedLoadKeepsPlaceholder() {
    ImageView view;
    QSignalSpy failed(&view, &ImageView::imageLoadFailed);
    // No script for this path, so the server answers 404 and the view reports a failure.
    view.setImageWithUrl(m_server->url(QStringLiteral("/missing.png")), m_placeholder);
    QTRY_COMPARE(failed.count(), 1);
    QVERIFY(view.isShowingPlaceholder());
    QCOMPARE(view.displayedImage(), m_placeholder);
}

void ImageLoaderTest::contentModes_data() {
    QTest::addColumn<ImageView::ContentMode>("mode");
    QTest::addColumn<QPoint>("outside");
    // A 20x10 picture in a 40x40 view; `outside` is a point the picture must not cover (or (-1,-1)).
    QTest::newRow("scale to fill") << ImageView::ContentMode::ScaleToFill << QPoint(-1, -1);
    // Scale to fill and aspect fill both cover the whole view, so the corners are checked.
    QTest::newRow("aspect fill") << ImageView::ContentMode::AspectFill << QPoint(-1, -1);
    // Aspect fit doubles the 20x10 picture to 40x20 at y 10 to 30, so (20, 5) above it stays
    // white.
    QTest::newRow("aspect fit") << ImageView::ContentMode::AspectFit << QPoint(20, 5);
    // Center leaves it at 20x10, spanning x 10 to 30 and y 15 to 25, so (5, 20) to its left stays
    // white.
    QTest::newRow("centre") << ImageView::ContentMode::Center << QPoint(5, 20);
}

void ImageLoaderTest::contentModes() {
    QFETCH(ImageView::ContentMode, mode);
    QFETCH(QPoint, outside);
    ImageView view;
    view.resize(40, 40);
    view.setContentMode(mode);
    view.setImage(solid(Qt::red, {20, 10}));

    QImage canvas(40, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    // Only the view's own painting is drawn, with no window background, so uncovered canvas stays
    // white.
    view.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(canvas.pixel(20, 20), QColor(Qt::red).rgb());
    if (outside.x() >= 0) {
        QCOMPARE(canvas.pixel(outside), QColor(Qt::white).rgb());
    } else {
        QCOMPARE(canvas.pixel(1, 1), QColor(Qt::red).rgb());
        QCOMPARE(canvas.pixel(38, 38), QColor(Qt::red).rgb());
    }
}

void ImageLoaderTest::imagesByName() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(solid(Qt::red, {3, 3}).save(dir.filePath(QStringLiteral("dot.png"))));
    QFile svg(dir.filePath(QStringLiteral("shape.svg")));
    QVERIFY(svg.open(QIODevice::WriteOnly));
    // A 12x8 blue SVG with no PNG of the same name.
    svg.write(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="8"><rect width="12" height="8" fill="#0000ff"/></svg>)");
    svg.close();
    // Adds a folder to ImageView's search paths, which apply to every view for the rest of the
    // run.
    ImageView::addImageSearchPath(dir.path());

    QCOMPARE(ImageView::imageNamed(QStringLiteral("dot.png")).size(), QSize(3, 3));
    // A name without an extension finds the PNG.
    QCOMPARE(ImageView::imageNamed(QStringLiteral("dot")).size(), QSize(3, 3));
    // A PNG name falls back to the SVG of the same name.
    const QImage shape = ImageView::imageNamed(QStringLiteral("shape.png"));
    // The SVG is drawn at its declared 12x8.
    QCOMPARE(shape.size(), QSize(12, 8));
    QCOMPARE(centre(shape), QColor(Qt::blue).rgb());
    QVERIFY(ImageView::imageNamed(QStringLiteral("nothing.png")).isNull());
    QVERIFY(ImageView::imageNamed(QString()).isNull());

    ImageView view;
    // The file address is refused, so the named placeholder stays; the name resolves through
    // imageNamed().
    view.setImageWithUrl(QUrl(QStringLiteral("file:///x.png")), QStringLiteral("dot.png"));
    QVERIFY(view.isShowingPlaceholder());
    QCOMPARE(view.placeholder().size(), QSize(3, 3));
}

void ImageLoaderTest::picturesDecodeToTheSizeAsked_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("decoded");
    // 3200x2400 into 200x200 scales by min(200/3200, 200/2400) = 1/16, giving 200x150.
    QTest::newRow("camera picture into a thumbnail") << QSize(3200, 2400) << QSize(200, 200) << QSize(200, 150);
    // 1000x4000 into 640x640 scales by 640/4000 = 0.16, giving 160x640.
    QTest::newRow("tall picture") << QSize(1000, 4000) << QSize(640, 640) << QSize(160, 640);
    QTest::newRow("smaller than asked: as it is") << QSize(120, 90) << QSize(640, 640) << QSize(120, 90);
    // With no size asked, a 4096-pixel side is kept; the oversize rows refuse 4097.
    QTest::newRow("no size: as it is, up to the largest side") << QSize(4096, 64) << QSize() << QSize(4096, 64);
}

void ImageLoaderTest::picturesDecodeToTheSizeAsked() {
    QFETCH(QSize, picture);
    QFETCH(QSize, asked);
    QFETCH(QSize, decoded);
    m_server->serve(QStringLiteral("/photo.png"), bigPng(picture));
    const QUrl url = m_server->url(QStringLiteral("/photo.png"));
    Answers answers;
    // The size asked is the box the decoded picture must fit, keeping its proportions.
    loader().load(url, this, answers.done(), asked);
    QTRY_COMPARE(answers.images.size(), 1);
    QCOMPARE(answers.images[0].size(), decoded);
    // The memory cache is looked up by address and size asked.
    QCOMPARE(loader().cachedImage(url, asked).size(), decoded);

    // From the disk the same.
    loader().clearMemory();
    Answers again;
    loader().load(url, this, again.done(), asked);
    QTRY_COMPARE(again.images.size(), 1);
    QCOMPARE(again.images[0].size(), decoded);
    // A disk decode honours the size asked too, and makes no new request.
    QCOMPARE(m_server->requestCount(QStringLiteral("/photo.png")), 1);
}

void ImageLoaderTest::oversizePicturesAreRefused_data() {
    QTest::addColumn<QSize>("picture");
    QTest::newRow("5600 x 5600") << QSize(5600, 5600);
    // One side past the largest allowed: 4097 against the 4096 accepted above.
    QTest::newRow("wide") << QSize(4097, 10);
    QTest::newRow("tall") << QSize(10, 8000);
}

void ImageLoaderTest::oversizePicturesAreRefused() {
    QFETCH(QSize, picture);
    const QByteArray bytes = bigPng(picture);
    // The size asked does not rescue a picture that is too large.
    QVERIFY(ImageLoader::decode(bytes).isNull());
    QVERIFY(ImageLoader::decode(bytes, {200, 200}).isNull());
    m_server->serve(QStringLiteral("/huge.png"), bytes);
    const QUrl url = m_server->url(QStringLiteral("/huge.png"));

    Answers answers;
    loader().load(url, this, answers.done());
    QTRY_COMPARE(answers.images.size(), 1);
    QVERIFY(answers.images[0].isNull());
    // A refused picture is not written to disk.
    QVERIFY(!QFile::exists(loader().diskPathFor(url)));

    ImageView view;
    view.resize(100, 100);
    QSignalSpy failed(&view, &ImageView::imageLoadFailed);
    view.setImageWithUrl(url, m_placeholder);
    // The view reports the refusal as a failure and keeps its placeholder.
    QTRY_COMPARE(failed.count(), 1);
    QVERIFY(view.isShowingPlaceholder());
    QCOMPARE(view.displayedImage(), m_placeholder);
}

// A cache file that is a link is not read: the picture comes from the network, and the link's place is
// taken by a file of the cache's own; the file linked to stays as it was.
void ImageLoaderTest::diskCacheNeverGoesThroughALink() {
    const QUrl url = m_server->url(QStringLiteral("/red.png"));
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("blue.png"));
    {
        QFile file(outside);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(m_blue), qint64(m_blue.size()));
    }
    QVERIFY(QDir().mkpath(loader().diskFolder()));
    // The cache path becomes a link to a blue file; reading through it would answer blue.
    QVERIFY(oddfiles::makeLink(outside, loader().diskPathFor(url)));

    Answers answers;
    loader().load(url, this, answers.done());
    QTRY_COMPARE(answers.images.size(), 1);
    // Red, and one request: the link was not read.
    QCOMPARE(centre(answers.images[0]), QColor(Qt::red).rgb());
    QCOMPARE(m_server->requestCount(QStringLiteral("/red.png")), 1);
    // The link is replaced by a regular file.
    QTRY_VERIFY(oddfiles::isRegularFile(loader().diskPathFor(url)));
    QFile file(outside);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file the link pointed to is unchanged.
    QCOMPARE(file.readAll(), m_blue);
}

// Pictures that declare the largest size are decoded whole before they are scaled: however many come at
// once, the pictures being decoded never declare more pixels together than the budget.
void ImageLoaderTest::decodingHoldsAtMostTheBudget() {
    // A picture of the largest size needs the whole decoding budget by itself (as checked below),
    // so only one can be decoded at a time.
    const QSize largest(ImageLoader::kMaxPictureSide, ImageLoader::kMaxPictureSide);
    const QByteArray bytes = bigPng(largest);
    constexpr int kPictures = 4;
    for (int i = 0; i < kPictures; ++i)
        m_server->serve(QStringLiteral("/large%1.png").arg(i), bytes);
    platform::PixelBudget& budget = ImageLoader::decodingBudget();
    QCOMPARE(budget.held(), qint64(0));
    // Nothing is held before the loads, and the peak is cleared so it reflects only this test.
    budget.resetPeak();

    Answers answers;
    // Four decodes of the whole budget's size are started together.
    for (int i = 0; i < kPictures; ++i)
        loader().load(m_server->url(QStringLiteral("/large%1.png").arg(i)), this, answers.done(), {100, 100});
    QTRY_COMPARE(answers.images.size(), kPictures);
    // Square pictures into a 100x100 box come out 100x100.
    for (const QImage& image : std::as_const(answers.images))
        QCOMPARE(image.size(), QSize(100, 100));
    // A peak equal to the budget means one picture's pixels were held at a time, never two.
    QCOMPARE(budget.peak(), ImageLoader::kMaxDecodingPixels);
    QCOMPARE(qint64(largest.width()) * largest.height(), ImageLoader::kMaxDecodingPixels);
    // Every reservation is returned after decoding.
    QCOMPARE(budget.held(), qint64(0));
}

void ImageLoaderTest::viewDecodesAtTwiceItsSize() {
    m_server->serve(QStringLiteral("/photo.png"), bigPng({2000, 2000}));
    ImageView view;
    view.resize(72, 72);
    // The decode box is twice the view's 72x72 in device pixels.
    QCOMPARE(view.decodeSize(), QSize(144, 144) * view.devicePixelRatioF());
    QSignalSpy loaded(&view, &ImageView::imageLoaded);
    view.setImageWithUrl(m_server->url(QStringLiteral("/photo.png")), m_placeholder);
    QTRY_COMPARE(loaded.count(), 1);
    QVERIFY(view.image().width() <= 144 * view.devicePixelRatioF());
    QVERIFY(view.image().height() <= 144 * view.devicePixelRatioF());
    // A square picture of 2000 pixels shrinks to fit the 144-pixel box, no smaller than 144
    // logical pixels.
    QVERIFY(view.image().width() >= 144);

    // A view not laid out yet decodes for its window, never for the picture's own size.
    platform::ImageLoader::shared().clearMemory();
    // Memory is emptied first, so the child's load cannot take the copy decoded for the 72x72
    // view.
    QWidget window;
    window.resize(320, 480);
    auto* child = new ImageView(&window);
    QSignalSpy childLoaded(child, &ImageView::imageLoaded);
    child->setImageWithUrl(m_server->url(QStringLiteral("/photo.png")), m_placeholder);
    QTRY_COMPARE(childLoaded.count(), 1);
    // The child is not laid out, so the box is twice its 320x480 window: 640x960.
    QVERIFY(child->image().width() <= 640 * child->devicePixelRatioF());
    QVERIFY(child->image().height() <= 960 * child->devicePixelRatioF());
}

void ImageLoaderTest::viewThatGrowsGetsASharperCopy() {
    m_server->serve(QStringLiteral("/photo.png"), bigPng({2000, 1000}));
    QWidget window;
    window.resize(320, 480);
    auto* view = new ImageView(&window);
    view->setGeometry(0, 0, 50, 50);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy loaded(view, &ImageView::imageLoaded);
    view->setImageWithUrl(m_server->url(QStringLiteral("/photo.png")), m_placeholder);
    QTRY_COMPARE(loaded.count(), 1);
    const int small = view->image().width();
    // At 50 wide, the copy is at most twice that in device pixels.
    QVERIFY(small <= 100 * view->devicePixelRatioF());

    view->setGeometry(0, 0, 300, 150);
    // Growing to 300x150 brings a sharper copy without a new request.
    QTRY_VERIFY(view->image().width() > small);
    QVERIFY(view->image().width() <= 600 * view->devicePixelRatioF());
    // The sharper copy raises no second imageLoaded.
    QCOMPARE(loaded.count(), 1); // still the one picture, only sharper
    QCOMPARE(m_server->requestCount(QStringLiteral("/photo.png")), 1);
}

void ImageLoaderTest::paintingReusesOneScaledCopy() {
    ImageView view;
    view.resize(40, 40);
    view.setImage(solid(Qt::red, {400, 200}));
    // No scaled copy exists until the view is painted.
    QVERIFY(view.scaledCopy().isNull());

    QImage canvas(40, 40, QImage::Format_ARGB32);
    view.render(&canvas);
    const QImage first = view.scaledCopy();
    QCOMPARE(first.size(), QSize(40, 40) * view.devicePixelRatioF());
    view.render(&canvas);
    // The same cacheKey shows that the second paint reused the first copy.
    QCOMPARE(view.scaledCopy().cacheKey(), first.cacheKey());

    view.resize(60, 30);
    view.render(&canvas);
    // A new size makes a new copy that fits it.
    QCOMPARE(view.scaledCopy().size(), QSize(60, 30) * view.devicePixelRatioF());
    QVERIFY(view.scaledCopy().cacheKey() != first.cacheKey());

    // An aspect fill scales only what shows.
    view.setContentMode(ImageView::ContentMode::AspectFill);
    // Aspect fill makes the 400x200 picture 80x40, with only its middle 40x40 showing, and the
    // copy holds just that.
    view.resize(40, 40);
    view.render(&canvas);
    QCOMPARE(view.scaledCopy().size(), QSize(40, 40) * view.devicePixelRatioF());
}

void ImageLoaderTest::scaledCopyFollowsPictureSizeAndRatio() {
    ImageView view;
    view.resize(40, 40);
    view.setImage(solid(Qt::red, {400, 200}));
    QImage canvas(40, 40, QImage::Format_ARGB32);
    view.render(&canvas);
    view.render(&canvas);
    // Two paints at one size scale only once.
    QCOMPARE(view.scaleCount(), 1);
    QCOMPARE(view.scaledCopy().size(), QSize(40, 40));

    // Painted into twice the pixels, it is scaled for them, once.
    QImage sharp(80, 80, QImage::Format_ARGB32);
    // The copy follows the ratio of the device being painted, not the view's own.
    sharp.setDevicePixelRatio(2);
    view.render(&sharp);
    QCOMPARE(view.scaleCount(), 2);
    QCOMPARE(view.scaledCopy().size(), QSize(80, 80));
    QCOMPARE(view.scaledCopy().devicePixelRatio(), 2.0);
    view.render(&sharp);
    QCOMPARE(view.scaleCount(), 2);
    QCOMPARE(centre(sharp), QColor(Qt::red).rgb());

    // Another picture, another frame.
    view.setImage(solid(Qt::blue, {400, 200}));
    // A new picture must be scaled again.
    view.render(&canvas);
    QCOMPARE(view.scaleCount(), 3);
    QCOMPARE(centre(canvas), QColor(Qt::blue).rgb());
    view.resize(20, 20);
    // So must a new size.
    view.render(&canvas);
    QCOMPARE(view.scaleCount(), 4);
    QCOMPARE(view.scaledCopy().size(), QSize(20, 20));
}

void ImageLoaderTest::diskCacheIsBounded() {
    const qint64 before = loader().maxDiskCacheSize();
    // The bound belongs to the shared loader, so it is restored when the test ends.
    const auto restore = qScopeGuard([this, before] { loader().setMaxDiskCacheSize(before); });
    QList<QUrl> urls;
    qint64 largest = 0;
    for (int i = 0; i < 4; ++i) {
        // Noise of 48x48 costs about 48 * 48 * 3 bytes per file, and each seed gives a different
        // file.
        const QByteArray bytes = noisePng(48, quint32(i + 1));
        largest = qMax(largest, qint64(bytes.size()));
        const QString path = QStringLiteral("/noise%1.png").arg(i);
        m_server->serve(path, bytes);
        urls << m_server->url(path);
    }
    // Room for two and a half pictures.
    loader().setMaxDiskCacheSize(largest * 5 / 2);
    // With a bound of 2.5 times the largest file, at most two files fit.
    const auto fetch = [this](const QUrl& url) {
        Answers answers;
        loader().load(url, this, answers.done());
        QTRY_COMPARE(answers.images.size(), 1);
        QVERIFY(!answers.images[0].isNull());
    };
    fetch(urls[0]);
    fetch(urls[1]);
    // A disk hit renews the first picture, so the second is the least recently used.
    loader().clearMemory();
    // After clearMemory this load is a disk hit (still one request), which makes urls[0] more
    // recently used than urls[1].
    fetch(urls[0]);
    QCOMPARE(m_server->requestCount(QStringLiteral("/noise0.png")), 1);
    // A third file goes over the bound, so urls[1], the least recently used, is removed.
    fetch(urls[2]);

    QVERIFY(loader().diskCacheSize() <= loader().maxDiskCacheSize());
    QVERIFY(QFile::exists(loader().diskPathFor(urls[0])));
    QVERIFY(!QFile::exists(loader().diskPathFor(urls[1])));
    QVERIFY(QFile::exists(loader().diskPathFor(urls[2])));

    // The newest file is always kept within the bound.
    fetch(urls[3]);
    QVERIFY(loader().diskCacheSize() <= loader().maxDiskCacheSize());
    QVERIFY(QFile::exists(loader().diskPathFor(urls[3])));
}

void ImageLoaderTest::diskTotalIsKeptWithoutListing() {
    const qint64 before = loader().maxDiskCacheSize();
    const auto restore = qScopeGuard([this, before] { loader().setMaxDiskCacheSize(before); });
    QList<QUrl> urls;
    QList<qint64> sizes;
    for (int i = 0; i < 6; ++i) {
        // Sides of 40 to 60 give six different, growing file sizes.
        const QByteArray bytes = noisePng(40 + 4 * i, quint32(i + 11));
        const QString path = QStringLiteral("/total%1.png").arg(i);
        m_server->serve(path, bytes);
        urls << m_server->url(path);
        sizes << bytes.size();
    }
    const auto fetch = [this](const QUrl& url) {
        Answers answers;
        loader().load(url, this, answers.done());
        QTRY_COMPARE(answers.images.size(), 1);
        QVERIFY(!answers.images[0].isNull());
    };
    // A file left by an earlier run counts from the start.
    QDir().mkpath(loader().diskFolder());
    // A file no address maps to, 1000 bytes, that still counts toward the total.
    QFile earlier(QDir(loader().diskFolder()).filePath(QStringLiteral("earlier")));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write(QByteArray(1000, 'x'));
    earlier.close();
    // -1: no running total is kept until something is written.
    QCOMPARE(loader().diskCacheTotal(), qint64(-1)); // nothing written since the disk was cleared

    // Under the bound the folder is listed once, for the total.
    const int listings = loader().diskCacheListings();
    // Three writes under the bound cost a single listing: the total is kept by adding each file,
    // not by listing again.
    fetch(urls[0]);
    fetch(urls[1]);
    fetch(urls[2]);
    QCOMPARE(loader().diskCacheListings(), listings + 1);
    // The stray 1000 bytes count from the first listing on.
    QCOMPARE(loader().diskCacheTotal(), 1000 + sizes[0] + sizes[1] + sizes[2]);
    QCOMPARE(loader().diskCacheTotal(), loader().diskCacheSize());

    // Over it, trims bring the total down to what stays on disk.
    loader().setMaxDiskCacheSize(sizes[4] + sizes[5] + sizes[3] / 2);
    // The new bound leaves room for urls[4], urls[5] and only half of urls[3], so fetching these
    // three forces trims.
    fetch(urls[3]);
    fetch(urls[4]);
    fetch(urls[5]);
    // Trimming lists the folder again.
    QVERIFY(loader().diskCacheListings() > listings + 1);
    QCOMPARE(loader().diskCacheTotal(), loader().diskCacheSize());
    QVERIFY(loader().diskCacheTotal() <= loader().maxDiskCacheSize());
    // The stray file, counted as old, is trimmed as well.
    QVERIFY(!earlier.exists());
    QVERIFY(QFile::exists(loader().diskPathFor(urls[5])));
    QVERIFY(QFile::exists(loader().diskPathFor(urls[4])));
    QVERIFY(!QFile::exists(loader().diskPathFor(urls[0])));

    loader().clearDisk();
    // Clearing the disk drops the total back to -1.
    QCOMPARE(loader().diskCacheTotal(), qint64(-1));
    loader().clearMemory();
    fetch(urls[0]);
    // The folder is now empty, so the first write makes the total exactly that file's size.
    QCOMPARE(loader().diskCacheTotal(), sizes[0]);
}

void ImageLoaderTest::silentServerTimesOut() {
    // The timeout applies to all transfers, so it is restored when the test ends.
    const auto restore = qScopeGuard([] { platform::transfer::setTimeout(platform::transfer::kDefaultTimeout); });
    platform::transfer::setTimeout(300ms);
    // Held, so the server accepts the request but stays silent past the 300 ms timeout.
    m_server->hold(QStringLiteral("/red.png"));
    ImageView view;
    QSignalSpy failed(&view, &ImageView::imageLoadFailed);
    view.setImageWithUrl(m_server->url(QStringLiteral("/red.png")), m_placeholder);
    QTRY_COMPARE(failed.count(), 1);
    QVERIFY(view.isShowingPlaceholder());
    QVERIFY(!view.isLoading());
    // After the timeout the loader no longer counts the load as running.
    QVERIFY(!loader().isLoading(m_server->url(QStringLiteral("/red.png"))));
}

void ImageLoaderTest::redirectsStayOnTheServer_data() {
    QTest::addColumn<bool>("sameServer");
    QTest::newRow("same server: followed") << true;
    QTest::newRow("another port: refused") << false;
}

void ImageLoaderTest::redirectsStayOnTheServer() {
    QFETCH(bool, sameServer);
    FakePortal portal;
    // A second server on another port that serves the same picture, so following a redirect to it
    // would succeed.
    FakePortal other;
    const QImage blue = solid(Qt::blue);
    portal.servePicture(QStringLiteral("/moved.png"), blue);
    other.servePicture(QStringLiteral("/moved.png"), blue);
    const QUrl target = (sameServer ? portal.baseUrl() : other.baseUrl()).resolved(QUrl(QStringLiteral("/moved.png")));
    // A 302 whose Location points to either the same server or the other port.
    portal.reply(QStringLiteral("/old.png"),
                 FakePortal::Reply::text("", "text/html", 302).withHeader("Location", target.toEncoded()));

    Answers answers;
    loader().load(portal.baseUrl().resolved(QUrl(QStringLiteral("/old.png"))), this, answers.done());
    QTRY_COMPARE(answers.images.size(), 1);
    // On the same server the redirect is followed and the picture arrives; to another port the
    // answer is null.
    QCOMPARE(answers.images[0].isNull(), !sameServer);
    // The other server is never contacted in either row: a redirect to it is refused before any
    // request.
    QCOMPARE(other.requests().size(), 0);
}

QTEST_MAIN(ImageLoaderTest)
#include "tst_image_loader.moc"
