// A stretched picture shows its caps unscaled and its middle stretched over the view, at any size, picture,
// caps and pixel ratio, and a paint of part of the view matches the same part of a whole paint.

#include "platform/views/Images.h"
#include "platform/views/StretchedImageView.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using platform::EdgeInsets;
using platform::StretchedImageView;

namespace {

// A frame of one colour around a middle of another, so stretching shows in the pixels.
QImage framed(const QColor& edge, const QColor& middle) {
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(edge);
    QPainter painter(&image);
    painter.fillRect(QRect(6, 6, 12, 12), middle);
    return image;
}

QImage rendered(QWidget& view, qreal dpr = 1) {
    QImage image(view.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    view.render(&image);
    return image;
}

// What stretching the picture straight onto the target paints.
QImage stretchedDirectly(const QString& name, const EdgeInsets& caps, QSize size, qreal dpr = 1) {
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter painter(&image);
    platform::drawStretched(painter, QRect(QPoint(), size), platform::imageNamed(name), caps);
    return image;
}

const EdgeInsets kCaps{6, 6, 6, 6};

} // namespace

Q_DECLARE_METATYPE(platform::EdgeInsets)

class StretchedImageViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        QVERIFY(framed(Qt::red, Qt::blue).save(m_folder.filePath(QStringLiteral("stretch_a.png"))));
        QVERIFY(framed(Qt::green, Qt::yellow).save(m_folder.filePath(QStringLiteral("stretch_b.png"))));
        platform::addImageSearchPath(m_folder.path());
    }

    void paintsThePictureStretched_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<EdgeInsets>("caps");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("a row") << QStringLiteral("stretch_a.png") << kCaps << QSize(301, 97) << 1.0;
        QTest::newRow("a long reply") << QStringLiteral("stretch_a.png") << kCaps << QSize(320, 1200) << 1.0;
        QTest::newRow("another picture") << QStringLiteral("stretch_b.png") << kCaps << QSize(203, 71) << 1.0;
        QTest::newRow("other caps") << QStringLiteral("stretch_a.png") << EdgeInsets{2, 2, 2, 2} << QSize(203, 71)
                                    << 1.0;
        QTest::newRow("pixel ratio 2") << QStringLiteral("stretch_a.png") << kCaps << QSize(203, 71) << 2.0;
        QTest::newRow("caps wider than the view")
            << QStringLiteral("stretch_a.png") << EdgeInsets{6, 30, 6, 30} << QSize(40, 20) << 1.0;
    }

    void paintsThePictureStretched() {
        QFETCH(QString, name);
        QFETCH(EdgeInsets, caps);
        QFETCH(QSize, size);
        QFETCH(qreal, dpr);
        StretchedImageView view(name, caps);
        QVERIFY(view.hasImage());
        view.resize(size);
        const QImage painted = rendered(view, dpr);
        QCOMPARE(painted, stretchedDirectly(name, caps, size, dpr));
        // Its frame shows: the corner keeps the edge colour, the middle the middle's.
        const QColor edge = QImage(m_folder.filePath(name)).pixelColor(0, 0);
        const QColor middle = QImage(m_folder.filePath(name)).pixelColor(12, 12);
        QCOMPARE(painted.pixelColor(0, 0), edge);
        QCOMPARE(painted.pixelColor(painted.width() / 2, painted.height() / 2), middle);
    }

    // A paint of part of the view (a row half scrolled in) paints that part as a paint of the whole would.
    void partOfTheViewPaintsAsTheWhole() {
        StretchedImageView view(QStringLiteral("stretch_a.png"), kCaps);
        view.resize(320, 900);
        const QImage whole = rendered(view);
        for (const QRect& part :
             {QRect(0, 0, 320, 40), QRect(0, 430, 320, 60), QRect(0, 880, 320, 20), QRect(150, 300, 17, 500)}) {
            QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            // The part lands at the target offset: put it where it stands in the view.
            view.render(&image, part.topLeft(), QRegion(part));
            QCOMPARE(image.copy(part), whole.copy(part));
            // Nothing outside the part is touched.
            QImage outside = image;
            QPainter(&outside).fillRect(part, Qt::white);
            QImage blank(view.size(), QImage::Format_ARGB32_Premultiplied);
            blank.fill(Qt::white);
            QCOMPARE(outside, blank);
        }
    }

    // A view given a new height shows the picture at that height.
    void followsItsSize() {
        StretchedImageView view(QStringLiteral("stretch_a.png"), kCaps);
        view.resize(301, 97);
        rendered(view);
        view.resize(301, 140);
        QCOMPARE(rendered(view), stretchedDirectly(QStringLiteral("stretch_a.png"), kCaps, view.size()));
    }

    void missingPictureFillsTheFallback() {
        StretchedImageView view(QStringLiteral("no_such_picture.png"), kCaps);
        QVERIFY(!view.hasImage());
        view.setFallbackColor(Qt::darkCyan);
        view.resize(40, 20);
        QImage expected(view.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::darkCyan);
        QCOMPARE(rendered(view), expected);
    }

private:
    QTemporaryDir m_folder;
};

QTEST_MAIN(StretchedImageViewTest)
#include "tst_stretched_image_view.moc"
