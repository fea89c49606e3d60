#include "platform/views/StretchedImageView.h"

#include <QPainter>

namespace platform {

StretchedImageView::StretchedImageView(const QString& imageName, const EdgeInsets& caps, QWidget* parent)
    : QWidget(parent)
    , m_imageName(imageName)
    , m_pixmap(imageNamed(imageName))
    , m_caps(caps) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

StretchedImageView* StretchedImageView::withLeftTopCaps(const QString& imageName, int leftCap, int topCap,
                                                        QWidget* parent) {
    const QSize size = imageNamed(imageName).deviceIndependentSize().toSize();
    const EdgeInsets caps{topCap, leftCap, topCap > 0 ? std::max(0, size.height() - topCap - 1) : 0,
                          leftCap > 0 ? std::max(0, size.width() - leftCap - 1) : 0};
    return new StretchedImageView(imageName, caps, parent);
}

void StretchedImageView::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    if (rect().isEmpty())
        return;
    QPainter painter(this);
    if (m_pixmap.isNull()) {
        if (m_fallback.isValid())
            painter.fillRect(rect(), m_fallback);
        return;
    }
    // Straight onto the window, where the paint is clipped to what changed: a stretched copy of the whole view
    // would cost a fresh buffer of its size (over a megabyte for a long reply) for every new height.
    drawStretched(painter, rect(), m_pixmap, m_caps);
}

} // namespace platform
