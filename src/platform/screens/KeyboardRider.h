#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>

class QPropertyAnimation;
class QWidget;

namespace platform {

// Keeps a bar of a screen on top of the on-screen keyboard while one of the bar's own inputs has the focus.
// A keyboard brought up by another input (a prompt's field, another screen's) leaves the bar where it
// rests; the bar drops as the keyboard goes, whatever took it away, and when its screen is hidden. The
// keyboard's notifications come from the default notification centre.
class KeyboardRider : public QObject {
    Q_OBJECT
public:
    // `bar` lies in `screen`; the rider lives as long as the bar.
    KeyboardRider(QWidget* bar, QWidget* screen);
    ~KeyboardRider() override;

    // An input whose focus (its own or that of a widget inside it) lifts the bar.
    void addInput(QWidget* input);
    bool inputHasFocus() const;

    // The keyboard's height while the bar rides on it, else 0.
    int lift() const { return m_lift; }
    // Back to resting at once, as a touch beside the bar or a sent text puts it.
    void drop();

    // Called whenever the lift changes, with whether the move may animate. Without it the rider places the
    // bar itself across the bottom of the screen (placeOnBottom).
    std::function<void(bool animated)> onLiftChanged;
    // How long the bar takes to follow the keyboard; 0 moves it at once.
    void setAnimationMs(int ms) { m_animationMs = ms; }

    // The bar across the whole width, its bottom edge on the keyboard's top (the screen's bottom while it
    // rests), at the bar's present height.
    QRect bottomFrame() const;
    void placeOnBottom(bool animated);
    // The bar takes `height` with its bottom edge kept; while it follows the keyboard it lands on the
    // keyboard at that height.
    void setBarHeight(int height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setLift(int lift, bool animated);
    // The focused widget when it is one of the inputs or inside one.
    QWidget* focusedInput() const;
    QPropertyAnimation* runningAnimation() const;

    QWidget* m_bar;
    QWidget* m_screen;
    QList<QPointer<QWidget>> m_inputs;
    QPointer<QPropertyAnimation> m_animation;
    int m_lift = 0;
    int m_animationMs = 0;
};

} // namespace platform
