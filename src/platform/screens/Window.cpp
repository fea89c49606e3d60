/*
 * Keeps a phone-sized window whose screens live in one child layer under a painted status strip:
 * the root screen is level 0 and the modal stack gives levels 1 and up. Each modal is held by a
 * QPointer, so a screen deleted elsewhere is pruned from the stack. Presenting and dismissing
 * change the stack at once and hand the motion to runTransition, whose done callback hides the
 * covered or leaving screen and ends the appearance hooks begun beforehand. Every change first
 * calls finishTransition, so only one animation runs at a time. The key window and the overlay
 * sequence are process-wide statics shared by every Window.
 */
#include "platform/screens/Window.h"

#include "platform/screens/Screen.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QShowEvent>
#include <QVariantAnimation>

namespace platform {

namespace {

// A function-local static gives one slot for the whole process; the QPointer turns null when that
// window is destroyed, so keyWindow never hands back a deleted window.
QPointer<Window>& keyWindowSlot() {
    static QPointer<Window> key;
    return key;
}

// Dynamic property set by markAsOverlay; a widget that never got it reads as an invalid QVariant,
// whose toBool is false, so it counts as no overlay.
const char* const kOverlayProperty = "platform_overlay";

} // namespace

Window::Window(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("window"));
    setFixedSize(kWidth, kHeight);
    // paintEvent fills every pixel, so Qt can skip erasing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Screens live in one layer under the status area; overlays are later children and stay above it.
    m_layer = new QWidget(this);
    m_layer->setObjectName(QStringLiteral("screenLayer"));
    // With the fixed 320x568 size this puts the layer at y 20, 320 wide and 548 high.
    m_layer->setGeometry(contentRect());
}

Window::~Window() = default;

Screen* Window::rootScreen() const {
    return m_root;
}

Window* Window::keyWindow() {
    return keyWindowSlot().data();
}

QWidget* Window::overlayHost() {
    if (Window* key = keyWindow())
        return key;
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops) {
        const Qt::WindowType type = w->windowType();
        // Only plain windows and widgets qualify, so popups, tool windows and dialogs are passed
        // over, as is an overlay that cover() made a window of its own.
        if (w->isVisible() && (type == Qt::Window || type == Qt::Widget) && !isOverlay(w))
            return w;
    }
    return nullptr;
}

QWidget* Window::overlayHostFor(QWidget* over) {
    return over ? over->window() : overlayHost();
}

void Window::cover(QWidget* overlay, QWidget* host) {
    if (host) {
        overlay->setParent(host);
        overlay->setGeometry(host->rect());
    } else {
        overlay->setParent(nullptr);
        overlay->resize(kWidth, kHeight);
    }
}

quint64 Window::nextOverlaySequence() {
    static quint64 sequence = 0;
    // Pre-increment, so the first number is 1 and numbers only rise; visibleOverlays sorts by
    // them.
    return ++sequence;
}

void Window::markAsOverlay(QWidget* widget) {
    widget->setProperty(kOverlayProperty, true);
}

bool Window::isOverlay(const QWidget* widget) {
    return widget->property(kOverlayProperty).toBool();
}

void Window::makeKeyAndVisible() {
    // Set before show(), so anything that runs while the window is shown already finds it as key
    // window and overlay host.
    keyWindowSlot() = this;
    show();
    activateWindow();
}

QRect Window::contentRect() const {
    return QRect(0, kStatusBarHeight, width(), height() - kStatusBarHeight);
}

void Window::setRootScreen(Screen* screen) {
    if (screen == m_root)
        return;
    // Ends the running animation first, so its done callback acts on the stack it was started for.
    finishTransition();
    Screen* old = m_root;
    // The root is in sight only when the window has appeared and no modal covers it; only then
    // does it get appearance hooks.
    const bool rootShown = m_appeared && m_modals.isEmpty();
    m_root = screen;
    if (screen) {
        screen->setParent(m_layer);
        screen->setGeometry(m_layer->rect());
        screen->loadViewIfNeeded();
    }
    if (rootShown) {
        if (old)
            old->beginAppearanceTransition(false, false);
        if (screen)
            screen->beginAppearanceTransition(true, false);
    }
    if (screen) {
        // Under a modal the new root stays hidden; dismissFrom shows it when the last modal goes.
        screen->setVisible(m_modals.isEmpty());
        // Sent to the bottom of the layer so any modal screens stay above it.
        screen->lower();
    }
    if (old)
        old->hide();
    if (rootShown) {
        if (old)
            old->endAppearanceTransition();
        if (screen)
            screen->endAppearanceTransition();
    }
    // Deleted later, after its end hook above has returned.
    if (old)
        old->deleteLater();
}

