/*
 * Shows one picture that comes from an image given directly, from a named image decoded at the
 * size it is drawn, or from an address fetched through an ImageLoader while a placeholder shows.
 * setContent is where the displayed picture changes: it drops the scaled copy, relayouts and
 * signals only when displayedImage()'s cacheKey changes. Each load holds a ticket that cancelLoad
 * cancels whenever the source changes, and each answer is checked against m_url. After a load and
 * on each resize, sharpenIfGrown loads again at a larger size once the view has outgrown the one
 * it asked for. paintEvent scales only the visible part to device pixels and keeps that copy until
 * the picture, part, size or scale change.
 */
#include "platform/views/ImageView.h"

#include "platform/net/ImageLoader.h"
#include "platform/views/Images.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QtMath>

namespace platform {

ImageView::ImageView(QWidget* parent)
    : QWidget(parent) {}

ImageView::~ImageView() {
    // The load callback captures this view, so a pending load is cancelled before the view goes
    // away.
    cancelLoad();
}

void ImageView::cancelLoad() {
    // The ticket is cancelled with the loader that issued it, kept apart from m_loader; a ticket
    // of 0 means no load is pending.
    if (m_ticket != 0 && m_ticketLoader) {
        m_ticketLoader->cancel(m_ticket);
    }
    m_ticket = 0;
}

void ImageView::setImage(const QImage& image) {
    cancelLoad();
    m_url = QUrl();
    m_imageName.clear();
    showImage(image);
}

void ImageView::setImageNamed(const QString& name) {
    cancelLoad();
    m_url = QUrl();
    m_imageName = name;
    // Clearing the size makes the next paint decode, when the painted scale is known.
    m_namedSize = QSize();
    setContent(QImage(), m_placeholder);
    updateGeometry();
    update();
}

void ImageView::decodeNamed(qreal dpr) {
    const QSize own = imageSizeNamed(m_imageName);
    if (own.isEmpty())
        return;
    // The size in points the picture is drawn at, at least 1x1: a 24x24 image aspect-fit into a
    // 48x48 view is decoded for 48x48 points at dpr.
    const QSize points = targetFor(QSizeF(own)).size().toSize().expandedTo(QSize(1, 1));
    if (!m_image.isNull() && m_namedSize == points && m_image.devicePixelRatio() == dpr)
        return;
    // Set directly rather than through setContent: the scaled copy is keyed by cacheKey, so this
    // same paint rescales it.
    m_image = platform::imageNamed(m_imageName, points, dpr).toImage();
    m_namedSize = points;
}

void ImageView::showImage(const QImage& image) {
    setContent(image, m_placeholder);
}

void ImageView::setContent(const QImage& image, const QImage& placeholder) {
    // Only a change in what is displayed counts: a new placeholder behind a loaded picture neither
    // repaints nor signals.
    const qint64 before = displayedImage().cacheKey();
    m_image = image;
    m_placeholder = placeholder;
    if (displayedImage().cacheKey() != before) {
        m_scaled = QImage();
        updateGeometry();
        update();
        Q_EMIT displayedImageChanged();
    }
}

void ImageView::setPlaceholder(const QImage& placeholder) {
    setContent(m_image, placeholder);
}

void ImageView::setPlaceholder(const QString& imageName) {
    setPlaceholder(imageNamed(imageName));
}

void ImageView::setImageWithUrl(const QUrl& url, const QString& placeholderName) {
    setImageWithUrl(url, imageNamed(placeholderName));
}

void ImageView::setImageWithUrl(const QUrl& url, const QImage& placeholder) {
    cancelLoad();
    m_url = url;
    m_imageName.clear();
    // Cleared so sharpenIfGrown does nothing until this load records the size it asked for.
    m_loadSize = QSize();
    setContent(QImage(), placeholder);
    // An address the loader cannot load leaves the placeholder shown and emits no failure.
    if (!ImageLoader::isLoadable(url)) {
        return;
    }
    startLoad(decodeSize());
}

void ImageView::startLoad(const QSize& maxSize) {
    // A picture already shown is being replaced by a sharper copy: a failure keeps it quietly.
    const bool sharpening = !m_image.isNull();
    const QUrl url = m_url;
    m_loadSize = maxSize;
    // The answer is checked against the address it was asked for: a late answer for an address this
    // view no longer shows is dropped even if cancelling came too late.
    m_ticketLoader = imageLoader();
    m_ticket = m_ticketLoader->load(
        url, this,
        [this, url, sharpening](const QImage& image) {
            if (url != m_url) {
                return;
            }
            // Cleared before showing so sharpenIfGrown sees no load pending.
            m_ticket = 0;
            if (image.isNull()) {
                if (!sharpening) {
                    Q_EMIT imageLoadFailed();
                }
                return;
            }
            showImage(image);
            if (!sharpening) {
                Q_EMIT imageLoaded();
            }
            // The view may have grown while the load was pending.
            sharpenIfGrown();
        },
        maxSize);
}

QSize ImageView::decodeSize() const {
    QSize shown = size();
    if (!testAttribute(Qt::WA_Resized) || shown.isEmpty()) {
        // Not laid out yet: nothing is shown larger than its window, or the screen.
        const QWidget* top = window();
        shown = top != this && top->testAttribute(Qt::WA_Resized) ? top->size() : QSize();
        if (shown.isEmpty()) {
            const QScreen* s = screen();
            shown = s ? s->size() : QSize(1024, 1024);
        }
    }
    // Twice the device pixels: a 300x200 view at dpr 2 asks for 1200x800.
    const qreal scale = 2.0 * devicePixelRatioF();
    return QSize(qCeil(shown.width() * scale), qCeil(shown.height() * scale));
}

void ImageView::sharpenIfGrown() {
    if (m_image.isNull() || m_ticket != 0 || !m_loadSize.isValid() || !ImageLoader::isLoadable(m_url)) {
        return;
    }
    // Only a picture that was cut down to the earlier size can come sharper.
    const bool cut = m_image.width() >= m_loadSize.width() || m_image.height() >= m_loadSize.height();
    const QSize wanted = decodeSize();
    if (cut && (wanted.width() > m_loadSize.width() || wanted.height() > m_loadSize.height())) {
        startLoad(wanted.expandedTo(m_loadSize));
    }
}

void ImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sharpenIfGrown();
}

