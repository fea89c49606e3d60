#include "platform/views/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

namespace platform {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setKeptEnding(const QString& ending) {
    m_keptEnding = ending;
    update();
}

QString ElidedLabel::shownText() const {
    // One line: line breaks read as spaces.
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QFontMetrics metrics = fontMetrics();
    const int room = contentsRect().width();
    if (metrics.horizontalAdvance(line) <= room)
        return line;
    if (!m_keptEnding.isEmpty() && line.endsWith(m_keptEnding)) {
        const QString head = line.chopped(m_keptEnding.size());
        const int headRoom = room - metrics.horizontalAdvance(m_keptEnding);
        if (headRoom > 0)
            return metrics.elidedText(head, Qt::ElideRight, headRoom) + m_keptEnding;
    }
    return metrics.elidedText(line, Qt::ElideRight, room);
}

QRect ElidedLabel::shownTextRect() const {
    const QString shown = shownText();
    if (shown.isEmpty())
        return {};
    const QFontMetrics metrics = fontMetrics();
    const QSize size(metrics.horizontalAdvance(shown), metrics.height());
    return QStyle::alignedRect(layoutDirection(), alignment(), size, contentsRect());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

} // namespace platform