void Window::presentModal(Screen* screen, Transition transition, bool animated) {
    present(levelRoot(topLevel()), screen, transition, animated);
}

void Window::dismissModal(bool animated) {
    pruneModals();
    if (!m_modals.isEmpty())
        dismissFrom(m_modals.size(), animated);
}

Screen* Window::topModal() const {
    for (auto it = m_modals.crbegin(); it != m_modals.crend(); ++it) {
        if (it->screen)
            return it->screen;
    }
    return nullptr;
}

QList<Screen*> Window::modalStack() const {
    QList<Screen*> list;
    for (const Modal& m : m_modals) {
        if (m.screen)
            list << m.screen;
    }
    return list;
}

void Window::simulateMemoryWarning() {
    const auto screens = findChildren<Screen*>();
    for (Screen* s : screens)
        s->didReceiveMemoryWarning();
}

void Window::present(Screen* presenter, Screen* screen, Transition transition, bool animated) {
    // Ignores null and any screen already at a level of this window; levelOf also catches a widget
    // inside such a screen.
    if (!screen || levelOf(screen) >= 0)
        return;
    finishTransition();
    pruneModals();
    // The screen in sight before the push; null only when there is neither root nor live modal.
    Screen* covered = levelRoot(topLevel());
    m_modals.append(Modal{screen, transition});
    screen->m_presentingScreen = presenter ? presenter : covered;
    screen->setParent(m_layer);
    screen->setGeometry(m_layer->rect());
    screen->loadViewIfNeeded();
    if (m_appeared) {
        if (covered)
            covered->beginAppearanceTransition(false, animated);
        screen->beginAppearanceTransition(true, animated);
    }
    // CoverVertical starts one layer height down: with h 548 the screen starts at y 548 and slides
    // to 0.
    const int h = m_layer->height();
    QGraphicsOpacityEffect* fade = nullptr;
    if (animated && transition == Transition::CrossDissolve) {
        fade = new QGraphicsOpacityEffect(screen);
        fade->setOpacity(0.0);
        screen->setGraphicsEffect(fade);
    }
    if (animated && transition == Transition::CoverVertical)
        screen->move(0, h);
    screen->show();
    screen->raise();
    const QPointer<Screen> coveredPtr = covered;
    const QPointer<Screen> shown = screen;
    // Captured now so done ends exactly the hooks begun above, whatever m_appeared is by then.
    const bool appeared = m_appeared;
    runTransition(
        animated,
        [shown, transition, h](qreal p) {
            if (!shown)
                return;
            // p runs from 0 to 1 on an eased curve; at p 0.5 and h 548 the screen sits at y 274.
            if (transition == Transition::CoverVertical)
                shown->move(0, qRound(h * (1.0 - p)));
            else if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(shown->graphicsEffect()))
                effect->setOpacity(p);
        },
        [shown, coveredPtr, appeared]() {
            if (shown) {
                // Restores the resting position and drops the fade, which also covers an animation
                // cut short by finishTransition.
                shown->move(0, 0);
                shown->setGraphicsEffect(nullptr);
            }
            // The covered level is out of sight until the modal goes away.
            if (coveredPtr)
                coveredPtr->hide();
            if (appeared) {
                if (coveredPtr)
                    coveredPtr->endAppearanceTransition();
                if (shown)
                    shown->endAppearanceTransition();
            }
        });
}

