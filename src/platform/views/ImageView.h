#pragma once

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

namespace platform {

class ImageLoader;

// Draws one picture scaled into its bounds. With setImageWithUrl() it shows a placeholder until the
// image loader delivers the picture; a new address drops the earlier load, so a reused row never shows
// a picture that arrives late for its previous row. A loaded picture is decoded at no more than twice
// the size the view shows it at (the window's size while the view has none yet; a view that grows
// past it loads a sharper copy), and painting reuses one copy scaled to the view.
class ImageView : public QWidget {
    Q_OBJECT
public:
    enum class ContentMode {
        ScaleToFill, // stretched to the bounds
        AspectFit,   // whole picture, letterboxed
        AspectFill,  // bounds covered, overflow clipped
        Center,      // unscaled, centred
    };
    Q_ENUM(ContentMode)

    explicit ImageView(QWidget* parent = nullptr);
    ~ImageView() override;

    // Shows this picture; drops any address and pending load.
    void setImage(const QImage& image);
    // The picture shown (set or loaded); null while only the placeholder is shown.
    QImage image() const { return m_image; }

    // Shows the app's picture `name` (see platform::imageNamed()), decoded on the view's first paint at
    // the size and pixel ratio it is painted at (again only when these change), so a view that is never
    // painted decodes nothing. Drops any address and pending load.
    void setImageNamed(const QString& name);
    QString imageName() const { return m_imageName; }

    // Shown while there is no picture.
    void setPlaceholder(const QImage& placeholder);
    void setPlaceholder(const QString& imageName);
    QImage placeholder() const { return m_placeholder; }
    bool isShowingPlaceholder() const { return m_image.isNull() && !m_placeholder.isNull(); }
    // What is drawn: the picture, else the placeholder.
    QImage displayedImage() const { return m_image.isNull() ? m_placeholder : m_image; }

    // Shows the placeholder, then the picture at `url` once loaded. Only http and https addresses are
    // loaded; any other address keeps the placeholder. A failed load keeps the placeholder too.
    void setImageWithUrl(const QUrl& url, const QImage& placeholder = {});
    void setImageWithUrl(const QUrl& url, const QString& placeholderName);
    QUrl imageUrl() const { return m_url; }
    bool isLoading() const { return m_ticket != 0; }

    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);

    // The loader used for addresses; ImageLoader::shared() unless set (not owned).
    void setImageLoader(ImageLoader* loader);
    ImageLoader* imageLoader() const;

    // platform::imageNamed() as an image; null when none is found.
    static QImage imageNamed(const QString& name);
    // Forward to platform::addImageSearchPath() / imageSearchPaths().
    static void addImageSearchPath(const QString& path);
    static QStringList imageSearchPaths();

    QSize sizeHint() const override;

    // The size a picture for this view is decoded to fit: twice what it is shown at, in device pixels.
    QSize decodeSize() const;
    // The copy painted at the view's current size, made on the first paint after a change (null before).
    QImage scaledCopy() const { return m_scaled; }
    // How many times the copy was made: again only for another picture, size, part or pixel ratio.
    int scaleCount() const { return m_scaleCount; }

Q_SIGNALS:
    // The picture for imageUrl() arrived and is shown.
    void imageLoaded();
    // The load for imageUrl() failed; the placeholder stays.
    void imageLoadFailed();
    // What is drawn changed (picture or placeholder), so its owner may lay out again.
    void displayedImageChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startLoad(const QSize& maxSize);
    void sharpenIfGrown();
    void cancelLoad();
    void showImage(const QImage& image);
    void setContent(const QImage& image, const QImage& placeholder);
    // Where a picture of `source` points is drawn in the view, by the content mode.
    QRectF targetFor(const QSizeF& source) const;
    void decodeNamed(qreal dpr);

    QImage m_image;
    QImage m_placeholder;
    QString m_imageName;
    QSize m_namedSize; // the size in points m_image was decoded for, when it is a named picture
    QUrl m_url;
    quint64 m_ticket = 0;
    QPointer<ImageLoader> m_ticketLoader; // the loader m_ticket belongs to
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    ImageLoader* m_loader = nullptr;
    QSize m_loadSize; // what the picture at m_url was (or is being) decoded to fit
    // The painted copy and what it was made for: picture, target size and part of the picture.
    QImage m_scaled;
    qint64 m_scaledKey = 0;
    QRect m_scaledSource;
    QSize m_scaledTarget;
    int m_scaleCount = 0;
};

} // namespace platform
