/*
 * Draws a badge: a pill filled with the badge colour, or the app's blue when none is set, outlined
 * in white 2 px wide, with the badge text in 14-pixel bold white. The pill's width follows the
 * measured width of the text, and setting the text or the colour schedules a repaint. The widget's
 * own background stays transparent, so only the pill shows.
 */
#include "common/UIBadgeView.h"

#include <QFontMetricsF>
#include <QPainter>

#include "common/AppColors.h"

UIBadgeView::UIBadgeView(QWidget* parent)
    : QWidget(parent) {
    // A copy of the widget's font, so the size and weight changes below leave the widget's own
    // font alone.
    m_font = font();
    m_font.setPixelSize(14);
    m_font.setBold(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setObjectName(QStringLiteral("badgeView"));
}

UIBadgeView::UIBadgeView(const QRect& frame, QWidget* parent)
    : UIBadgeView(parent) {
    setGeometry(frame);
}

void UIBadgeView::setBadgeString(const QString& text) {
    m_badgeString = text;
    update();
}

void UIBadgeView::setBadgeColor(const QColor& color) {
    m_badgeColor = color;
    update();
}

QColor UIBadgeView::effectiveFill() const {
    return m_badgeColor.isValid() ? m_badgeColor : appcolors::badgeBlue();
}

// Zero for empty text, so the pill is then 9 px wide.
qreal UIBadgeView::textWidth() const {
    if (m_badgeString.isEmpty())
        return 0;
    return QFontMetricsF(m_font).horizontalAdvance(m_badgeString);
}

QRectF UIBadgeView::pillRect() const {
    // Example: text 20 px wide gives a pill from x 2 to 31, 17 high; the 2 px inset leaves room
    // for the outer half of the 2 px outline.
    return QRectF(2, 2, textWidth() + 9, 17);
}

QRectF UIBadgeView::textRect() const {
    // The text box starts 5 px in from the pill's left edge.
    return QRectF(7, 1, textWidth() + 13, 21);
}

QPainterPath UIBadgeView::roundedRectPath(const QRectF& rect, qreal radius) {
    // Corner arcs clamp to half the shorter side, so a height of 17 with radius 8 reads as a pill.
    const qreal r = std::min({radius, rect.width() / 2, rect.height() / 2});
    QPainterPath path;
    path.moveTo(rect.left(), rect.center().y());
    // The arcs run clockwise from the middle of the left side: top-left, top-right, bottom-right,
    // bottom-left. Each arcTo also draws the straight line from the current point to the start of
    // its arc, which makes the sides.
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * r, 2 * r), 180, -90);
    path.arcTo(QRectF(rect.right() - 2 * r, rect.top(), 2 * r, 2 * r), 90, -90);
    path.arcTo(QRectF(rect.right() - 2 * r, rect.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
    path.closeSubpath();
    return path;
}

void UIBadgeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setOpacity(1.0);
    QPen pen(Qt::white);
    pen.setWidthF(2);
    painter.setPen(pen);
    painter.setBrush(effectiveFill());
    painter.drawPath(roundedRectPath(pillRect(), 8));

    painter.setPen(Qt::white);
    painter.setFont(m_font);
    painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_badgeString);
}
