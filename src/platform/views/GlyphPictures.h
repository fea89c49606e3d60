#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QString>

class QGlyphRun;
class QPainter;
class QPointF;
class QRawFont;

namespace platform {

// Pictures of colour-font glyphs (the emoji a smiley becomes), each rendered once per font, pixel size,
// glyph and device pixel ratio and then drawn as an image: drawing such a glyph through its font scales
// the font's colour bitmap on every paint. Shared by every view that paints text; main thread only.
class GlyphPictures {
public:
    static GlyphPictures& shared();

    // True when the font's glyphs are colour pictures or layers ("CBDT"/"CBLC", "sbix" or "COLR"
    // table). Answered once per font.
    static bool isColourFont(const QRawFont& font);

    // Draws `run` as QPainter::drawGlyphRun() does, a colour-font run from the pictures.
    void drawGlyphRun(QPainter& painter, const QPointF& position, const QGlyphRun& run);
    // The same for a run whose font the caller knows to be a colour font.
    void drawColourGlyphRun(QPainter& painter, const QPointF& position, const QGlyphRun& run);

    // Pictures held, pictures rendered so far and glyphs looked up so far.
    int pictureCount() const { return m_pictures.count(); }
    int renderCount() const { return m_renderCount; }
    int lookupCount() const { return m_lookupCount; }
    void clear() { m_pictures.clear(); }

private:
    struct Key {
        QString font; // family, style, weight, italic
        qreal pixelSize = 0;
        quint32 glyph = 0;
        qreal scale = 1; // device pixels per point
        friend bool operator==(const Key&, const Key&) = default;
        friend size_t qHash(const Key& key, size_t seed = 0) {
            return qHashMulti(seed, key.font, key.pixelSize, key.glyph, key.scale);
        }
    };
    struct Picture {
        QImage image;  // null for a glyph that draws nothing
        QPoint offset; // of the picture's top left from the glyph's origin, in device pixels
    };

    const Picture* picture(const QRawFont& font, const Key& key);

    QCache<Key, Picture> m_pictures{4 * 1024 * 1024};
    int m_renderCount = 0;
    int m_lookupCount = 0;
};

} // namespace platform
