#pragma once

#include "platform/views/ElidedLabel.h"
#include "platform/views/Images.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QMargins>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace platform {

class BarButtonItem;
class Screen;

// Look given to every bar created after it is set (the app sets it once at start-up).
struct NavigationBarAppearance {
    QColor tintColor;
    QColor barTintColor;
    // Stretchable background of plain bar items (not of back buttons).
    QString buttonBackgroundImageName;
    EdgeInsets buttonBackgroundCapInsets;
};

// A button of the navigation bar: text or image in the bar's tint colour over an optional stretched
// background image; a back button without a background image gets a chevron.
class BarButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit BarButton(QWidget* parent = nullptr);

    QString imageName() const { return m_imageName; }
    void setImageName(const QString& imageName);
    void setBackground(const QString& imageName, const EdgeInsets& caps);
    QString backgroundImageName() const { return m_backgroundName; }
    EdgeInsets backgroundCapInsets() const { return m_backgroundCaps; }
    // True when the background image was found and is drawn.
    bool hasBackgroundImage() const;
    // The pictures as last painted, each decoded on the first paint that shows it at the size and pixel
    // ratio it is shown at; null before that.
    QPixmap paintedImage() const { return m_image; }
    QPixmap paintedBackground() const { return m_background; }
    void setBackStyle(bool back);
    bool isBackStyle() const { return m_backStyle; }
    void setTintColor(const QColor& color);
    QColor tintColor() const { return m_tint; }

    // Sized by the current text or picture, so a new text gets room of its own.
    QSize sizeHint() const override;
    // How narrow the bar may make it when room is short.
    QSize minimumSizeHint() const override;
    // The text as drawn: whole when the button is wide enough, else cut with "…" (a back button too
    // narrow for any of it shows none).
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMargins contentMargins() const;

    // The picture's size in points, read from its file when first asked (empty: none).
    QSize imageSize() const;

    QString m_imageName;
    QPixmap m_image;
    QSize m_imageShownSize; // what m_image was made for
    QString m_backgroundName;
    EdgeInsets m_backgroundCaps;
    QPixmap m_background;
    bool m_backStyle = false;
    QColor m_tint;
};

// The bar on top of a navigation stack: the top screen's title (or title view) centred, its left item or
// a back button to the previous screen, and its right item.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;
    // A title too long for its room is shown in smaller type down to this size before it ends in "…".
    static constexpr int kSmallestTitleSize = 13;

    explicit NavigationBar(QWidget* parent = nullptr);
    ~NavigationBar() override;

    static NavigationBarAppearance& appearance();
    // When set, every bar is filled with this colour and nothing else is drawn behind the items.
    static void setFillOverride(std::optional<QColor> color);
    static std::optional<QColor> fillOverride();

    // As set (invalid when never set).
    QColor barTintColor() const { return m_barTint; }
    void setBarTintColor(const QColor& color);
    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor& color);
    // The bar's background image made of one colour; drawn instead of the bar tint.
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& color);
    // The colour the bar is filled with now.
    QColor effectiveFill() const;
    // The colour items are drawn with now.
    QColor effectiveTintColor() const;

    // Shows `top`'s items; `previous` (the screen below it) gives the back button.
    void setScreens(Screen* top, Screen* previous);
    QString titleText() const { return m_title; }

    // Holds the whole title; it shows it shrunk, then cut with "…", when it does not fit.
    ElidedLabel* titleLabel() const { return m_titleLabel; }
    BarButton* backButton() const { return m_backButton; }
    BarButton* leftButton() const { return m_leftButton; }
    BarButton* rightButton() const { return m_rightButton; }

Q_SIGNALS:
    void backTapped();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void relayout();
    void applyItem(BarButton* button, BarButtonItem* item, QPointer<QWidget>& shownCustom);
    void showCustom(QPointer<QWidget>& slot, QWidget* view);
    void applyTint();

    QColor m_barTint;
    QColor m_tint;
    QColor m_background;
    QString m_itemBackgroundName;
    EdgeInsets m_itemBackgroundCaps;

    QPointer<Screen> m_top;
    QPointer<Screen> m_previous;
    QList<QMetaObject::Connection> m_connections;
    QPointer<BarButtonItem> m_leftItem;
    QPointer<BarButtonItem> m_rightItem;
    QString m_title;

    ElidedLabel* m_titleLabel = nullptr;
    BarButton* m_backButton = nullptr;
    BarButton* m_leftButton = nullptr;
    BarButton* m_rightButton = nullptr;
    QPointer<QWidget> m_leftCustom;
    QPointer<QWidget> m_rightCustom;
    QPointer<QWidget> m_titleView;
    // The size the title view's owner gave it (invalid: its size hint), and whether the bar itself is
    // placing it, so the bar's own resizes are not taken for the owner's.
    QSize m_titleViewSize;
    bool m_placing = false;
};

} // namespace platform
