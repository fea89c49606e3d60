#include "platform/views/StretchedImageView.h"

#include <QCache>
#include <QPainter>

namespace platform {

namespace {
// Stretched copies apart from the pixmap cache, so row backgrounds never push out the app's pictures.
QCache<QString, QPixmap>& stretchedCopies() {
    static QCache<QString, QPixmap> copies(8 * 1024 * 1024);
    return copies;
}
} // namespace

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
    // Stretched once per picture, caps, size and pixel ratio: rows of one height share the copy.
    const qreal dpr = paintScale(painter, devicePixelRatioF());
    if (!m_stretched.isNull() && m_stretchedSize == size() && m_stretchedScale == dpr) {
        painter.drawPixmap(0, 0, m_stretched);
        return;
    }
    m_stretchedSize = size();
    m_stretchedScale = dpr;
    const QString key = QStringLiteral("platform.stretched:%1:%2,%3,%4,%5:%6x%7@%8")
                            .arg(m_pixmap.cacheKey())
                            .arg(m_caps.top)
                            .arg(m_caps.left)
                            .arg(m_caps.bottom)
                            .arg(m_caps.right)
                            .arg(width())
                            .arg(height())
                            .arg(dpr);
    if (const QPixmap* cached = stretchedCopies().object(key)) {
        m_stretched = *cached;
        painter.drawPixmap(0, 0, m_stretched);
        return;
    }
    QPixmap stretched((QSizeF(size()) * dpr).toSize());
    stretched.setDevicePixelRatio(dpr);
    stretched.fill(Qt::transparent);
    QPainter onto(&stretched);
    drawStretched(onto, rect(), m_pixmap, m_caps);
    onto.end();
    ++m_stretchCount;
    painter.drawPixmap(0, 0, stretched);
    m_stretched = stretched;
    const qsizetype bytes = qsizetype(stretched.width()) * stretched.height() * 4;
    stretchedCopies().insert(key, new QPixmap(stretched), std::max<qsizetype>(1, bytes));
}

} // namespace platform
