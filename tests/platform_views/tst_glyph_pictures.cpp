// Colour glyphs (emoji) drawn from pictures rendered once: the same pixels as the font draws, one picture
// per font, size, glyph and device pixel ratio, and plain text never goes near the pictures.

#include "platform/views/GlyphPictures.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QTextLayout>
#include <memory>

using platform::GlyphPictures;

namespace {

// Emoji that only the colour emoji font has (the text fonts draw some faces in black and white).
const QString kWithEmoji = QStringLiteral("好\U0001F339玩\U0001F44F fun \U0001F44D\U0001F339");
// Chinese and Latin only, so no run comes from a colour font, as plainTextNeverTouchesThePictures
// checks first.
const QString kPlain = QStringLiteral("周末去江边公园散步 with friends");

std::unique_ptr<QTextLayout> laidOut(const QString& text, int pixelSize) {
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(pixelSize);
    auto layout = std::make_unique<QTextLayout>(text, font);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(1000);
    // The line sits at a fractional x, and both drawings add 2.25 more, so glyphs land between
    // whole pixels and the pictures must be placed as finely as the font draws.
    line.setPosition(QPointF(0.5, 0));
    layout->endLayout();
    return layout;
}

QImage canvas(const QTextLayout& layout, qreal dpr) {
    // Logical size is the text's bounds plus an 8 px margin; the buffer is that times dpr and
    // tagged with it, so painters work in logical units. For example, bounds of 200x16 at dpr 1.5
    // give 208x24 logical and 312x36 real pixels.
    const QSize size = layout.boundingRect().size().toSize() + QSize(8, 8);
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    return image;
}

// As the text layout draws itself.
QImage drawnByFont(const QTextLayout& layout, qreal dpr) {
    QImage image = canvas(layout, dpr);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    // Same origin as drawnByRuns, so the two images line up pixel for pixel.
    layout.lineAt(0).draw(&painter, QPointF(2.25, 2));
    return image;
}

// Run by run, colour runs from the pictures.
QImage drawnByRuns(const QTextLayout& layout, qreal dpr) {
    QImage image = canvas(layout, dpr);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    // Every run goes to drawGlyphRun, colour or not; plain runs must come out as the font draws
    // them.
    for (const QGlyphRun& run : layout.lineAt(0).glyphRuns())
        GlyphPictures::shared().drawGlyphRun(painter, QPointF(2.25, 2), run);
    return image;
}

bool hasColourRun(const QTextLayout& layout) {
    const QList<QGlyphRun> runs = layout.lineAt(0).glyphRuns();
    return std::any_of(runs.begin(), runs.end(),
                       [](const QGlyphRun& run) { return GlyphPictures::isColourFont(run.rawFont()); });
}

// Share of pixels whose colour differs by more than `tolerance` in any channel.
double differingShare(const QImage& a, const QImage& b, int tolerance) {
    // Canvases of different sizes count as entirely different (share 1).
    if (a.size() != b.size())
        return 1;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // Alpha is ignored, and a pixel counts once however many of its channels differ.
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++differing;
        }
    }
    // For example, 30 differing pixels out of 3000 give 0.01, which the < 0.01 bound rejects.
    return double(differing) / double(a.width() * a.height());
}

int colourfulPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // Black text, white ground and grey anti-aliasing have next to no saturation, so only
            // the emoji colours are counted.
            if (colour.hsvSaturation() > 100 && colour.value() > 60)
                ++count;
        }
    }
    return count;
}

} // namespace

class GlyphPicturesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The picture cache is shared, so it is emptied before each test; the counts below then start
    // from zero.
    void init() { GlyphPictures::shared().clear(); }

    void picturesPaintWhatTheFontPaints_data() {
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("17 px") << 17 << 1.0;
        QTest::newRow("17 px, dpr 2") << 17 << 2.0;
        QTest::newRow("30 px") << 30 << 1.0;
        // A fractional ratio, so pictures must also be rendered for non-integer scales.
        QTest::newRow("13 px, dpr 1.5") << 13 << 1.5;
    }

    void picturesPaintWhatTheFontPaints() {
        QFETCH(int, pixelSize);
        QFETCH(qreal, dpr);
        const auto layout = laidOut(kWithEmoji, pixelSize);
        QVERIFY(hasColourRun(*layout));
        const QImage expected = drawnByFont(*layout, dpr);
        const QImage painted = drawnByRuns(*layout, dpr);
        QVERIFY(GlyphPictures::shared().renderCount() > 0);
        // Up to 24 per channel allows for small anti-aliasing differences between the two
        // drawings.
        const double share = differingShare(painted, expected, 24);
        // The colour check below scales with dpr squared because real pixels grow with the area:
        // at dpr 2 it asks for more than 80.
        QVERIFY2(share < 0.01, qPrintable(QStringLiteral("%1 of the pixels differ").arg(share)));

        // The emoji are there in colour: the comparison is not one of two canvases without them.
        QVERIFY(colourfulPixels(painted) > 20 * dpr * dpr);
    }

    void secondPaintRendersNothingNew() {
        const auto layout = laidOut(kWithEmoji, 17);
        drawnByRuns(*layout, 1);
        const int rendered = GlyphPictures::shared().renderCount();
        const int held = GlyphPictures::shared().pictureCount();
        const int looked = GlyphPictures::shared().lookupCount();
        // Three different emoji, one of them twice.
        QCOMPARE(held, 3);
        drawnByRuns(*layout, 1);
        QCOMPARE(GlyphPictures::shared().renderCount(), rendered);
        QCOMPARE(GlyphPictures::shared().pictureCount(), held);
        // The second paint looks each of the four colour glyphs up again, the repeated one
        // included, but renders nothing.
        QCOMPARE(GlyphPictures::shared().lookupCount(), looked + 4);
    }

    void anotherSizeOrRatioIsANewPicture_data() {
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("size") << 20 << 1.0;
        QTest::newRow("ratio") << 17 << 2.0;
    }

    void anotherSizeOrRatioIsANewPicture() {
        QFETCH(int, pixelSize);
        QFETCH(qreal, dpr);
        drawnByRuns(*laidOut(kWithEmoji, 17), 1);
        const int held = GlyphPictures::shared().pictureCount();
        const int rendered = GlyphPictures::shared().renderCount();
        drawnByRuns(*laidOut(kWithEmoji, pixelSize), dpr);
        // Size and ratio are both part of a picture's key, so the three emoji are rendered again,
        // and the 17 px pictures stay alongside them.
        QCOMPARE(GlyphPictures::shared().pictureCount(), held + 3);
        QCOMPARE(GlyphPictures::shared().renderCount(), rendered + 3);
    }

    void plainTextNeverTouchesThePictures() {
        const auto layout = laidOut(kPlain, 17);
        QVERIFY(!hasColourRun(*layout));
        const int looked = GlyphPictures::shared().lookupCount();
        const QImage painted = drawnByRuns(*layout, 1);
        // Plain runs do not even look the cache up; the image equality is exact, with no
        // tolerance.
        QCOMPARE(GlyphPictures::shared().lookupCount(), looked);
        QCOMPARE(GlyphPictures::shared().pictureCount(), 0);
        QCOMPARE(painted, drawnByFont(*layout, 1));
    }
};

QTEST_MAIN(GlyphPicturesTest)
#include "tst_glyph_pictures.moc"
