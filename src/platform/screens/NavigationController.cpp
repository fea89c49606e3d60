/*
 * Keeps a stack of screens, held as QPointers, under a NavigationBar and a content widget that
 * parents every pushed screen. Each change and most queries first build a pending root through the
 * factory, and changes also drop screens already destroyed, so indices line up with live screens.
 * push and popTo change the stack and the bar at once, then hand the old and new top to
 * transition, which either finishes at once or slides them with one QVariantAnimation. A new
 * change first jumps any running slide to its end, so the earlier done step runs before the stack
 * moves again.
 */
#include "platform/screens/NavigationController.h"

#include "platform/screens/NavigationBar.h"

#include <QVariantAnimation>

namespace platform {

NavigationController::NavigationController(Screen* root, QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("navigationController"));
    m_bar = new NavigationBar(this);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("navigationContent"));
    connect(m_bar, &NavigationBar::backTapped, this, [this] { pop(true); });
    // A null root leaves the stack empty until something is pushed.
    if (root)
        push(root, false);
}

NavigationController::NavigationController(const TabBarItem& rootItem, RootFactory makeRoot, QWidget* parent)
    : NavigationController(nullptr, parent) {
    tabBarItem() = rootItem;
    m_makeRoot = std::move(makeRoot);
}

void NavigationController::buildRoot() const {
    if (!m_makeRoot)
        return;
    // buildRoot is called from the const getters, so the cast is what lets a query build the root.
    auto* self = const_cast<NavigationController*>(this);
    // Taken first: the push below asks for the screens again.
    const RootFactory make = std::exchange(self->m_makeRoot, {});
    // A factory that returns null leaves the stack empty, and it is not asked again because it was
    // already cleared.
    if (Screen* root = make())
        self->push(root, false);
}

NavigationController::~NavigationController() {
    // The screens go with the content widget; drop the animation that refers to them first.
    if (m_transition)
        m_transition->stop();
    delete m_transition.data();
}

// Called before every change reads positions, so m_stack holds only live screens when indices are
// taken.
void NavigationController::prune() {
    buildRoot();
    m_stack.removeIf([](const QPointer<Screen>& s) { return s.isNull(); });
}

// Const, so null entries are skipped rather than removed.
QList<Screen*> NavigationController::viewControllers() const {
    buildRoot();
    QList<Screen*> list;
    for (const auto& s : m_stack) {
        if (s)
            list << s;
    }
    return list;
}

Screen* NavigationController::topViewController() const {
    buildRoot();
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

Screen* NavigationController::rootViewController() const {
    buildRoot();
    for (const auto& s : m_stack) {
        if (s)
            return s;
    }
    return nullptr;
}

// With a height of 600 and the bar shown this is (0, 44, width, 556); with a height of 30 the
// height clamps to 0.
QRect NavigationController::contentRect() const {
    const int top = m_barHidden ? 0 : NavigationBar::kHeight;
    return QRect(0, top, width(), std::max(0, height() - top));
}

void NavigationController::setNavigationBarHidden(bool hidden) {
    if (m_barHidden == hidden)
        return;
    m_barHidden = hidden;
    m_bar->setVisible(!hidden);
    m_content->setGeometry(contentRect());
    // Only the top screen is resized here; the others get the size on the next resize or when
    // transition shows them.
    if (Screen* top = topViewController())
        top->setGeometry(m_content->rect());
}

void NavigationController::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    m_bar->setGeometry(0, 0, width(), NavigationBar::kHeight);
    m_content->setGeometry(contentRect());
    // Only the screens there are: a size is no reason to build the root.
    for (const auto& s : std::as_const(m_stack)) {
        if (s)
            s->setGeometry(m_content->rect());
    }
}

void NavigationController::push(Screen* screen, bool animated) {
    prune();
    // Duplicates are refused, so a screen is in the stack at most once, which popTo's indexOf
    // relies on.
    if (!screen || screen == this || m_stack.contains(screen)) {
        qWarning("NavigationController::push: null screen or already in the stack");
        return;
    }
    // The running slide is ended first, so `from` is read from a settled stack.
    finishTransition();
    Screen* from = topViewController();
    m_stack.append(screen);
    setParentScreen(screen, this);
    screen->setParent(m_content);
    screen->setGeometry(m_content->rect());
    // Until the stack itself loads, its screens wait for it.
    if (isViewLoaded())
        screen->loadViewIfNeeded();
    updateBar();
    updateBottomBar();
    // Animated only when there is a screen to slide from; the first push shows at once.
    transition(from, screen, true, animated && from, {});
}

