// A stretched picture is stretched once per picture and size and the copy painted: views of one size
// share it, and a view of another size, picture or pixel ratio never gets a copy made for another.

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

    void stretchedOncePerSize() {
        StretchedImageView first(QStringLiteral("stretch_a.png"), kCaps);
        first.resize(301, 97);
        const QImage painted = rendered(first);
        QCOMPARE(first.stretchCount(), 1);
        QCOMPARE(painted, stretchedDirectly(QStringLiteral("stretch_a.png"), kCaps, first.size()));
        rendered(first);
        QCOMPARE(first.stretchCount(), 1);

        // Another view of the same picture and size paints the copy already made.
        StretchedImageView second(QStringLiteral("stretch_a.png"), kCaps);
        second.resize(301, 97);
        QCOMPARE(rendered(second), painted);
        QCOMPARE(second.stretchCount(), 0);

        // A new size is stretched anew, and shows at that size.
        first.resize(301, 140);
        QCOMPARE(rendered(first), stretchedDirectly(QStringLiteral("stretch_a.png"), kCaps, first.size()));
        QCOMPARE(first.stretchCount(), 2);
    }

    void keepsItsCopyWhenOtherSizesFillTheCache() {
        StretchedImageView header(QStringLiteral("stretch_a.png"), kCaps);
        header.resize(320, 1200);
        const QImage painted = rendered(header);
        QCOMPARE(header.stretchCount(), 1);
        // Rows of other heights push the header's copy out of the shared cache; it paints its own.
        for (int i = 0; i < 8; ++i) {
            StretchedImageView row(QStringLiteral("stretch_a.png"), kCaps);
            row.resize(320, 1000 + i);
            rendered(row);
        }
        QCOMPARE(rendered(header), painted);
        QCOMPARE(header.stretchCount(), 1);
    }

    void neverServedAnotherCopy_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<EdgeInsets>("caps");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("another picture") << QStringLiteral("stretch_b.png") << kCaps << 1.0;
        QTest::newRow("other caps") << QStringLiteral("stretch_a.png") << EdgeInsets{2, 2, 2, 2} << 1.0;
        QTest::newRow("another pixel ratio") << QStringLiteral("stretch_a.png") << kCaps << 2.0;
    }

    void neverServedAnotherCopy() {
        QFETCH(QString, name);
        QFETCH(EdgeInsets, caps);
        QFETCH(qreal, dpr);
        StretchedImageView made(QStringLiteral("stretch_a.png"), kCaps);
        made.resize(203, 71);
        rendered(made);

        StretchedImageView view(name, caps);
        view.resize(made.size());
        QCOMPARE(rendered(view, dpr), stretchedDirectly(name, caps, view.size(), dpr));
        QCOMPARE(view.stretchCount(), 1);
    }

    void missingPictureFillsTheFallback() {
        StretchedImageView view(QStringLiteral("no_such_picture.png"), kCaps);
        QVERIFY(!view.hasImage());
        view.setFallbackColor(Qt::darkCyan);
        view.resize(40, 20);
        QImage expected(view.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::darkCyan);
        QCOMPARE(rendered(view), expected);
        QCOMPARE(view.stretchCount(), 0);
    }

private:
    QTemporaryDir m_folder;
};

QTEST_MAIN(StretchedImageViewTest)
#include "tst_stretched_image_view.moc"