void Window::dismissFrom(int level, bool animated) {
    pruneModals();
    if (level < 1 || level > m_modals.size())
        return;
    finishTransition();
    // With three modals and level 2, modals 2 and 3 are removed and modal 1 becomes the top again.
    const QList<Modal> removed = m_modals.mid(level - 1);
    m_modals.resize(level - 1);
    const Modal top = removed.last();
    // The screen that comes back into sight: the root for level 1, else the modal just below.
    Screen* revealed = levelRoot(level - 1);
    // Modals between the revealed level and the top one are out of sight already: they just go.
    for (int i = 0; i + 1 < removed.size(); ++i) {
        if (Screen* s = removed.at(i).screen) {
            s->hide();
            s->deleteLater();
        }
    }
    if (m_appeared) {
        top.screen->beginAppearanceTransition(false, animated);
        if (revealed)
            revealed->beginAppearanceTransition(true, animated);
    }
    if (revealed) {
        // Resized to the layer before it is shown again.
        revealed->setGeometry(m_layer->rect());
        revealed->show();
        // Keeps the leaving screen above the revealed one while it slides down or fades out.
        top.screen->raise();
    }
    if (animated && top.transition == Transition::CrossDissolve) {
        auto* fade = new QGraphicsOpacityEffect(top.screen);
        fade->setOpacity(1.0);
        top.screen->setGraphicsEffect(fade);
    }
    const QPointer<Screen> leaving = top.screen;
    const QPointer<Screen> revealedPtr = revealed;
    const bool appeared = m_appeared;
    const Transition transition = top.transition;
    const int h = m_layer->height();
    runTransition(
        animated,
        [leaving, transition, h](qreal p) {
            if (!leaving)
                return;
            // The reverse of present: y grows from 0 to h and the opacity falls from 1 to 0.
            if (transition == Transition::CoverVertical)
                leaving->move(0, qRound(h * p));
            else if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(leaving->graphicsEffect()))
                effect->setOpacity(1.0 - p);
        },
        [leaving, revealedPtr, appeared]() {
            if (leaving)
                leaving->hide();
            if (appeared) {
                if (leaving)
                    leaving->endAppearanceTransition();
                if (revealedPtr)
                    revealedPtr->endAppearanceTransition();
            }
            // Deleted only after its end hook has run.
            if (leaving)
                leaving->deleteLater();
        });
}

int Window::levelOf(const Screen* screen) const {
    // Walks up the parents, so a widget inside a screen maps to that screen's level; each ancestor
    // is tried against the root and then the modals.
    for (const QWidget* w = screen; w; w = w->parentWidget()) {
        if (w == m_root)
            return 0;
        for (int i = 0; i < m_modals.size(); ++i) {
            if (m_modals.at(i).screen == w)
                return i + 1;
        }
    }
    return -1;
}

Screen* Window::levelRoot(int level) const {
    if (level <= 0)
        return m_root;
    // A level beyond the stack gives null, as does a modal whose screen is gone.
    return level <= m_modals.size() ? m_modals.at(level - 1).screen.data() : nullptr;
}

int Window::topLevel() const {
    int level = int(m_modals.size());
    // Skips top entries whose screen was deleted, so the level returned names a live screen or the
    // root.
    while (level > 0 && !m_modals.at(level - 1).screen)
        --level;
    return level;
}

void Window::pruneModals() {
    m_modals.removeIf([](const Modal& m) { return m.screen.isNull(); });
}

void Window::finishTransition() {
    // A new change lands on the end state of the running one.
    if (m_transition)
        m_transition->setCurrentTime(m_transition->duration());
}

void Window::runTransition(bool animated, std::function<void(qreal)> step, std::function<void()> done) {
    if (!animated) {
        // Unanimated changes finish inside the caller, before it returns.
        done();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(kAnimationMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // Connected with this as context, so the callbacks are dropped if the window is destroyed
    // first.
    connect(animation, &QVariantAnimation::valueChanged, this,
            [step = std::move(step)](const QVariant& value) { step(value.toReal()); });
    connect(animation, &QVariantAnimation::finished, this, std::move(done));
    m_transition = animation;
    // The animation deletes itself when it stops, which clears m_transition.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void Window::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, not from show() or hide(); m_appeared keeps
    // the hooks from being sent twice.
    if (event->spontaneous() || m_appeared)
        return;
    m_appeared = true;
    if (Screen* top = levelRoot(topLevel())) {
        top->beginAppearanceTransition(true, false);
        top->endAppearanceTransition();
    }
}

void Window::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_appeared)
        return;
    // The running transition ends its own hooks before the top screen gets its disappear pair.
    finishTransition();
    m_appeared = false;
    if (Screen* top = levelRoot(topLevel())) {
        top->beginAppearanceTransition(false, false);
        top->endAppearanceTransition();
    }
}

void Window::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(QRect(0, 0, width(), kStatusBarHeight), Qt::black);
    // Reports only the first paint made while visible; later paints change nothing.
    if (!m_firstFramePainted && isVisible()) {
        m_firstFramePainted = true;
        // Queued: the children paint and the frame is flushed before anyone hears of it.
        QMetaObject::invokeMethod(this, &Window::firstFramePainted, Qt::QueuedConnection);
    }
}

void Window::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_layer->setGeometry(contentRect());
    // Every level, hidden ones included, follows the layer so a revealed screen already has the
    // right size.
    for (int level = 0; level <= m_modals.size(); ++level) {
        if (Screen* s = levelRoot(level))
            s->setGeometry(m_layer->rect());
    }
}

} // namespace platform
