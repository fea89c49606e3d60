#pragma once

#include <QPushButton>
#include <QString>
#include <QWidget>

#include "platform/views/Images.h"

class QLabel;

// Small views the account screens draw with: stretched panel pictures and image buttons.
namespace accountviews {

// A button drawn as the phone draws a custom button: an optional stretched background picture, an
// optional picture (left of the title, or centred without one) and a title in its colour.
class ImageButton : public QPushButton {
    Q_OBJECT
public:
    explicit ImageButton(const QString& title = {}, QWidget* parent = nullptr);

    void setBackgroundImage(const QString& imageName, const platform::EdgeInsets& caps);
    QString backgroundImageName() const { return m_backgroundName; }
    void setImage(const QString& imageName);
    QString imageName() const { return m_imageName; }
    void setTitleColor(const QColor& color);
    // Draws the picture in this one colour (a white icon over a light background).
    void setImageTint(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_backgroundName;
    QPixmap m_background;
    platform::EdgeInsets m_caps;
    QString m_imageName;
    QPixmap m_image;
    QColor m_imageTint;
    QColor m_titleColor = Qt::white;
};

// Light grey of the check-box and link titles.
QColor lightGrey();

// A bar across the top of a modal account page, filled with app orange, showing a title (plain text).
QWidget* makeTitleBar(QWidget* parent, const QString& title, QLabel** titleLabel = nullptr);

} // namespace accountviews
