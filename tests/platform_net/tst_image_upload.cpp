// Picture uploads: the pictures become JPEG file parts after the sorted text parts, at the quality
// asked for; see-through pictures are laid on white; a context gone before the send stops it.

#include <QtTest>

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <memory>

#include "FakePortal.h"
#include "platform/net/HttpClient.h"

using platform::HttpClient;
using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::ImagePart;

namespace {

// Shared by the test and both callbacks: done is set on success or failure, but succeeded and body
// are set only on success, so done without succeeded means the failure callback ran.
struct Outcome {
    bool done = false;
    bool succeeded = false;
    QByteArray body;
};

// Starts the upload and returns at once, before any reply; the result fills in later, so callers
// poll it with QTRY or check it after the server settles.
std::shared_ptr<Outcome> upload(HttpClient& client, const HttpRequest& request, const QList<ImagePart>& images,
                                double quality, QObject* context = nullptr, platform::RequestHandle* handle = nullptr) {
    // Held through a shared_ptr captured by both lambdas, so the Outcome outlives this call for as
    // long as either callback can still run.
    auto out = std::make_shared<Outcome>();
    const platform::RequestHandle started = client.startImageUpload(
        request, images, quality, context,
        [out](const HttpResponse& response) {
            out->done = true;
            out->succeeded = true;
            out->body = response.body;
        },
        [out](const HttpResponse&, const HttpError&) { out->done = true; });
    // Only callers that need to abort pass a handle; the others pass null and the handle is
    // dropped.
    if (handle)
        *handle = started;
    return out;
}

// A picture with detail, so the JPEG quality shows in its size.
QImage detailed(QSize size) {
    // Pixel (x, y) gets red (x*7)%256, green (y*13)%256 and blue ((x^y)*5)%256; for example, (10,
    // 3) gives 70, 39 and 45 (10 xor 3 is 9).
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 13) % 256, ((x ^ y) * 5) % 256));
    }
    return image;
}

} // namespace

class TestImageUpload : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void partsFollowTheTextParts() {
        FakePortal server;
        server.reply(QStringLiteral("plugin:uploadfile"), FakePortal::Reply::text("31,32", "text/html"));
        HttpClient client(server.baseUrl());
        HttpRequest request;
        request.path = QStringLiteral("plugin.php?id=iphone:user&func=uploadfile&fid=2&tid=7");
        // The fields are listed as username, appkey, Token, but the sent form is expected as
        // appkey, Token, username: sorted by name, with case not putting Token first.
        request.form = {{"username", "读者"}, {"appkey", "k"}, {"Token", "t"}};
        const QImage first = detailed({64, 48});
        const QImage second = detailed({30, 40});
        auto out = upload(client, request,
                          {{"Filedatatemp[]", "pictemp0.jpg", first}, {"Filedatatemp[]", "pictemp1.jpg", second}}, 0.7);
        QTRY_VERIFY(out->done);
        QVERIFY(out->succeeded);
        QCOMPARE(out->body, QByteArray("31,32"));

