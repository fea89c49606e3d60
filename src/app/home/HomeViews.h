#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QString>
#include <QWidget>

// Small views of the home tab: picture buttons and the slideshow's title line.
namespace homeviews {

// A custom button that shows one picture of the app's resources in its bounds, or nothing at all (a
// transparent tap area over a slide). Its tag says which channel or slide it stands for. The picture is
// decoded when first painted, at the size it is shown: a button under a covering screen decodes nothing.
class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PictureButton(int tag, const QString& imageName = {}, QWidget* parent = nullptr);

    int tag() const { return m_tag; }
    QString imageName() const { return m_imageName; }
    bool hasPicture() const { return !picture().isNull(); }
    // The picture at the button's present size, decoded now if it was not yet.
    QPixmap picture() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_tag;
    QString m_imageName;
    mutable QPixmap m_picture;
};

// One line of white text, centred and cut at the tail with "…", with a black shadow one point down
// and right. The text is drawn as it is: server text never becomes markup.
class ShadowedTitle : public QWidget {
    Q_OBJECT
public:
    explicit ShadowedTitle(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    // What fits in the width now.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace homeviews
