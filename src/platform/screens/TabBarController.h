#pragma once

#include "platform/screens/Screen.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <functional>

class QAbstractButton;

namespace platform {

class NavigationController;
class TabBar;

// The tab frame: a row of tabs at the bottom, each showing one screen (usually a navigation stack).
// Each tab's image name and title come from the tab's screen, or from its root when it is a stack.
// The bar hides while the selected stack shows a pushed screen that asks for it.
class TabBarController : public Screen {
    Q_OBJECT
public:
    // The bar's colours and images; every field has a plain default.
    struct Look {
        QString backgroundImageName;         // tiled/stretched behind the tabs
        QString selectedTabPatternImageName; // tiled over the selected tab's fill
        QColor edgeColor = Qt::white;
        QColor tabColors[2] = {Qt::white, Qt::white}; // top and bottom of a tab's fill
        QColor selectedTabColors[2] = {Qt::gray, Qt::gray};
        QColor strokeColor = QColor(0, 0, 0, 0);
        QColor iconColors[2] = {Qt::gray, Qt::gray};
        QColor selectedIconColors[2] = {Qt::white, Qt::white};
        QColor titleColor = Qt::gray;
        QColor selectedTitleColor = Qt::white;
        bool iconGlossHidden = true;
    };

    // Titles show only when the bar is at least this high.
    static constexpr int kMinHeightForTitles = 40;

    explicit TabBarController(int barHeight, QWidget* parent = nullptr);
    ~TabBarController() override;

    void setViewControllers(const QList<Screen*>& screens);
    QList<Screen*> viewControllers() const;

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    Screen* selectedViewController() const;

    int tabBarHeight() const { return m_barHeight; }
    bool showsTitles() const { return m_barHeight >= kMinHeightForTitles; }
    bool isTabBarHidden() const;

    Look& look() { return m_look; }
    const Look& look() const { return m_look; }
    // Call after changing look() so the bar repaints.
    void applyLook();

    // What a tap on a tab does. Without a handler the tapped tab becomes the selected one.
    void setTapHandler(std::function<void(int index)> handler) { m_tapHandler = std::move(handler); }
    // A tap on the tab at `index`, as a finger would.
    void tapTab(int index);

    // The tab's title and image name as the bar shows them.
    TabBarItem itemAt(int index) const;

    QWidget* tabBar() const;
    QAbstractButton* tabButton(int index) const;

    Screen* visibleChild() const override { return selectedViewController(); }

Q_SIGNALS:
    void selectedIndexChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void rebuildTabs();
    void watchBottomBar();
    // Shows the selected screen in the content area and hides `previous`.
    void showSelected(Screen* previous);
    void updateButtons();
    void pruneDestroyed();

    int m_barHeight;
    QList<QPointer<Screen>> m_screens;
    int m_selected = -1;
    Look m_look;
    std::function<void(int)> m_tapHandler;
    TabBar* m_bar = nullptr;
    QWidget* m_content = nullptr;
    QMetaObject::Connection m_bottomBarConnection;
};

} // namespace platform