        const FakePortal::Recorded sent = server.last(QStringLiteral("plugin:uploadfile"));
        QCOMPARE(sent.query.queryItemValue("tid"), QStringLiteral("7"));
        // Three text fields plus two pictures make five parts, so the pictures sit at indexes 3
        // and 4, in the order they were given.
        QCOMPARE(sent.parts.size(), 5);
        const QList<QPair<QString, QString>> fields{{"appkey", "k"}, {"Token", "t"}, {"username", "读者"}};
        QCOMPARE(sent.form, fields);
        const QList<QImage> pictures{first, second};
        for (int i = 0; i < 2; ++i) {
            const FakePortal::Part& part = sent.parts.at(3 + i);
            QCOMPARE(part.name, QStringLiteral("Filedatatemp[]"));
            QCOMPARE(part.fileName, QStringLiteral("pictemp%1.jpg").arg(i));
            QCOMPARE(part.contentType, QStringLiteral("image/jpeg"));
            // A byte-for-byte match needs jpegData to give the same bytes for the same image and
            // quality every time.
            QCOMPARE(part.data, HttpClient::jpegData(pictures.at(i), 0.7));
            // Decoding back checks that the picture keeps its size and is not scaled.
            QCOMPARE(QImage::fromData(part.data, "JPG").size(), pictures.at(i).size());
        }
    }

    void qualityShowsInSize() {
        const QImage image = detailed({160, 120});
        const QByteArray low = HttpClient::jpegData(image, 0.1);
        const QByteArray mid = HttpClient::jpegData(image, 0.7);
        const QByteArray high = HttpClient::jpegData(image, 1.0);
        // "\xFF\xD8" is the JPEG start-of-image marker, so both outputs are real JPEG streams.
        QVERIFY(low.startsWith("\xFF\xD8") && mid.startsWith("\xFF\xD8"));
        QVERIFY(low.size() < mid.size());
        QVERIFY(mid.size() < high.size());
        // A null image encodes to no bytes rather than failing.
        QVERIFY(HttpClient::jpegData(QImage(), 0.7).isEmpty());
    }

    // A picked file's text (comments, dates, camera) stays on the phone: the upload carries the pixels.
    void pixelsOnly_data() {
        QTest::addColumn<bool>("seeThrough");
        QTest::newRow("opaque") << false;
        QTest::newRow("see-through") << true;
    }

    void pixelsOnly() {
        QFETCH(bool, seeThrough);
        QImage image = detailed({64, 48});
        if (seeThrough)
            image = image.convertToFormat(QImage::Format_ARGB32);
        image.setText(QStringLiteral("Comment"), QStringLiteral("钱小溪 at home"));
        image.setText(QStringLiteral("Creation Time"), QStringLiteral("2026:03:14 09:26:53"));
        image.setText(QStringLiteral("Description"), QStringLiteral("Lakeside Road 12"));
        const QByteArray bytes = HttpClient::jpegData(image, 0.7);

        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "JPG");
        const QImage decoded = reader.read();
        QCOMPARE(decoded.size(), image.size());
        // On failure, the message lists whichever text keys survived.
        QVERIFY2(decoded.textKeys().isEmpty(), qPrintable(decoded.textKeys().join(QLatin1Char(','))));
        for (const char* word : {"home", "2026", "Lakeside", "Comment"})
            QVERIFY2(!bytes.contains(word), word);
        // No comment (FF FE) or EXIF (FF E1) segment before the picture data.
        const qsizetype scan = bytes.indexOf("\xFF\xDA");
        QVERIFY(scan > 0);
        QVERIFY(!bytes.left(scan).contains("\xFF\xFE"));
        QVERIFY(!bytes.left(scan).contains("\xFF\xE1"));
    }

    // JPEG has no see-through: such a picture is laid on white, not on black.
    void seeThroughOnWhite() {
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        const QImage decoded = QImage::fromData(HttpClient::jpegData(image, 0.9), "JPG");
        // JPEG is lossy, so the check is lightness above 240 rather than pure white; a black
        // background would give lightness near 0.
        QVERIFY(decoded.pixelColor(10, 10).lightness() > 240);
    }

    // The handle covers the encoding: aborted before the request exists, nothing is ever sent.
    void abortedWhileEncoding() {
        FakePortal server;
        HttpClient client(server.baseUrl());
        HttpRequest request;
        request.path = QStringLiteral("plugin.php?id=iphone:user&func=uploadfile");
        platform::RequestHandle handle;
        auto out = upload(client, request, {{"Filedata", "pictemp.jpg", detailed({800, 600})}}, 0.7, nullptr, &handle);
        // startImageUpload returns before the encoding is done, so the handle is still open and
        // the abort can land before any request exists.
        QVERIFY(!handle.isFinished());
        handle.abort();
        QVERIFY(handle.isAborted());
        // The encoding has ended and anything it sent has been answered.
        QVERIFY(server.flush());
        QVERIFY(!out->done);
        // A count of zero means no request reached the server at all, not just that no answer came
        // back.
        QCOMPARE(server.count(QStringLiteral("plugin:uploadfile")), 0);

        // Started, then aborted in flight: no continuation runs.
        server.reply(QStringLiteral("plugin:uploadfile"), FakePortal::Reply::text("5").held());
        // The same handle variable is reused; it now refers to this second upload.
        auto late = upload(client, request, {{"Filedata", "pictemp.jpg", detailed({40, 30})}}, 0.7, nullptr, &handle);
        QTRY_COMPARE(server.count(QStringLiteral("plugin:uploadfile")), 1);
        handle.abort();
        server.release(QStringLiteral("plugin:uploadfile"));
        QVERIFY(server.settle());
        // Neither callback ran, so an abort silences the failure callback as well as the success
        // one.
        QVERIFY(!late->done);
    }

    void goneContextSendsNothing() {
        FakePortal server;
        HttpClient client(server.baseUrl());
        HttpRequest request;
        request.path = QStringLiteral("plugin.php?id=iphone:user&func=uploadfile");
        auto context = std::make_unique<QObject>();
        auto out = upload(client, request, {{"Filedata", "pictemp.jpg", detailed({800, 600})}}, 0.7, context.get());
        // Destroying the context right after the start must stop the upload: nothing reaches the
        // server and no callback runs.
        context.reset();
        QVERIFY(server.flush());
        QVERIFY(!out->done);
        QCOMPARE(server.count(QStringLiteral("plugin:uploadfile")), 0);
    }
};

// QTEST_MAIN creates the application object, whose event loop the QTRY waits and the client's
// replies need.
QTEST_MAIN(TestImageUpload)
#include "tst_image_upload.moc"