Screen* NavigationController::pop(bool animated) {
    prune();
    // Fewer than two live screens means nothing lies above the root; otherwise popped holds just
    // the top screen.
    if (m_stack.size() < 2)
        return nullptr;
    const QList<Screen*> popped = popTo(m_stack.at(m_stack.size() - 2), animated);
    return popped.isEmpty() ? nullptr : popped.first();
}

QList<Screen*> NavigationController::popToRoot(bool animated) {
    prune();
    if (m_stack.isEmpty())
        return {};
    return popTo(m_stack.first(), animated);
}

// With [A, B, C, D], popTo(B) gives index 1, popped [C, D] and stack [A, B]; D slides out over B,
// C is hidden at once, and both are deleted later.
QList<Screen*> NavigationController::popTo(Screen* screen, bool animated) {
    prune();
    const qsizetype index = m_stack.indexOf(screen);
    // A screen not in the stack, or already on top, pops nothing.
    if (index < 0 || index == m_stack.size() - 1)
        return {};
    finishTransition();
    QList<Screen*> popped;
    for (qsizetype i = index + 1; i < m_stack.size(); ++i)
        popped << m_stack.at(i);
    m_stack.resize(index + 1);
    updateBar();
    updateBottomBar();
    transition(popped.last(), screen, false, animated, popped);
    return popped;
}

void NavigationController::transition(Screen* from, Screen* to, bool forward, bool animated, QList<Screen*> leaving) {
    // Appearance hooks run only while this controller itself is appearing.
    const bool onScreen = isAppearing();
    if (onScreen) {
        if (from)
            from->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
    }
    // Screens popped from under the top were out of sight already.
    for (Screen* s : leaving) {
        if (s != from)
            s->hide();
    }
    const int w = m_content->width();
    to->setGeometry(m_content->rect());
    to->show();
    // Forward, the new screen lies on top; backward, the leaving screen stays on top and slides
    // off to reveal the one below.
    if (forward)
        to->raise();
    else if (from)
        from->raise();

    // Guarded pointers let the steps and done cope with a screen destroyed mid-slide.
    const QPointer<Screen> fromPtr = from;
    const QPointer<Screen> toPtr = to;
    QList<QPointer<Screen>> leavingPtrs(leaving.cbegin(), leaving.cend());
    // done puts both screens back at x 0, hides the old one, closes the appearance hooks and
    // deletes the popped screens, the old top among them when popping.
    auto done = [fromPtr, toPtr, leavingPtrs, onScreen] {
        if (toPtr)
            toPtr->move(0, 0);
        if (fromPtr) {
            fromPtr->move(0, 0);
            fromPtr->hide();
        }
        if (onScreen) {
            if (fromPtr)
                fromPtr->endAppearanceTransition();
            if (toPtr)
                toPtr->endAppearanceTransition();
        }
        for (const auto& s : leavingPtrs) {
            if (s)
                s->deleteLater();
        }
    };
    if (!animated || !from) {
        done();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(Window::kAnimationMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // With w 320 going forward at p 0.5, the new screen sits at x 160 and the old at x -53.
    connect(animation, &QVariantAnimation::valueChanged, this, [fromPtr, toPtr, forward, w](const QVariant& v) {
        const qreal p = v.toReal();
        // Forward: the new screen slides in from the right over the old one, which drifts left.
        if (forward) {
            if (toPtr)
                toPtr->move(qRound(w * (1.0 - p)), 0);
            if (fromPtr)
                fromPtr->move(qRound(-w / 3.0 * p), 0);
        } else {
            if (fromPtr)
                fromPtr->move(qRound(w * p), 0);
            if (toPtr)
                toPtr->move(qRound(-w / 3.0 * (1.0 - p)), 0);
        }
    });
    connect(animation, &QVariantAnimation::finished, this, done);
    m_transition = animation;
    // The animation deletes itself when stopped, and the guarded m_transition becomes null.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void NavigationController::finishTransition() {
    // Jumping to the end runs the last frame and the done step now.
    if (m_transition)
        m_transition->setCurrentTime(m_transition->duration());
}

void NavigationController::updateBar() {
    prune();
    Screen* top = topViewController();
    Screen* previous = m_stack.size() >= 2 ? m_stack.at(m_stack.size() - 2).data() : nullptr;
    m_bar->setScreens(top, previous);
}

void NavigationController::updateBottomBar() {
    // The root at index 0 is not asked; any screen above it that wants the tab bar hidden hides
    // it.
    bool hidden = false;
    for (qsizetype i = 1; i < m_stack.size(); ++i) {
        if (m_stack.at(i) && m_stack.at(i)->hidesBottomBarWhenPushed())
            hidden = true;
    }
    // The signal goes out only on a change.
    if (hidden == m_bottomBarHidden)
        return;
    m_bottomBarHidden = hidden;
    Q_EMIT bottomBarHiddenChanged(hidden);
}

} // namespace platform
