#include "platform/views/PreparedTextLabel.h"

#include <QGlyphRun>
#include <QPainter>
#include <QStyleOption>
#include <QTextLayout>
#include <cmath>

#include "platform/services/TextMeasurer.h"
#include "platform/views/GlyphPictures.h"

namespace platform {

struct PreparedTextLabel::Cache {
    QString text;
    QFont font;
    QSize size;
    int alignment = 0;
    QTextLayout layout;
    // The laid-out glyphs, kept for painting; a run in a colour font (emoji) is drawn from pictures.
    QList<QGlyphRun> runs;
    QList<bool> colour;
    qreal yOffset = 0;
    bool clip = false;
    bool whole = true; // every line laid out within the height
};

PreparedTextLabel::PreparedTextLabel(QWidget* parent)
    : ElidedLabel(parent) {}

PreparedTextLabel::~PreparedTextLabel() = default;

void PreparedTextLabel::paintEvent(QPaintEvent* event) {
    const QString shown = text();
    const int align = int(alignment());
    // What this layout does not copy (other alignments, right-to-left text, length variants, rich text,
    // mnemonics, a frame, a disabled look or a type that shrinks to fit) the label paints itself.
    const bool plain = textFormat() == Qt::PlainText && wordWrap() && (align & Qt::AlignLeft) && isEnabled() &&
                       !shown.isRightToLeft() && !shown.contains(QChar(0x9c)) && frameWidth() == 0 && margin() == 0 &&
                       indent() <= 0 && pixmap().isNull() && minimumFontSize() == 0;
    if (!plain) {
        ElidedLabel::paintEvent(event);
        return;
    }
    if (shown.isEmpty())
        return;
    const QRect bounds = contentsRect();
    if (!m_cache || m_cache->text != shown || m_cache->font != font() || m_cache->size != bounds.size() ||
        m_cache->alignment != align) {
        m_cache = std::make_unique<Cache>();
        m_cache->text = shown;
        m_cache->font = font();
        m_cache->size = bounds.size();
        m_cache->alignment = align;
        ++m_layoutCount;
        // As QPainter::drawText() lays out a word-wrapped text: a line break is a line separator, tabs
        // stop every eight "x", and lines sit on whole pixels.
        const QFontMetricsF metrics(font());
        QTextLayout& layout = m_cache->layout;
        TextMeasurer::setUpLabelLayout(layout, shown, font());
        layout.setCacheEnabled(true);
        const qreal leading = metrics.leading();
        qreal h = -leading;
        qreal w = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(qMax<qreal>(0, bounds.width()));
            h = std::ceil(h + leading);
            line.setPosition(QPointF(0, h));
            h += line.ascent() + line.descent();
            w = qMax(w, line.naturalTextWidth());
            if (h >= bounds.height())
                break;
        }
        layout.endLayout();
        const int lines = layout.lineCount();
        const QTextLine last = lines > 0 ? layout.lineAt(lines - 1) : QTextLine();
        m_cache->whole = h <= bounds.height() && last.isValid() && last.textStart() + last.textLength() >= shown.size();
        m_cache->runs = layout.glyphRuns();
        for (const QGlyphRun& run : std::as_const(m_cache->runs))
            m_cache->colour.append(GlyphPictures::isColourFont(run.rawFont()));
        if (align & Qt::AlignBottom)
            m_cache->yOffset = bounds.height() - h;
        else if (align & Qt::AlignVCenter)
            m_cache->yOffset = (bounds.height() - h) / 2;
        m_cache->clip = !QRectF(QPointF(0, 0), QSizeF(bounds.size())).contains(QRectF(0, m_cache->yOffset, w, h));
    }
    // A text taller than the label ends its last line in "…" as every label's does.
    if (!m_cache->whole) {
        ElidedLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    if (m_cache->clip)
        painter.setClipRect(bounds, Qt::IntersectClip);
    const QPointF origin(bounds.x(), bounds.y() + m_cache->yOffset);
    for (qsizetype i = 0; i < m_cache->runs.size(); ++i) {
        if (m_cache->colour.at(i))
            GlyphPictures::shared().drawColourGlyphRun(painter, origin, m_cache->runs.at(i));
        else
            painter.drawGlyphRun(origin, m_cache->runs.at(i));
    }
}

} // namespace platform
