#pragma once

#include "platform/screens/Screen.h"

#include <QList>
#include <QPointer>
#include <functional>

class QVariantAnimation;

namespace platform {

class NavigationBar;

// A stack of screens under a navigation bar. The stack owns its screens: popped ones are deleted later.
// The stack and the bar change at once; appear and disappear hooks finish when the slide does.
class NavigationController : public Screen {
    Q_OBJECT
public:
    using RootFactory = std::function<Screen*()>;

    explicit NavigationController(Screen* root = nullptr, QWidget* parent = nullptr);
    // A stack whose root is made when it is first needed: when the stack loads its view (it is about to
    // show) or when anyone asks for or changes its screens. Until then `rootItem` stands for the root in
    // a tab bar, so a tab frame can show every tab without building the screens behind them.
    NavigationController(const TabBarItem& rootItem, RootFactory makeRoot, QWidget* parent = nullptr);
    ~NavigationController() override;

    // False only while a stack made with a root factory has not needed its root yet.
    bool isRootBuilt() const { return !m_makeRoot; }

    void push(Screen* screen, bool animated = true);
    // Each returns what it popped (deleted later), or null / empty when there is nothing above the root.
    Screen* pop(bool animated = true);
    QList<Screen*> popToRoot(bool animated = true);
    QList<Screen*> popTo(Screen* screen, bool animated = true);

    QList<Screen*> viewControllers() const;
    Screen* topViewController() const;
    Screen* rootViewController() const;

    NavigationBar* navigationBar() const { return m_bar; }
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden);

    // Whether the tab bar under this stack is hidden: some screen above the root asked for it.
    bool isBottomBarHidden() const { return m_bottomBarHidden; }

    Screen* visibleChild() const override { return topViewController(); }

Q_SIGNALS:
    void bottomBarHiddenChanged(bool hidden);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Makes the root now if it is still to be made. Const: asking for the screens is what needs it.
    void buildRoot() const;
    // Shows `to` in place of `from`; `forward` slides from the right, else back to the left.
    void transition(Screen* from, Screen* to, bool forward, bool animated, QList<Screen*> leaving);
    void updateBar();
    void updateBottomBar();
    void prune();
    void finishTransition();
    QRect contentRect() const;

    RootFactory m_makeRoot;
    NavigationBar* m_bar = nullptr;
    QWidget* m_content = nullptr;
    QList<QPointer<Screen>> m_stack;
    QPointer<QVariantAnimation> m_transition;
    bool m_barHidden = false;
    bool m_bottomBarHidden = false;
};

} // namespace platform
