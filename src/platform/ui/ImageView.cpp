/*
 * Shows one picture in a widget, the one displayedImage() picks from the set image and the
 * placeholder, and can fetch the image from an address through an ImageLoader. Every change passes
 * through setContent, which updates the size hint, repaints and emits displayedImageChanged only
 * when the shown picture differs. A load is tracked by a ticket and by the loader that issued it.
 * It is cancelled when the view gets a new image, a new loader or is destroyed, and its answer is
 * ignored once the view's address has moved on.
 */
#include "platform/ui/ImageView.h"

#include "platform/net/ImageLoader.h"
#include "platform/ui/Images.h"

#include <QPainter>

namespace platform {

ImageView::ImageView(QWidget* parent)
    : QWidget(parent) {}

ImageView::~ImageView() {
    cancelLoad();
}

// A ticket of 0 means no load is pending. Cancelling goes to the loader that issued the ticket,
// which may no longer be what imageLoader() returns.
void ImageView::cancelLoad() {
    if (m_ticket != 0 && m_ticketLoader) {
        m_ticketLoader->cancel(m_ticket);
    }
    m_ticket = 0;
}

void ImageView::setImage(const QImage& image) {
    cancelLoad();
    // An empty address makes any answer still in flight fail the address check in the load
    // callback.
    m_url = QUrl();
    showImage(image);
}

void ImageView::showImage(const QImage& image) {
    setContent(image, m_placeholder);
}

void ImageView::setContent(const QImage& image, const QImage& placeholder) {
    // Compared by cacheKey, so assigning the same shared QImage again, or a change that leaves
    // displayedImage() as it was, repaints and signals nothing.
    const qint64 before = displayedImage().cacheKey();
    m_image = image;
    m_placeholder = placeholder;
    if (displayedImage().cacheKey() != before) {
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
    // The old picture goes at once so the placeholder shows while loading. An address the loader
    // cannot load leaves just the placeholder, with no failure signal.
    setContent(QImage(), placeholder);
    if (!ImageLoader::isLoadable(url)) {
        return;
    }
    // The answer is checked against the address it was asked for: a late answer for an address this
    // view no longer shows is dropped even if cancelling came too late.
    m_ticketLoader = imageLoader();
    m_ticket = m_ticketLoader->load(url, this, [this, url](const QImage& image) {
        if (url != m_url) {
            return;
        }
        // Reset before signalling so a later cancelLoad does not cancel a finished load. A null
        // image is the loader's failure answer.
        m_ticket = 0;
        if (image.isNull()) {
            Q_EMIT imageLoadFailed();
            return;
        }
        showImage(image);
        Q_EMIT imageLoaded();
    });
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
    const QImage shown = displayedImage();
    // In device-independent pixels: a 200×100 image with device pixel ratio 2 hints 100×50.
    return shown.isNull() ? QSize(0, 0) : shown.deviceIndependentSize().toSize();
}

void ImageView::paintEvent(QPaintEvent*) {
    const QImage shown = displayedImage();
    if (shown.isNull() || width() <= 0 || height() <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(rect());
    const QSizeF bounds = size();
    const QSizeF source = shown.deviceIndependentSize();
    QRectF target(QPointF(0, 0), bounds);
    // ScaleToFill stretches over the whole widget. In a 100×100 view a 200×100 image fits as
    // 100×50 at y 25. It fills as 200×100 at x −50, with the clip cutting the overflow. It centres
    // unscaled at (−50, 0).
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
        target =
            QRectF(QPointF((bounds.width() - source.width()) / 2, (bounds.height() - source.height()) / 2), source);
        break;
    }
    painter.drawImage(target, shown);
}

} // namespace platform
