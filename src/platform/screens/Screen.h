#pragma once

#include "platform/screens/Window.h"
#include "platform/views/Images.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace platform {

class NavigationController;

// A button of a navigation bar: a title or an image, or a custom widget instead; runs its continuation
// when tapped while enabled. As a back item it gives the next screen's back button its title and its
// stretchable background image.
class BarButtonItem : public QObject {
    Q_OBJECT
public:
    explicit BarButtonItem(const QString& title = {}, std::function<void()> action = {}, QObject* parent = nullptr);
    // Takes ownership of the custom widget; it is shown in the bar instead of a button.
    static BarButtonItem* withCustomView(QWidget* view);
    static BarButtonItem* withImage(const QString& imageName, std::function<void()> action = {});
    ~BarButtonItem() override;

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString imageName() const { return m_imageName; }
    void setImageName(const QString& imageName);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    QWidget* customView() const { return m_customView; }
    void setCustomView(QWidget* view);

    // Background drawn stretched with its caps (used for back buttons and, through the bar appearance,
    // for plain items).
    QString backgroundImageName() const { return m_backgroundImageName; }
    EdgeInsets backgroundCapInsets() const { return m_backgroundCaps; }
    void setBackgroundImage(const QString& imageName, const EdgeInsets& caps);

    // What a tap does: runs the continuation when enabled.
    void trigger();

Q_SIGNALS:
    void changed();

private:
    QString m_title;
    QString m_imageName;
    bool m_enabled = true;
    std::function<void()> m_action;
    QPointer<QWidget> m_customView;
    QString m_backgroundImageName;
    EdgeInsets m_backgroundCaps;
};

// What a screen shows in the navigation bar while it is on top: left and right items, a title view in
// place of the title, and the back item its successor's back button copies. Items are owned here; a
// replaced item is deleted later, so it may replace itself from its own continuation.
class NavigationItem : public QObject {
    Q_OBJECT
public:
    explicit NavigationItem(QObject* parent = nullptr);
    ~NavigationItem() override;

    BarButtonItem* leftItem() const { return m_left; }
    void setLeftItem(BarButtonItem* item);
    BarButtonItem* rightItem() const { return m_right; }
    void setRightItem(BarButtonItem* item);
    BarButtonItem* backItem() const { return m_back; }
    void setBackItem(BarButtonItem* item);

    // Takes ownership; replaces the title label while this screen is on top.
    QWidget* titleView() const { return m_titleView; }
    void setTitleView(QWidget* view);

    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides);

Q_SIGNALS:
    void changed();

private:
    void replace(QPointer<BarButtonItem>& slot, BarButtonItem* item);

    QPointer<BarButtonItem> m_left;
    QPointer<BarButtonItem> m_right;
    QPointer<BarButtonItem> m_back;
    QPointer<QWidget> m_titleView;
    bool m_hidesBackButton = false;
};

// What a screen shows in a tab bar.
struct TabBarItem {
    QString imageName;
    QString title;
};

// Base of every screen. The hooks run in the platform's order: viewDidLoad once before the screen is first
// shown, then will/did appear and disappear around every push, pop, modal presentation and dismissal.
class Screen : public QWidget {
    Q_OBJECT
public:
    explicit Screen(QWidget* parent = nullptr);
    ~Screen() override;

    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated); }
    virtual void didReceiveMemoryWarning() {}

    void loadViewIfNeeded();
    bool isViewLoaded() const { return m_viewLoaded; }

    QString title() const { return m_title; }
    void setTitle(const QString& title);

    NavigationItem& navigationItem() { return *m_navigationItem; }
    const NavigationItem& navigationItem() const { return *m_navigationItem; }
    TabBarItem& tabBarItem() { return m_tabBarItem; }
    const TabBarItem& tabBarItem() const { return m_tabBarItem; }

    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBarWhenPushed; }
    void setHidesBottomBarWhenPushed(bool hides) { m_hidesBottomBarWhenPushed = hides; }

    // The nearest navigation stack this screen is in, or null.
    NavigationController* navigationController() const;
    // The container screen holding this one (a navigation stack, a tab frame), or null.
    Screen* parentScreen() const { return m_parentScreen; }
    // The window showing this screen, or null.
    Window* hostWindow() const;

    // How this screen enters when it is presented modally.
    Window::Transition modalTransitionStyle() const { return m_modalTransition; }
    void setModalTransitionStyle(Window::Transition transition) { m_modalTransition = transition; }

    // Presents `screen` modally over this screen's window (the window takes ownership).
    void presentModal(Screen* screen, bool animated = true);
    // Dismisses the modal this screen's level presented; without one, the modal this screen is in.
    void dismissModal(bool animated = true);
    // The screen that presented the modal this screen is (or null when not presented).
    Screen* presentingScreen() const { return m_presentingScreen; }
    // The modal presented over this screen's level, or null.
    Screen* presentedScreen() const;

    // In a window, on top of its stacks and not covered by a modal.
    bool isVisibleToUser() const;

    // Containers answer the child they show (a stack's top, a tab frame's selected tab); others null.
    virtual Screen* visibleChild() const { return nullptr; }

    // Appearance bookkeeping, called by the window and by containers. A begin runs the will-hook (and loads
    // the view), the matching end runs the did-hook; both are forwarded to the visible child. Repeated
    // calls in the same direction do nothing.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // Appearing or appeared.
    bool isAppearing() const { return m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared; }
    // What the overlays it asks for (spinner, banners) go by: a screen in a window while it appears, one
    // outside a window (shown on its own) whenever asked.
    bool isOnScreen() const { return !hostWindow() || isAppearing(); }

Q_SIGNALS:
    void titleChanged(const QString& title);
    // The screen begins to appear or to disappear (see isAppearing).
    void appearanceChanged();

protected:
    // Containers call this for the screens they hold.
    static void setParentScreen(Screen* child, Screen* parent);

private:
    friend class Window;
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    bool m_viewLoaded = false;
    QString m_title;
    NavigationItem* m_navigationItem = nullptr;
    TabBarItem m_tabBarItem;
    bool m_hidesBottomBarWhenPushed = false;
    QPointer<Screen> m_parentScreen;
    QPointer<Screen> m_presentingScreen;
    QPointer<Screen> m_presentedWithoutWindow; // a modal shown over a screen that has no window
    Window::Transition m_modalTransition = Window::Transition::CoverVertical;
    Appearance m_appearance = Appearance::Disappeared;
    bool m_transitionAnimated = false;
};

} // namespace platform
