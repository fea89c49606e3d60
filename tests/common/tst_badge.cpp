/*
 * Checks UIBadgeView with Qt Test: the pill and text rectangles it derives from the text's advance
 * in its own font, its bold 14-pixel font, its default and set fill, what it paints, and its
 * rounded path. The owner sets the geometry, and the pill is laid out inside it without changing
 * it.
 */
#include <QtTest>

#include <QFontMetricsF>
#include <QImage>

#include "common/AppColors.h"
#include "common/UIBadgeView.h"

class TestBadge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pillGrowsWithTheText_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QString();
        QTest::newRow("two digits") << QStringLiteral("12");
        // Empty, digit and wide CJK text, so both a zero width and a wide advance are measured.
        QTest::newRow("today label") << QStringLiteral("今日128");
    }

    void pillGrowsWithTheText() {
        QFETCH(QString, text);
        UIBadgeView badge(QRect(200, 12, 80, 24));
        badge.setBadgeString(text);
        // Empty text counts as zero width; otherwise the width comes from the badge font. If "12"
        // measured 16, the pill would be 25 wide and the text rect 29.
        const qreal tw = text.isEmpty() ? 0 : QFontMetricsF(badge.badgeFont()).horizontalAdvance(text);
        QCOMPARE(badge.pillRect(), QRectF(2, 2, tw + 9, 17));
        QCOMPARE(badge.textRect(), QRectF(7, 1, tw + 13, 21));
        // The frame stays what the owner set.
        QCOMPARE(badge.geometry(), QRect(200, 12, 80, 24));
    }

    void fontIsBold14() {
        UIBadgeView badge;
        QVERIFY(badge.badgeFont().bold());
        QCOMPARE(badge.badgeFont().pixelSize(), 14);
    }

    void fillDefaultsToBlue() {
        UIBadgeView badge;
        QCOMPARE(badge.effectiveFill(), QColor::fromRgbF(31 / 255.0f, 41 / 255.0f, 1.0f));
        badge.setBadgeColor(Qt::red);
        QCOMPARE(badge.effectiveFill(), QColor(Qt::red));
    }

    void drawsAPillInTheFill() {
        UIBadgeView badge(QRect(0, 0, 60, 24));
        badge.setBadgeString(QStringLiteral("8"));
        // The image is filled transparent, so any pixel still at alpha 0 after rendering was not
        // painted.
        QImage image(badge.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        badge.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

        // Inside the pill, away from the text: the fill. Outside it: nothing drawn.
        const QRectF pill = badge.pillRect();
        // The pill starts at x 2 and is 17 high, so this samples x 6, y 10, left of the text rect
        // that starts at x 7.
        const QColor inside = image.pixelColor(int(pill.left() + 4), int(pill.center().y()));
        QCOMPARE(inside, appcolors::badgeBlue());
        QCOMPARE(image.pixelColor(int(pill.right()) + 4, int(pill.center().y())).alpha(), 0);
        // Row 22 lies under the pill's bottom at 19 but still inside the 24-high frame.
        QCOMPARE(image.pixelColor(int(pill.left() + 4), 22).alpha(), 0);
    }

    void roundedPathWithRadius8AndHeight17IsAPill() {
        // Twice the radius is 16, one less than the height, so the ends are nearly full
        // half-circles.
        const QPainterPath path = UIBadgeView::roundedRectPath(QRectF(2, 2, 30, 17), 8);
        QCOMPARE(path.boundingRect(), QRectF(2, 2, 30, 17));
        // Corners are cut away, the middle of each edge is on the outline.
        QVERIFY(!path.contains(QPointF(2.3, 2.3)));
        QVERIFY(!path.contains(QPointF(31.7, 18.7)));
        QVERIFY(path.contains(QPointF(17, 10.5)));
        QVERIFY(path.contains(QPointF(2.6, 10.5)));
    }
};

QTEST_MAIN(TestBadge)
#include "tst_badge.moc"
