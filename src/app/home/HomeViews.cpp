/*
 * Draws the home tab's two custom views by hand. PictureButton decodes its picture only when
 * asked, through platform::imageNamed, and keeps it in a mutable pixmap that paintEvent reuses
 * until the button's size or pixel ratio changes. ShadowedTitle rebuilds its one-line, elided text
 * from the stored text and the present width on every paint.
 */
#include "app/home/HomeViews.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/views/Images.h"

namespace homeviews {

PictureButton::PictureButton(int tag, const QString& imageName, QWidget* parent)
    : QAbstractButton(parent)
    , m_tag(tag)
    , m_imageName(imageName) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

QPixmap PictureButton::picture() const {
    const qreal ratio = devicePixelRatioF();
    // The cached pixmap is kept only while it matches the button's present size and pixel ratio. A
    // resize, or a move to a screen with another ratio, decodes the picture again at the new size.
    if (m_picture.isNull() || m_picture.deviceIndependentSize() != QSizeF(size()) ||
        m_picture.devicePixelRatio() != ratio)
        m_picture = platform::imageNamed(m_imageName, size(), ratio);
    return m_picture;
}

void PictureButton::paintEvent(QPaintEvent*) {
    const QPixmap shown = picture();
    // With no picture, nothing at all is drawn, not even the pressed darkening.
    if (shown.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), shown);
    // A pressed button darkens, as the phone highlights a custom button's picture.
    if (isDown())
        painter.fillRect(rect(), QColor(0, 0, 0, 60));
}

ShadowedTitle::ShadowedTitle(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text) {
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
    // Mouse events pass through the title to whatever lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString ShadowedTitle::shownText() const {
    // One line: line breaks in a title read as spaces.
    QString line = m_text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QFontMetrics(font()).elidedText(line, Qt::ElideRight, width());
}

void ShadowedTitle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    const QString text = shownText();
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    painter.setPen(Qt::black);
    // The black copy goes first, offset one pixel, so the white text drawn over it leaves only the
    // shadow's edge showing.
    painter.drawText(rect().translated(1, 1), flags, text);
    painter.setPen(Qt::white);
    painter.drawText(rect(), flags, text);
}

} // namespace homeviews
