/*
 * Implements bar button items, navigation items and the Screen base class that every screen
 * derives from. BarButtonItem and NavigationItem emit changed only when a setter really alters
 * something, and NavigationItem forwards the changed signal of each item it holds, so whatever
 * shows them can follow them. A Screen's appearance follows a four-state cycle; each begin and end
 * call is passed on to the visible child, parents first. A modal goes through the host Window when
 * there is one. Otherwise the presenter keeps the modal in m_presentedWithoutWindow and the modal
 * keeps the presenter in m_presentingScreen.
 */
#include "platform/screens/Screen.h"

#include "platform/screens/NavigationController.h"

#include <QPalette>

namespace platform {

// ---- BarButtonItem

BarButtonItem::BarButtonItem(const QString& title, std::function<void()> action, QObject* parent)
    : QObject(parent)
    , m_title(title)
    , m_action(std::move(action)) {}

// Built without an action, so trigger returns at once for this item.
BarButtonItem* BarButtonItem::withCustomView(QWidget* view) {
    auto* item = new BarButtonItem();
    item->setCustomView(view);
    return item;
}

// The image name is set directly, so no changed signal fires while nothing can be connected yet.
BarButtonItem* BarButtonItem::withImage(const QString& imageName, std::function<void()> action) {
    auto* item = new BarButtonItem({}, std::move(action));
    item->m_imageName = imageName;
    return item;
}

BarButtonItem::~BarButtonItem() {
    // The custom view may sit in a bar by now; it belongs to this item all the same.
    delete m_customView.data();
}

// Each setter returns early on an equal value, so setting the same value twice emits changed only
// once.
void BarButtonItem::setTitle(const QString& title) {
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT changed();
}

void BarButtonItem::setImageName(const QString& imageName) {
    if (m_imageName == imageName)
        return;
    m_imageName = imageName;
    Q_EMIT changed();
}

void BarButtonItem::setEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // A custom view mirrors the item's enabled state.
    if (m_customView)
        m_customView->setEnabled(enabled);
    Q_EMIT changed();
}

void BarButtonItem::setCustomView(QWidget* view) {
    if (m_customView == view)
        return;
    // The previous custom view is deleted even if a bar shows it. Passing null only deletes it.
    delete m_customView.data();
    m_customView = view;
    if (view) {
        // Kept hidden until a bar places it, with the item's current enabled state.
        view->hide();
        view->setEnabled(m_enabled);
    }
    Q_EMIT changed();
}

// No equality check here: every call emits changed.
void BarButtonItem::setBackgroundImage(const QString& imageName, const EdgeInsets& caps) {
    m_backgroundImageName = imageName;
    m_backgroundCaps = caps;
    Q_EMIT changed();
}

void BarButtonItem::trigger() {
    // A disabled item, or one without an action, ignores taps.
    if (!m_enabled || !m_action)
        return;
    // Copy first: the continuation may replace or delete this item.
    const auto action = m_action;
    action();
}

// ---- NavigationItem

NavigationItem::NavigationItem(QObject* parent)
    : QObject(parent) {}

// Items are children of this object, so Qt deletes them with it. The title view has no parent here
// and is freed by hand.
NavigationItem::~NavigationItem() {
    delete m_titleView.data();
}

void NavigationItem::replace(QPointer<BarButtonItem>& slot, BarButtonItem* item) {
    if (slot == item)
        return;
    if (slot) {
        // Stops the old item's changes from being forwarded through this item while it waits for
        // its deferred deletion.
        disconnect(slot, nullptr, this, nullptr);
        // Later: the old item may be the one whose continuation is running now.
        if (slot->customView())
            slot->customView()->hide();
        slot->deleteLater();
    }
    slot = item;
    if (item) {
        // Reparenting makes this object the item's owner.
        item->setParent(this);
        connect(item, &BarButtonItem::changed, this, &NavigationItem::changed);
    }
    Q_EMIT changed();
}

void NavigationItem::setLeftItem(BarButtonItem* item) {
    replace(m_left, item);
}
void NavigationItem::setRightItem(BarButtonItem* item) {
    replace(m_right, item);
}
void NavigationItem::setBackItem(BarButtonItem* item) {
    replace(m_back, item);
}

void NavigationItem::setTitleView(QWidget* view) {
    if (m_titleView == view)
        return;
    if (m_titleView) {
        m_titleView->hide();
        m_titleView->deleteLater();
    }
    m_titleView = view;
    if (view)
        view->hide();
    Q_EMIT changed();
}

void NavigationItem::setHidesBackButton(bool hides) {
    if (m_hidesBackButton == hides)
        return;
    m_hidesBackButton = hides;
    Q_EMIT changed();
}

// ---- Screen

