#include "platform/screens/KeyboardRider.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QWidget>

#include "platform/services/NotificationCenter.h"

namespace platform {

KeyboardRider::KeyboardRider(QWidget* bar, QWidget* screen)
    : QObject(bar)
    , m_bar(bar)
    , m_screen(screen) {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, kKeyboardWillShow, [this](const QVariantMap& info) {
        // The keyboard came up for some input: the bar rides on it only for one of its own.
        setLift(inputHasFocus() ? qMax(0, info.value(kKeyboardHeightKey).toInt()) : 0, true);
    });
    center.addObserver(this, kKeyboardWillHide, [this](const QVariantMap&) { setLift(0, true); });
    // A screen that is left takes no keyboard along, and comes back with its bar resting.
    m_screen->installEventFilter(this);
}

KeyboardRider::~KeyboardRider() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void KeyboardRider::addInput(QWidget* input) {
    if (input != nullptr)
        m_inputs.append(input);
}

bool KeyboardRider::inputHasFocus() const {
    return focusedInput() != nullptr;
}

QWidget* KeyboardRider::focusedInput() const {
    // What has the focus as the keyboard sees it: the focus object of the focused window.
    auto* focus = qobject_cast<QWidget*>(QGuiApplication::focusObject());
    if (focus == nullptr)
        return nullptr;
    for (const QPointer<QWidget>& input : m_inputs) {
        if (input && (input == focus || input->isAncestorOf(focus)))
            return focus;
    }
    return nullptr;
}

void KeyboardRider::drop() {
    setLift(0, false);
}

bool KeyboardRider::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_screen && event->type() == QEvent::Hide) {
        // A screen that is left ends editing in its bar, as a view taken off the window gives up the keyboard;
        // Qt would keep the focus in the hidden input and hand it back, keyboard and all, on the return.
        if (QWidget* focus = focusedInput())
            focus->clearFocus();
        setLift(0, false);
    }
    return QObject::eventFilter(watched, event);
}

void KeyboardRider::setLift(int lift, bool animated) {
    m_lift = lift;
    if (onLiftChanged)
        onLiftChanged(animated);
    else
        placeOnBottom(animated);
}

QRect KeyboardRider::bottomFrame() const {
    const int height = m_bar->height();
    return QRect(0, m_screen->height() - m_lift - height, m_screen->width(), height);
}

QPropertyAnimation* KeyboardRider::runningAnimation() const {
    return m_animation && m_animation->state() == QAbstractAnimation::Running ? m_animation.data() : nullptr;
}

void KeyboardRider::placeOnBottom(bool animated) {
    const QRect target = bottomFrame();
    if (QPropertyAnimation* running = runningAnimation())
        running->stop();
    if (!animated || m_animationMs <= 0 || m_bar->geometry() == target) {
        m_bar->setGeometry(target);
        return;
    }
    if (!m_animation) {
        m_animation = new QPropertyAnimation(m_bar, "geometry", this);
        m_animation->setObjectName(QStringLiteral("keyboardRide"));
        m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    }
    m_animation->setDuration(m_animationMs);
    m_animation->setStartValue(m_bar->geometry());
    m_animation->setEndValue(target);
    m_animation->start();
}

void KeyboardRider::setBarHeight(int height) {
    QRect frame = m_bar->geometry();
    if (QPropertyAnimation* running = runningAnimation()) {
        // Following the keyboard: land where it puts the bar, at the new height.
        frame = running->endValue().toRect();
        running->stop();
    }
    frame.setTop(frame.bottom() + 1 - height);
    m_bar->setGeometry(frame);
}

} // namespace platform
