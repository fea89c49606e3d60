#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "platform/views/Images.h"

namespace platform {

// A picture of the app's resources stretched over the view's bounds with its caps unscaled, as an image
// view shows a stretchable image. It takes no touches, so it may lie over a control as its frame.
class StretchedImageView : public QWidget {
    Q_OBJECT
public:
    StretchedImageView(const QString& imageName, const EdgeInsets& caps, QWidget* parent = nullptr);
    // Caps as the phone's left-cap-width / top-cap-height form gives them: one column and one row after
    // the caps stretch, the rest stays unscaled.
    static StretchedImageView* withLeftTopCaps(const QString& imageName, int leftCap, int topCap,
                                               QWidget* parent = nullptr);

    QString imageName() const { return m_imageName; }
    EdgeInsets capInsets() const { return m_caps; }
    // True when the picture was found.
    bool hasImage() const { return !m_pixmap.isNull(); }
    // Filled in when the picture is missing, so a card or a line still shows.
    void setFallbackColor(const QColor& color) { m_fallback = color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_imageName;
    QPixmap m_pixmap;
    EdgeInsets m_caps;
    QColor m_fallback;
};

} // namespace platform
