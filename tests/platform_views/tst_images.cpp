// Pictures by name: each is read and decoded once, and every later ask, as a pixmap or as an image,
// shares that one decoded copy.

#include <QtTest>

#include <QFile>
#include <QImage>
#include <QPixmapCache>
#include <QTemporaryDir>

#include "platform/views/ImageView.h"
#include "platform/views/Images.h"

using platform::ImageView;

namespace {

QByteArray svg(const QByteArray& body) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'>" + body + "</svg>";
}

} // namespace

class ImagesTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(bytes) == bytes.size());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Opaque and see-through, as SVG and as PNG: an opaque picture is the one Qt would copy to drop
        // its alpha channel.
        writeFile(QStringLiteral("opaque.svg"), svg("<rect width='40' height='30' fill='#ff0000'/>"));
        writeFile(QStringLiteral("clear.svg"), svg("<rect x='10' y='10' width='20' height='10' fill='#0000ff'/>"));
        QImage opaque(24, 16, QImage::Format_RGB32);
        opaque.fill(QColor(0, 160, 0));
        QVERIFY(opaque.save(m_dir.filePath(QStringLiteral("opaque.png"))));
        QImage clear(24, 16, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        clear.setPixel(12, 8, qRgba(0, 0, 255, 255));
        QVERIFY(clear.save(m_dir.filePath(QStringLiteral("clear.png"))));
        ImageView::addImageSearchPath(m_dir.path());
    }

    void init() { QPixmapCache::clear(); }

    void decodedOnceAndShared_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("probe");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("opaque svg") << "opaque.svg" << QSize(40, 30) << QPoint(20, 15) << QColor(255, 0, 0);
        QTest::newRow("see-through svg") << "clear.svg" << QSize(40, 30) << QPoint(20, 15) << QColor(0, 0, 255);
        QTest::newRow("opaque png") << "opaque.png" << QSize(24, 16) << QPoint(3, 3) << QColor(0, 160, 0);
        QTest::newRow("see-through png") << "clear.png" << QSize(24, 16) << QPoint(12, 8) << QColor(0, 0, 255);
    }

    void decodedOnceAndShared() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(QPoint, probe);
        QFETCH(QColor, colour);
        const int before = platform::imageDecodeCount(name);

        const QPixmap pixmap = platform::imageNamed(name);
        QCOMPARE(pixmap.size(), size);
        QCOMPARE(platform::imageDecodeCount(name), before + 1);
        const QImage first = ImageView::imageNamed(name);
        const QImage second = ImageView::imageNamed(name);
        QCOMPARE(platform::imageDecodeCount(name), before + 1);
        QCOMPARE(QColor(first.pixel(probe)), colour);
        // One copy of the pixels behind the pixmap and both images.
        QCOMPARE(first.constBits(), second.constBits());
        QCOMPARE(first.constBits(), pixmap.toImage().constBits());
        QCOMPARE(platform::imageNamed(name).cacheKey(), pixmap.cacheKey());

        // Once the cache lets it go, the next ask reads it again.
        QPixmapCache::clear();
        QVERIFY(!platform::imageNamed(name).isNull());
        QCOMPARE(platform::imageDecodeCount(name), before + 2);
    }

    // Asked for at the size it shows, a picture is decoded to that size in device pixels, once per size:
    // a vector picture rendered there, a raster one scaled while it is read.
    void decodedAtTheShownSize_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("svg, larger") << "opaque.svg" << QSize(80, 60) << 1.0 << QColor(255, 0, 0);
        QTest::newRow("svg, smaller, 2x") << "opaque.svg" << QSize(10, 8) << 2.0 << QColor(255, 0, 0);
        QTest::newRow("png, smaller") << "opaque.png" << QSize(12, 8) << 1.0 << QColor(0, 160, 0);
        QTest::newRow("png, smaller, 3x") << "opaque.png" << QSize(4, 4) << 3.0 << QColor(0, 160, 0);
    }

    void decodedAtTheShownSize() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(qreal, ratio);
        QFETCH(QColor, colour);
        const int before = platform::imageDecodeCount(name);

        const QPixmap pixmap = platform::imageNamed(name, size, ratio);
        QCOMPARE(pixmap.size(), (QSizeF(size) * ratio).toSize());
        QCOMPARE(pixmap.devicePixelRatio(), ratio);
        QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(size));
        QCOMPARE(pixmap.toImage().pixelColor(pixmap.width() / 2, pixmap.height() / 2), colour);
        QCOMPARE(platform::imageDecodeCount(name), before + 1);

        // The same size again comes from the cache; the picture's own size is another decode.
        QCOMPARE(platform::imageNamed(name, size, ratio).cacheKey(), pixmap.cacheKey());
        QCOMPARE(platform::imageDecodeCount(name), before + 1);
        QVERIFY(platform::imageNamed(name).size() != pixmap.size());
        QCOMPARE(platform::imageDecodeCount(name), before + 2);
    }

    // The size a view lays out by is read without decoding the picture.
    void sizeIsReadWithoutDecoding() {
        for (const QString& name : {QStringLiteral("clear.svg"), QStringLiteral("clear.png")}) {
            const int before = platform::imageDecodeCount(name);
            QCOMPARE(platform::imageSizeNamed(name),
                     name.endsWith(QLatin1String("svg")) ? QSize(40, 30) : QSize(24, 16));
            QCOMPARE(platform::imageDecodeCount(name), before);
        }
        QVERIFY(platform::imageSizeNamed(QStringLiteral("absent.png")).isEmpty());
        QVERIFY(platform::imageSizeNamed(QString()).isEmpty());
    }

    // A view given a picture by name decodes it on its first paint, once, at the size and pixel ratio it
    // is painted at; one that is never painted decodes nothing.
    void namedPictureIsDecodedWhenFirstPainted_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<ImageView::ContentMode>("mode");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("svg, filled") << "opaque.svg" << ImageView::ContentMode::ScaleToFill << QSize(20, 20);
        QTest::newRow("svg, fitted") << "opaque.svg" << ImageView::ContentMode::AspectFit << QSize(20, 15);
        QTest::newRow("png, centred") << "opaque.png" << ImageView::ContentMode::Center << QSize(24, 16);
    }

    void namedPictureIsDecodedWhenFirstPainted() {
        QFETCH(QString, name);
        QFETCH(ImageView::ContentMode, mode);
        QFETCH(QSize, shown);
        const int before = platform::imageDecodeCount(name);

        QWidget window;
        auto* view = new ImageView(&window);
        view->setContentMode(mode);
        view->setImageNamed(name);
        QCOMPARE(view->imageName(), name);
        QCOMPARE(view->sizeHint(), platform::imageSizeNamed(name));
        view->setGeometry(0, 0, 20, 20);
        QCOMPARE(platform::imageDecodeCount(name), before);
        QVERIFY(view->image().isNull());

        window.resize(40, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!view->image().isNull());
        QCOMPARE(platform::imageDecodeCount(name), before + 1);
        QCOMPARE(view->image().deviceIndependentSize(), QSizeF(shown));
        QCOMPARE(view->image().size(), shown);
        view->repaint();
        QCOMPARE(platform::imageDecodeCount(name), before + 1);

        QPixmap sharp(view->size() * 2);
        sharp.setDevicePixelRatio(2);
        view->render(&sharp);
        QCOMPARE(platform::imageDecodeCount(name), before + 2);
        QCOMPARE(view->image().size(), shown * 2);
        QCOMPARE(view->image().pixelColor(view->image().width() / 2, view->image().height() / 2),
                 name.endsWith(QLatin1String("svg")) ? QColor(255, 0, 0) : QColor(0, 160, 0));

        // Another picture set in its place drops the name.
        view->setImage(QImage(2, 2, QImage::Format_RGB32));
        QVERIFY(view->imageName().isEmpty());
        view->repaint();
        QCOMPARE(platform::imageDecodeCount(name), before + 2);
    }

    void missingPictureDecodesNothing() {
        QVERIFY(platform::imageNamed(QStringLiteral("absent.png")).isNull());
        QVERIFY(platform::imageNamed(QString()).isNull());
        QCOMPARE(platform::imageDecodeCount(QStringLiteral("absent.png")), 0);
    }
};

QTEST_MAIN(ImagesTest)
#include "tst_images.moc"