Screen::Screen(QWidget* parent)
    : QWidget(parent)
    , m_navigationItem(new NavigationItem(this)) {
    // An opaque white fill, so screens underneath never show through.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

Screen::~Screen() {
    // Items and title views may live in a bar outside this widget: free them while the bar exists.
    delete m_navigationItem;
}

void Screen::loadViewIfNeeded() {
    if (m_viewLoaded)
        return;
    // Set before viewDidLoad, so a call made from inside the hook returns here instead of running
    // it twice.
    m_viewLoaded = true;
    viewDidLoad();
    // A container's shown child is part of its view.
    if (Screen* child = visibleChild())
        child->loadViewIfNeeded();
}

void Screen::setTitle(const QString& title) {
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged(title);
}

NavigationController* Screen::navigationController() const {
    // Starts at the parent, so a navigation stack never answers itself.
    for (Screen* s = m_parentScreen; s; s = s->m_parentScreen) {
        if (auto* nav = qobject_cast<NavigationController*>(s))
            return nav;
    }
    return nullptr;
}

Window* Screen::hostWindow() const {
    // window() is the top-level widget. This is null for a screen shown on its own rather than
    // inside a Window.
    return qobject_cast<Window*>(window());
}

void Screen::setParentScreen(Screen* child, Screen* parent) {
    if (child)
        child->m_parentScreen = parent;
}

void Screen::presentModal(Screen* screen, bool animated) {
    if (!screen || screen == this)
        return;
    if (Window* w = hostWindow()) {
        w->present(this, screen, screen->modalTransitionStyle(), animated);
        return;
    }
    // No window (a screen shown on its own): the modal covers this screen and belongs to it.
    if (m_presentedWithoutWindow) {
        qWarning("Screen::presentModal: a modal is already shown over this screen");
        return;
    }
    m_presentedWithoutWindow = screen;
    screen->m_presentingScreen = this;
    screen->setParent(this);
    screen->setGeometry(rect());
    screen->loadViewIfNeeded();
    // Hooks run only while the presenter itself appears: the presenter goes to disappearing and
    // the modal to appearing, both unanimated, and both finish after the modal is raised.
    const bool appeared = isAppearing();
    if (appeared) {
        beginAppearanceTransition(false, false);
        screen->beginAppearanceTransition(true, false);
    }
    screen->show();
    screen->raise();
    if (appeared) {
        endAppearanceTransition();
        screen->endAppearanceTransition();
    }
}

void Screen::dismissModal(bool animated) {
    if (Window* w = hostWindow()) {
        // Prunes gone modals first, so the levels below match what is actually shown.
        w->pruneModals();
        const int level = w->levelOf(this);
        if (level < 0)
            return;
        // With two modals, the root at level 0 passes 1 to dismissFrom, the level of the modal it
        // presented. A screen at level 2 has presented nothing, so it passes its own level.
        if (level < w->m_modals.size())
            w->dismissFrom(level + 1, animated);
        else if (level > 0)
            w->dismissFrom(level, animated);
        return;
    }
    Screen* presenter = this;
    Screen* modal = m_presentedWithoutWindow;
    if (!modal) {
        // Maybe this screen is (inside) such a modal.
        for (Screen* s = this; s; s = qobject_cast<Screen*>(s->parentWidget())) {
            if (s->m_presentingScreen && s->m_presentingScreen->m_presentedWithoutWindow == s) {
                modal = s;
                presenter = s->m_presentingScreen;
                break;
            }
        }
    }
    if (!modal)
        return;
    // Cleared before the hooks run, so presentedScreen is already null inside them.
    presenter->m_presentedWithoutWindow = nullptr;
    const bool appeared = modal->isAppearing();
    if (appeared) {
        modal->beginAppearanceTransition(false, false);
        presenter->beginAppearanceTransition(true, false);
    }
    modal->hide();
    if (appeared) {
        modal->endAppearanceTransition();
        presenter->endAppearanceTransition();
    }
    // Deferred, because dismissModal may be called from the modal's own code.
    modal->deleteLater();
}

Screen* Screen::presentedScreen() const {
    if (Window* w = hostWindow()) {
        const int level = w->levelOf(this);
        // A level's presented modal sits at m_modals[level]. The topmost level has presented
        // nothing.
        if (level < 0 || level >= w->m_modals.size())
            return nullptr;
        return w->m_modals.at(level).screen;
    }
    return m_presentedWithoutWindow;
}

bool Screen::isVisibleToUser() const {
    const Window* w = hostWindow();
    if (!w)
        return false;
    // Follows the topmost level's root down through visible children. A screen under a modal, or
    // in an unselected tab, is never reached.
    for (const Screen* s = w->levelRoot(w->topLevel()); s; s = s->visibleChild()) {
        if (s == this)
            return true;
    }
    return false;
}

void Screen::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing) {
        // A repeated begin in the same direction returns without forwarding or emitting.
        if (m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared)
            return;
        // Loading comes first, so viewWillAppear always sees a loaded view.
        loadViewIfNeeded();
        m_appearance = Appearance::Appearing;
        // Kept so the matching end passes the same flag to its did-hook.
        m_transitionAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::Disappearing || m_appearance == Appearance::Disappeared)
            return;
        m_appearance = Appearance::Disappearing;
        m_transitionAnimated = animated;
        viewWillDisappear(animated);
    }
    if (Screen* child = visibleChild())
        child->beginAppearanceTransition(appearing, animated);
    Q_EMIT appearanceChanged();
}

// Only a pending transition completes. Any other state returns without reaching the child.
void Screen::endAppearanceTransition() {
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_transitionAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_transitionAnimated);
    } else {
        return;
    }
    if (Screen* child = visibleChild())
        child->endAppearanceTransition();
}

} // namespace platform
