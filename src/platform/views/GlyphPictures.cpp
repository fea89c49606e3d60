#include "platform/views/GlyphPictures.h"

#include "platform/views/Images.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTransform>
#include <cmath>

namespace platform {

namespace {

QString fontKey(const QRawFont& font) {
    return QStringLiteral("%1|%2|%3|%4").arg(font.familyName(), font.styleName()).arg(font.weight()).arg(font.style());
}

// The part of the picture that is not transparent.
QRect paintedRect(const QImage& image) {
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

GlyphPictures& GlyphPictures::shared() {
    static GlyphPictures pictures;
    return pictures;
}

bool GlyphPictures::isColourFont(const QRawFont& font) {
    if (!font.isValid())
        return false;
    // A table is copied out of the font to be read: ask once per font. Colour bitmaps ("CBDT", over
    // ten megabytes in an emoji font) are known by their small location table "CBLC", which a font
    // with "CBDT" must have.
    static QHash<QString, bool> known;
    const QString key = fontKey(font);
    const auto it = known.constFind(key);
    if (it != known.constEnd())
        return *it;
    const bool colour =
        !font.fontTable("CBLC").isEmpty() || !font.fontTable("COLR").isEmpty() || !font.fontTable("sbix").isEmpty();
    known.insert(key, colour);
    return colour;
}

void GlyphPictures::drawGlyphRun(QPainter& painter, const QPointF& position, const QGlyphRun& run) {
    if (isColourFont(run.rawFont()))
        drawColourGlyphRun(painter, position, run);
    else
        painter.drawGlyphRun(position, run);
}

void GlyphPictures::drawColourGlyphRun(QPainter& painter, const QPointF& position, const QGlyphRun& run) {
    // Pictures are made for upright text at one scale, without lines through or under it.
    const QTransform device = painter.deviceTransform();
    if (paintScale(painter, 0) <= 0 || run.underline() || run.overline() || run.strikeOut()) {
        painter.drawGlyphRun(position, run);
        return;
    }
    const QRawFont font = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const QTransform toLogical = device.inverted();
    Key key{fontKey(font), font.pixelSize(), 0, device.m11()};
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
        key.glyph = glyphs.at(i);
        const Picture* shown = picture(font, key);
        if (!shown || shown->image.isNull())
            continue;
        // The glyph's origin on a whole device pixel, as the font draws it.
        const QPointF origin = device.map(position + positions.at(i));
        const QPointF topLeft(std::floor(origin.x() + 0.5) + shown->offset.x(),
                              std::floor(origin.y() + 0.5) + shown->offset.y());
        painter.drawImage(toLogical.map(topLeft), shown->image);
    }
}

const GlyphPictures::Picture* GlyphPictures::picture(const QRawFont& font, const Key& key) {
    ++m_lookupCount;
    if (const Picture* cached = m_pictures.object(key))
        return cached;
    ++m_renderCount;
    const qreal scale = key.scale;
    const QRectF logical = font.boundingRect(key.glyph).united(QRectF(
        0, -font.ascent(), font.advancesForGlyphIndexes({key.glyph}).value(0).x(), font.ascent() + font.descent()));
    const QRect area = QRectF(logical.topLeft() * scale, logical.size() * scale).toAlignedRect().adjusted(-2, -2, 2, 2);
    auto* made = new Picture;
    if (!area.isEmpty()) {
        QImage canvas(area.size(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        canvas.setDevicePixelRatio(scale);
        QPainter onto(&canvas);
        QGlyphRun single;
        single.setRawFont(font);
        single.setGlyphIndexes({key.glyph});
        single.setPositions({QPointF(0, 0)});
        onto.drawGlyphRun(QPointF(-area.left() / scale, -area.top() / scale), single);
        onto.end();
        // Only what the glyph covers is kept, so painting blends no empty margin.
        const QRect painted = paintedRect(canvas);
        if (!painted.isEmpty()) {
            made->image = canvas.copy(painted);
            made->image.setDevicePixelRatio(scale);
            made->offset = area.topLeft() + painted.topLeft();
        }
    }
    const qsizetype cost = std::max<qsizetype>(1, made->image.sizeInBytes());
    m_pictures.insert(key, made, cost);
    return m_pictures.object(key);
}

} // namespace platform