void ImageView::setContentMode(ContentMode mode) {
    if (m_contentMode != mode) {
        m_contentMode = mode;
        update();
    }
}

void ImageView::setImageLoader(ImageLoader* loader) {
    cancelLoad();
    m_loader = loader;
}

ImageLoader* ImageView::imageLoader() const {
    return m_loader ? m_loader : &ImageLoader::shared();
}

QImage ImageView::imageNamed(const QString& name) {
    return platform::imageNamed(name).toImage();
}

void ImageView::addImageSearchPath(const QString& path) {
    platform::addImageSearchPath(path);
}

QStringList ImageView::imageSearchPaths() {
    return platform::imageSearchPaths();
}

QSize ImageView::sizeHint() const {
    if (m_image.isNull() && !m_imageName.isEmpty())
        return imageSizeNamed(m_imageName);
    const QImage shown = displayedImage();
    return shown.isNull() ? QSize(0, 0) : shown.deviceIndependentSize().toSize();
}

QRectF ImageView::targetFor(const QSizeF& source) const {
    const QSizeF bounds = size();
    QRectF target(QPointF(0, 0), bounds);
    switch (m_contentMode) {
    case ContentMode::ScaleToFill:
        break;
    case ContentMode::AspectFit:
    case ContentMode::AspectFill: {
        const QSizeF scaled = source.scaled(
            bounds, m_contentMode == ContentMode::AspectFit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
        target =
            QRectF(QPointF((bounds.width() - scaled.width()) / 2, (bounds.height() - scaled.height()) / 2), scaled);
        break;
    }
    case ContentMode::Center:
        // Center keeps the source's own size, so a larger source gets a negative origin and
        // overflows on every side.
        target =
            QRectF(QPointF((bounds.width() - source.width()) / 2, (bounds.height() - source.height()) / 2), source);
        break;
    }
    return target;
}

void ImageView::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    // Scaled for the pixels painted into (a screen's, or a picture's the view renders into).
    const qreal dpr = paintScale(painter, devicePixelRatioF());
    if (!m_imageName.isEmpty())
        decodeNamed(dpr);
    const QImage shown = displayedImage();
    if (shown.isNull())
        return;
    const QRectF target = targetFor(shown.deviceIndependentSize());
    // Only the part inside the bounds is scaled (an aspect fill overflows them), once per change.
    const QRectF visible = target.intersected(QRectF(rect()));
    if (visible.isEmpty()) {
        return;
    }
    // Pixels per point of the target: a 400x200 picture aspect-filled into a 100x100 view has the
    // target (-50, 0, 200, 100), so sx and sy are 2 and part becomes (100, 0, 200, 200).
    const qreal sx = shown.width() / target.width();
    const qreal sy = shown.height() / target.height();
    const QRect part = QRectF((visible.left() - target.left()) * sx, (visible.top() - target.top()) * sy,
                              visible.width() * sx, visible.height() * sy)
                           .toAlignedRect() &
                       shown.rect();
    // The visible rect in device pixels: 100x100 at dpr 2 gives 200x200, at least 1x1.
    const QSize targetPixels(qMax(1, qRound(visible.width() * dpr)), qMax(1, qRound(visible.height() * dpr)));
    if (m_scaled.isNull() || m_scaledKey != shown.cacheKey() || m_scaledSource != part ||
        m_scaledTarget != targetPixels || m_scaled.devicePixelRatio() != dpr) {
        const QImage visiblePart = part == shown.rect() ? shown : shown.copy(part);
        m_scaled = visiblePart.scaled(targetPixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_scaled.setDevicePixelRatio(dpr);
        m_scaledKey = shown.cacheKey();
        m_scaledSource = part;
        m_scaledTarget = targetPixels;
        ++m_scaleCount;
    }
    // The copy's device pixel ratio makes it cover exactly the visible rect in the view's
    // coordinates.
    painter.drawImage(visible.topLeft(), m_scaled);
}

} // namespace platform
