// The tab frame: items, bar height and titles, selection and its hooks, the hidden bar, drawing, ownership.

#include "UiHelpers.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Screen.h"
#include "platform/screens/TabBarController.h"
#include "platform/screens/Window.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace platform;

namespace {

// Writes every hook it gets into a shared log as "<name>:<hook>".
class RecordingScreen : public Screen {
public:
    // The log pointer is not owned; every test passes the fixture's m_log, which cleanup clears
    // between tests.
    RecordingScreen(const QString& name, QStringList* log)
        : m_name(name)
        , m_log(log) {}

    // Each hook logs only its name and ignores the animated flag, so the expected logs test the
    // order of hooks, not how they were animated.
    void viewDidLoad() override { record(QStringLiteral("load")); }
    void viewWillAppear(bool) override { record(QStringLiteral("willAppear")); }
    void viewDidAppear(bool) override { record(QStringLiteral("didAppear")); }
    void viewWillDisappear(bool) override { record(QStringLiteral("willDisappear")); }
    void viewDidDisappear(bool) override { record(QStringLiteral("didDisappear")); }

private:
    // Entries read like "A:willAppear", which lets one log compare hooks from several screens in
    // the order they fired.
    void record(const QString& hook) { m_log->append(m_name + QLatin1Char(':') + hook); }

    QString m_name;
    QStringList* m_log;
};

// The returned screen has no parent; the caller hands it to a stack or a frame.
Screen* screenWithItem(const QString& imageName, const QString& title) {
    auto* screen = new Screen;
    screen->tabBarItem() = TabBarItem{imageName, title};
    return screen;
}

// Grey, white and black never match, because either colour below saturation 60 returns false
// first; this keeps white tab fills and edge lines out of hue searches.
bool sameHue(const QColor& a, const QColor& b, int tolerance = 12) {
    if (a.hsvSaturation() < 60 || b.hsvSaturation() < 60)
        return false;
    // Hue is an angle, so the gap is taken both ways round the circle: hues 355 and 5 give d =
    // 350, min(350, 10) = 10, which is within the default 12.
    const int d = std::abs(a.hsvHue() - b.hsvHue());
    return std::min(d, 360 - d) <= tolerance;
}

// Unlike sameHue this checks each channel, so it can tell a tinted or textured fill from the exact
// colour.
bool sameRgb(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The rows of a tab's image where some pixel has the given hue, as [first, last]; {-1, -1} when none.
QPair<int, int> rowsWithHue(const QImage& image, const QRect& area, const QColor& colour) {
    // Rows only: first is the topmost matching row and last the bottommost; rows between them need
    // not match.
    int first = -1;
    int last = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (sameHue(image.pixelColor(x, y), colour)) {
                if (first < 0)
                    first = y;
                last = y;
                // One hit is enough for a row, so the rest of that row is skipped.
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

// Exercises TabBarController end to end: each test builds a frame, usually through makeFrame so it
// sits in a shown Window, then drives it by taps or setters and checks selection, lifecycle hooks,
// geometry or grabbed pixels.
class TestTabBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void itemsComeFromStackRootsAndPlainScreens();
    void barHeightAndTitles_data();
    void barHeightAndTitles();
    void firstListSelectsTheFirstTab();
    void tappingATabSelectsItAndRunsHooks();
    void aStackMakesItsRootWhenItsTabIsFirstSelected();
    void selectingTheSelectedTabDoesNothing();
    void tapHandlerReplacesSelection();
    void pushedScreenHidesTheBar();
    void switchingToAStackThatHidesTheBar();
    void lookColoursLandInTheDrawing_data();
    void lookColoursLandInTheDrawing();
    void replacingTheListKeepsTheSelectionAndDropsScreens();
    void deletingTheControllerDeletesItsScreens();
    void aTabScreenDeletedFromOutsideLeavesTheBar();

private:
    // The frame gets its list before it is shown, so the first tab is already selected when the
    // window appears; the window is kept in m_window and cleanup deletes it.
    TabBarController* makeFrame(int barHeight, const QList<Screen*>& screens) {
        auto* frame = new TabBarController(barHeight);
        frame->setViewControllers(screens);
        m_window = new Window;
        m_window->setRootScreen(frame);
        m_window->makeKeyAndVisible();
        return frame;
    }

    // A QPointer, so it is null once a test deletes the window itself, and the delete in cleanup
    // then does nothing.
    QPointer<Window> m_window;
    QStringList m_log;
};

void TestTabBar::cleanup() {
    delete m_window.data();
    m_log.clear();
    // Runs pending deleteLater deletions now, so screens dropped by one test are gone before the
    // next begins.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestTabBar::itemsComeFromStackRootsAndPlainScreens() {
    auto* home = screenWithItem(QStringLiteral("tabbar_home_g"), QStringLiteral("首页"));
    auto* homeStack = new NavigationController(home);
    // The stack's own item is not what the bar shows while its root has one.
    homeStack->tabBarItem() = TabBarItem{QStringLiteral("stack_image"), QStringLiteral("stack")};
    auto* forumStack = new NavigationController(screenWithItem(QStringLiteral("tabbar_bbs_g"), QStringLiteral("论坛")));
    auto* plain = screenWithItem(QStringLiteral("tabbar_more_g"), QStringLiteral("<b>更多</b>"));
    // Two stacks and a plain screen; the bar takes the first two items from their roots and the
    // third from the screen itself.
    TabBarController* frame = makeFrame(50, {homeStack, forumStack, plain});

    // A screen pushed on a stack does not change its tab.
    auto* pushed = screenWithItem(QStringLiteral("other"), QStringLiteral("other"));
    homeStack->push(pushed, false);

    const QList<QPair<QString, QString>> expected{{QStringLiteral("tabbar_home_g"), QStringLiteral("首页")},
                                                  {QStringLiteral("tabbar_bbs_g"), QStringLiteral("论坛")},
                                                  {QStringLiteral("tabbar_more_g"), QStringLiteral("<b>更多</b>")}};
    // The frame lists the stacks, not their roots, even though the items come from the roots.
    QCOMPARE(frame->viewControllers(), (QList<Screen*>{homeStack, forumStack, plain}));
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(frame->itemAt(i).imageName, expected.at(i).first);
        QCOMPARE(frame->itemAt(i).title, expected.at(i).second);
        QAbstractButton* button = frame->tabButton(i);
        QVERIFY(button);
        QCOMPARE(button->objectName(), QStringLiteral("tabButton%1").arg(i));
        QCOMPARE(button->text(), expected.at(i).second);
        // The button is reachable by name from the window, which is how the UI helpers find it.
        QCOMPARE(uitest::findByName(m_window, button->objectName()), button);
    }
    // Index 3 is one past the end of the list: no button and an empty item, as for -1 below.
    QCOMPARE(frame->tabButton(3), nullptr);
    QCOMPARE(frame->itemAt(3).title, QString());
    QCOMPARE(frame->itemAt(-1).title, QString());
    QCOMPARE(home->parentScreen(), homeStack);
    QCOMPARE(homeStack->parentScreen(), frame);
    QCOMPARE(plain->parentScreen(), frame);

    // A stack whose root has no item shows the stack's own.
    auto* bare = new NavigationController(new Screen);
    bare->tabBarItem() = TabBarItem{QStringLiteral("tabbar_my_g"), QStringLiteral("我的")};
    // The earlier three are passed again, so they stay; only the fourth tab is new.
    frame->setViewControllers({homeStack, forumStack, plain, bare});
    QCOMPARE(frame->itemAt(3).title, QStringLiteral("我的"));
    QCOMPARE(frame->tabButton(3)->text(), QStringLiteral("我的"));
}

void TestTabBar::barHeightAndTitles_data() {
    QTest::addColumn<int>("barHeight");
    QTest::addColumn<bool>("titles");

    // Bars of 50 and 70 show titles, and 30 is too low for them; each row gives the height and
    // whether titles are expected.
    QTest::newRow("phone, 50") << 50 << true;
    QTest::newRow("tablet, 70") << 70 << true;
    QTest::newRow("low bar, 30") << 30 << false;
}

// Draws four identical tabs on white, then locates the icon and the title in the grab of the first
// tab by their hues.
void TestTabBar::barHeightAndTitles() {
    QFETCH(int, barHeight);
    QFETCH(bool, titles);

    const QColor iconColour(200, 0, 200);
    const QColor titleColour(0, 0, 255);
    QList<Screen*> tabs;
    // Every tab uses the same image and title, so any tab could be measured; the first is chosen
    // because tab 1 is selected below.
    for (int i = 0; i < 4; ++i)
        tabs << new NavigationController(screenWithItem(QStringLiteral("tst_red"), QStringLiteral("Home")));
    TabBarController* frame = makeFrame(barHeight, tabs);
    // Both entries of each pair are set alike, so which one the drawing uses does not matter here;
    // white has no saturation and is ignored by sameHue.
    frame->look().tabColors[0] = frame->look().tabColors[1] = Qt::white;
    frame->look().iconColors[0] = frame->look().iconColors[1] = iconColour;
    frame->look().titleColor = titleColour;
    // Selecting tab 1 leaves tab 0 unselected, so it is drawn in the plain icon colour rather than
    // a selected one.
    frame->setSelectedIndex(1);
    frame->applyLook();

    QCOMPARE(frame->tabBarHeight(), barHeight);
    QCOMPARE(frame->showsTitles(), titles);
    QWidget* bar = frame->tabBar();
    QCOMPARE(bar->objectName(), QStringLiteral("tabBar"));
    QVERIFY(bar->isVisible());
    // The bar runs along the bottom, full width, at exactly the requested height.
    QCOMPARE(bar->geometry(), QRect(0, frame->height() - barHeight, frame->width(), barHeight));
    QCOMPARE(frame->width(), Window::kWidth);
    // The content sits above the bar.
    QCOMPARE(tabs.at(1)->geometry(), QRect(0, 0, frame->width(), frame->height() - barHeight));
    // Four tabs share the width.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(frame->tabButton(i)->geometry(), QRect(i * 80, 0, 80, barHeight));

    // The unselected first tab: its icon in the icon colour, its title (if any) in the title colour below.
    const QImage image = bar->grab().toImage();
    // Button geometry is in bar coordinates, which match the grabbed image of the bar.
    const QRect tab = frame->tabButton(0)->geometry();
    const QPair<int, int> icon = rowsWithHue(image, tab, iconColour);
    QVERIFY(icon.first >= 0);
    // Counts rows inclusively: rows 10 to 29 give 29 - 10 + 1 = 20, within the allowed 15 to 30.
    const int iconHeight = icon.second - icon.first + 1;
    QVERIFY2(iconHeight >= 15 && iconHeight <= 30, qPrintable(QString::number(iconHeight)));
    const QPair<int, int> title = rowsWithHue(image, tab, titleColour);
    // Integer midpoint of the icon rows; rows 10 and 29 give 19.
    const int iconCentre = (icon.first + icon.second) / 2;
    if (titles) {
        // The title (blue, hue 240) must start below the icon's last row and end inside the bar;
        // the icon hue 300 is 60 away, so neither is mistaken for the other.
        QVERIFY(title.first > icon.second);
        QVERIFY(title.second < barHeight);
        // The icon sits in the upper part, clearly above the middle.
        QVERIFY2(iconCentre < barHeight / 2 - 3, qPrintable(QString::number(iconCentre)));
    } else {
        QCOMPARE(title.first, -1);
        // With no title the icon is centred: for the 30-pixel bar the centre must be row 14, 15 or
        // 16.
        QVERIFY(std::abs(iconCentre - barHeight / 2) <= 1);
    }
}

// The frame has no window here, so the test deletes it.
void TestTabBar::firstListSelectsTheFirstTab() {
    auto* frame = new TabBarController(50);
    // Before any list is set there is no selection at all.
    QCOMPARE(frame->selectedIndex(), -1);
    QCOMPARE(frame->selectedViewController(), nullptr);
    QSignalSpy spy(frame, &TabBarController::selectedIndexChanged);
    auto* a = new Screen;
    auto* b = new Screen;
    frame->setViewControllers({a, b});
    QCOMPARE(frame->selectedIndex(), 0);
    QCOMPARE(frame->selectedViewController(), a);
    QCOMPARE(frame->visibleChild(), a);
    // Setting the first list emits selectedIndexChanged exactly once, carrying 0.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().first().toInt(), 0);
    QVERIFY(frame->tabButton(0)->isChecked());
    QVERIFY(!frame->tabButton(1)->isChecked());
    // Not shown yet: nothing is loaded until the frame is.
    QVERIFY(!a->isViewLoaded());
    // Loading the frame loads only the selected child; b stays unloaded until its tab is chosen.
    frame->loadViewIfNeeded();
    QVERIFY(a->isViewLoaded());
    QVERIFY(!b->isViewLoaded());
    delete frame;
}

// A stack made with a root factory shows its stand-in item in the bar and makes its root once, when its
// tab is first selected; the root then loads and appears as a root given at once would.
void TestTabBar::aStackMakesItsRootWhenItsTabIsFirstSelected() {
    // made counts factory calls, and root tracks the screen it built without owning it.
    int made = 0;
    QPointer<Screen> root;
    // The stack gets the item directly plus a factory; the lambda captures by reference, so made
    // and root must outlive the stack, which cleanup's window delete ensures.
    auto* lazy = new NavigationController(TabBarItem{QStringLiteral("tabbar_my_g"), QStringLiteral("我的")}, [&] {
        ++made;
        root = new RecordingScreen(QStringLiteral("B"), &m_log);
        root->setTitle(QStringLiteral("我的"));
        root->tabBarItem() = TabBarItem{QStringLiteral("tabbar_my_g"), QStringLiteral("我的")};
        return root.data();
    });
    TabBarController* frame =
        makeFrame(50, {new NavigationController(new RecordingScreen(QStringLiteral("A"), &m_log)), lazy});
    QCOMPARE(frame->itemAt(1).title, QStringLiteral("我的"));
    QCOMPARE(frame->itemAt(1).imageName, QStringLiteral("tabbar_my_g"));
    QCOMPARE(frame->tabButton(1)->text(), QStringLiteral("我的"));
    // Showing the frame and its bar does not call the factory.
    QCOMPARE(made, 0);
    QVERIFY(!lazy->isRootBuilt());
    m_log.clear();

    // The first tap on the lazy tab builds the root, which then gets the same load and appear
    // hooks as any screen switched in.
    uitest::tap(frame->tabButton(1));
    QCOMPARE(made, 1);
    QVERIFY(lazy->isRootBuilt());
    QCOMPARE(lazy->viewControllers(), QList<Screen*>{root.data()});
    // Same order as a switch between built screens: old willDisappear, new load and willAppear,
    // old didDisappear, new didAppear.
    QCOMPARE(m_log, QStringList({"A:willDisappear", "B:load", "B:willAppear", "A:didDisappear", "B:didAppear"}));
    QCOMPARE(uitest::topScreen(), root.data());
    QCOMPARE(lazy->navigationBar()->titleLabel()->text(), QStringLiteral("我的"));

    // Switching away and back reuses the built root; made stays at 1.
    uitest::tap(frame->tabButton(0));
    uitest::tap(frame->tabButton(1));
    QCOMPARE(made, 1);
    QCOMPARE(uitest::topScreen(), root.data());
}

// Checks a tab switch between two stacks, including that hooks go to the top screen of a stack.
void TestTabBar::tappingATabSelectsItAndRunsHooks() {
    auto* a = new RecordingScreen(QStringLiteral("A"), &m_log);
    auto* b = new RecordingScreen(QStringLiteral("B"), &m_log);
    auto* stackB = new NavigationController(b);
    // The second stack shows a pushed screen: the hooks go to it, not to the root.
    auto* b2 = new RecordingScreen(QStringLiteral("B2"), &m_log);
    // b2 is pushed without animation before the frame exists, so it is already on top when the tab
    // is first shown.
    stackB->push(b2, false);
    TabBarController* frame = makeFrame(50, {new NavigationController(a), stackB});
    // Only the first tab is shown, so only A is loaded and appears.
    QCOMPARE(m_log, QStringList({"A:load", "A:willAppear", "A:didAppear"}));
    m_log.clear();
    QSignalSpy spy(frame, &TabBarController::selectedIndexChanged);

    uitest::tap(frame->tabButton(1));
    QCOMPARE(frame->selectedIndex(), 1);
    QCOMPARE(frame->selectedViewController(), stackB);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().first().toInt(), 1);
    QCOMPARE(m_log, QStringList({"A:willDisappear", "B2:load", "B2:willAppear", "A:didDisappear", "B2:didAppear"}));
    // The stack's root is under b2 and never shown, so it is never loaded.
    QVERIFY(!b->isViewLoaded());
    QVERIFY(stackB->isVisible());
    QVERIFY(!a->isVisible());
    QVERIFY(frame->tabButton(1)->isChecked());
    QVERIFY(!frame->tabButton(0)->isChecked());
    QCOMPARE(uitest::topScreen(), b2);

    m_log.clear();
    uitest::tap(frame->tabButton(0));
    QCOMPARE(frame->selectedIndex(), 0);
    // A is already loaded, so coming back has no load entry.
    QCOMPARE(m_log, QStringList({"B2:willDisappear", "A:willAppear", "B2:didDisappear", "A:didAppear"}));
    QVERIFY(a->isVisible());
    QVERIFY(!stackB->isVisible());
}

// Re-selecting the current tab, by setter or tap, and every out-of-range index must leave
// selection, signal and hooks untouched.
void TestTabBar::selectingTheSelectedTabDoesNothing() {
    auto* a = new RecordingScreen(QStringLiteral("A"), &m_log);
    TabBarController* frame = makeFrame(50, {a, new Screen});
    m_log.clear();
    QSignalSpy spy(frame, &TabBarController::selectedIndexChanged);
    // Index 0 is already selected here, so this call and the tap are both no-ops.
    frame->setSelectedIndex(0);
    uitest::tap(frame->tabButton(0));
    // Out of range: ignored.
    frame->setSelectedIndex(2);
    frame->setSelectedIndex(-1);
    // tapTab takes an index like a tap; 7 is past the two tabs.
    frame->tapTab(7);
    QCOMPARE(frame->selectedIndex(), 0);
    QCOMPARE(spy.size(), 0);
    QCOMPARE(m_log, QStringList());
    QVERIFY(frame->tabButton(0)->isChecked());
}

// With a tap handler set, taps go to it instead of changing the selection.
void TestTabBar::tapHandlerReplacesSelection() {
    TabBarController* frame = makeFrame(50, {new Screen, new Screen, new Screen});
    QList<int> taps;
    // The handler receives the tapped index; the taps list records them in order.
    frame->setTapHandler([&](int index) { taps << index; });
    QSignalSpy spy(frame, &TabBarController::selectedIndexChanged);
    uitest::tap(frame->tabButton(2));
    uitest::tap(frame->tabButton(0));
    QCOMPARE(taps, QList<int>({2, 0}));
    QCOMPARE(frame->selectedIndex(), 0);
    // No signal: the handler replaced selection rather than running beside it.
    QCOMPARE(spy.size(), 0);
    // A click never checks a button on its own.
    QVERIFY(!frame->tabButton(2)->isChecked());

    // The handler can select through the controller.
    frame->setTapHandler([frame](int index) { frame->setSelectedIndex(index); });
    uitest::tap(frame->tabButton(2));
    QCOMPARE(frame->selectedIndex(), 2);
    QVERIFY(frame->tabButton(2)->isChecked());

    // An empty handler restores the normal behaviour, so the tap below selects tab 1.
    frame->setTapHandler({});
    uitest::tap(frame->tabButton(1));
    QCOMPARE(frame->selectedIndex(), 1);
}

// A screen pushed with hidesBottomBarWhenPushed hides the bar while it is on top; the stack then
// gets the full height, and popping it restores both.
void TestTabBar::pushedScreenHidesTheBar() {
    auto* root = new Screen;
    auto* stack = new NavigationController(root);
    TabBarController* frame = makeFrame(50, {stack, new NavigationController(new Screen)});
    // full is the frame's whole height; with the bar shown the selected stack gets full - 50.
    const int full = frame->height();
    QCOMPARE(stack->height(), full - 50);

    // A pushed screen that does not ask keeps the bar.
    stack->push(new Screen, true);
    QVERIFY(!frame->isTabBarHidden());
    QVERIFY(frame->tabBar()->isVisible());

    auto* detail = new Screen;
    detail->setHidesBottomBarWhenPushed(true);
    // Pushing the screen that asks hides the bar at once, even though the push is animated.
    stack->push(detail, true);
    QVERIFY(frame->isTabBarHidden());
    QVERIFY(!frame->tabBar()->isVisible());
    QCOMPARE(stack->height(), full);
    // The pushed screen's height settles after the animation, hence the retrying check; it fills
    // the stack below the navigation bar.
    QTRY_COMPARE(detail->height(), full - stack->navigationBar()->height());

    // Popping back to the screen that did not ask shows the bar and shrinks the stack again.
    stack->pop(true);
    QVERIFY(!frame->isTabBarHidden());
    QVERIFY(frame->tabBar()->isVisible());
    QCOMPARE(stack->height(), full - 50);
}

// Only the selected stack decides whether the bar is hidden, and the decision follows the
// selection as it changes.
void TestTabBar::switchingToAStackThatHidesTheBar() {
    auto* first = new NavigationController(new Screen);
    auto* second = new NavigationController(new Screen);
    TabBarController* frame = makeFrame(50, {first, second});
    const int full = frame->height();

    // A stack out of sight hides nothing while it is not selected.
    auto* detail = new Screen;
    detail->setHidesBottomBarWhenPushed(true);
    // The push lands on an unselected stack, so the bar stays.
    second->push(detail, false);
    QVERIFY(!frame->isTabBarHidden());
    QVERIFY(frame->tabBar()->isVisible());

    // Selecting the stack whose top asks hides the bar and gives that stack full height.
    frame->setSelectedIndex(1);
    QVERIFY(frame->isTabBarHidden());
    QVERIFY(!frame->tabBar()->isVisible());
    QCOMPARE(second->height(), full);

    // Back on the first stack, whose top does not ask, the bar returns.
    frame->setSelectedIndex(0);
    QVERIFY(frame->tabBar()->isVisible());
    QCOMPARE(first->height(), full - 50);
    // The stack left behind no longer drives the bar.
    second->pop(false);
    auto* another = new Screen;
    another->setHidesBottomBarWhenPushed(true);
    // A fresh hiding push on the unselected stack must not hide the bar.
    second->push(another, false);
    QVERIFY(frame->tabBar()->isVisible());
    QVERIFY(!frame->isTabBarHidden());

    // Back on the second tab, popping to its root shows the bar again.
    frame->setSelectedIndex(1);
    QVERIFY(!frame->tabBar()->isVisible());
    // With only the root left, which did not ask, the bar shows and the stack shrinks to full -
    // 50.
    second->popToRoot(false);
    QVERIFY(frame->tabBar()->isVisible());
    QCOMPARE(second->height(), full - 50);
}

// Each row gives a background image name, a selected-tab pattern name, the hue expected in
// unselected tabs and a stroke colour.
void TestTabBar::lookColoursLandInTheDrawing_data() {
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QColor>("unselectedHue");
    QTest::addColumn<QColor>("stroke");

    // Without a background image the tabs fill with the tab colours (blue here).
    QTest::newRow("tab colours") << QString() << QString() << QColor(30, 60, 220) << QColor(0, 0, 0, 0);
    // A missing background image falls back to the tab colours.
    QTest::newRow("missing background") << "no_such_image" << QString() << QColor(30, 60, 220) << QColor(0, 0, 0, 0);
    // The background image (green) stretches behind the tabs; the selected tab keeps its colour under the
    // pattern.
    QTest::newRow("background and pattern") << "tst_green"
                                            << "tst_green" << QColor(0, 200, 0) << QColor(0, 0, 0, 0);
    // Same as the first row but with an opaque black stroke, to test the stroke path.
    QTest::newRow("visible stroke") << QString() << QString() << QColor(30, 60, 220) << QColor(0, 0, 0, 255);
}

// Five tabs with tab 2 selected; pixels sampled from the grab show where each look colour ended
// up.
void TestTabBar::lookColoursLandInTheDrawing() {
    QFETCH(QString, background);
    QFETCH(QString, pattern);
    QFETCH(QColor, unselectedHue);
    QFETCH(QColor, stroke);

    // All sample colours are saturated and far apart in hue, so sameHue can tell them apart.
    const QColor orange(255, 114, 0);
    const QColor edge(255, 0, 0);
    const QColor icon(200, 0, 200);
    const QColor selectedIcon(0, 180, 180);
    QList<Screen*> tabs;
    for (int i = 0; i < 5; ++i)
        tabs << new NavigationController(screenWithItem(QStringLiteral("tst_red"), QStringLiteral("tab")));
    TabBarController* frame = makeFrame(50, tabs);
    TabBarController::Look& look = frame->look();
    look.backgroundImageName = background;
    look.selectedTabPatternImageName = pattern;
    look.edgeColor = edge;
    look.tabColors[0] = look.tabColors[1] = QColor(30, 60, 220);
    look.selectedTabColors[0] = look.selectedTabColors[1] = orange;
    look.strokeColor = stroke;
    look.iconColors[0] = look.iconColors[1] = icon;
    look.selectedIconColors[0] = look.selectedIconColors[1] = selectedIcon;
    // Tab 2 is selected; tab 3 serves as the unselected sample and tab 4 as a second edge sample.
    frame->setSelectedIndex(2);
    frame->applyLook();

    const QImage image = frame->tabBar()->grab().toImage();
    const QRect selected = frame->tabButton(2)->geometry();
    const QRect unselected = frame->tabButton(3)->geometry();
    // Beside the icon and the title, inside the tab.
    const QColor selectedFill = image.pixelColor(selected.left() + 4, selected.center().y());
    const QColor unselectedFill = image.pixelColor(unselected.left() + 4, unselected.center().y());
    QVERIFY2(sameHue(selectedFill, orange), qPrintable(selectedFill.name()));
    QVERIFY2(sameHue(unselectedFill, unselectedHue), qPrintable(unselectedFill.name()));
    // The pattern shows as a texture over the colour, not as a replacement for it.
    QCOMPARE(sameRgb(selectedFill, orange), pattern.isEmpty());

    // Icons are their shapes tinted: the icon colours, the selected icon colours on the selected tab.
    const QColor selectedIconPixel = image.pixelColor(selected.center().x(), 17);
    const QColor iconPixel = image.pixelColor(unselected.center().x(), 17);
    QVERIFY2(sameHue(selectedIconPixel, selectedIcon), qPrintable(selectedIconPixel.name()));
    QVERIFY2(sameHue(iconPixel, icon), qPrintable(iconPixel.name()));

    // Edge lines between the tabs.
    QVERIFY(sameRgb(image.pixelColor(unselected.left(), unselected.center().y()), edge));
    // The edge at tab 4's left side is checked near the top of the bar as well as at the middle.
    QVERIFY(sameRgb(image.pixelColor(frame->tabButton(4)->x(), 5), edge));

    // The stroke round the selected tab shows only when it is not transparent.
    const QColor top = image.pixelColor(selected.left() + 4, 0);
    // Row 0 at left + 4 is on the selected tab's top border: the fill when the stroke is
    // transparent, the stroke colour when it is opaque.
    if (stroke.alpha() == 0)
        QVERIFY2(sameHue(top, orange), qPrintable(top.name()));
    else
        QVERIFY2(sameRgb(top, stroke), qPrintable(top.name()));

    // A gradient runs from the first colour at the top to the second at the bottom.
    look.selectedTabColors[1] = QColor(0, 0, 255);
    look.selectedTabPatternImageName.clear();
    look.strokeColor = QColor(0, 0, 0, 0);
    frame->applyLook();
    const QImage gradient = frame->tabBar()->grab().toImage();
    // Pattern and stroke are cleared so the sample shows only the gradient; row 1 is near the top.
    QVERIFY(sameHue(gradient.pixelColor(selected.left() + 4, 1), orange));
    // The last row of the tab should be near blue; tolerance 20 because the gradient there may not
    // have fully reached its end colour.
    QVERIFY(sameHue(gradient.pixelColor(selected.left() + 4, selected.height() - 1), QColor(0, 0, 255), 20));
}

// Checks how setViewControllers keeps the selection by screen, not by index, and deletes screens
// it no longer holds.
void TestTabBar::replacingTheListKeepsTheSelectionAndDropsScreens() {
    auto* a = new RecordingScreen(QStringLiteral("A"), &m_log);
    auto* b = new RecordingScreen(QStringLiteral("B"), &m_log);
    QPointer<Screen> c = new RecordingScreen(QStringLiteral("C"), &m_log);
    TabBarController* frame = makeFrame(50, {a, b, c});
    frame->setSelectedIndex(1);
    m_log.clear();
    QSignalSpy spy(frame, &TabBarController::selectedIndexChanged);

    // The selected screen moves to another index and stays selected; the one left out goes.
    frame->setViewControllers({b, a});
    QCOMPARE(frame->selectedIndex(), 0);
    QCOMPARE(frame->selectedViewController(), b);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(m_log, QStringList());
    // Only two buttons remain under the bar right after the call.
    QCOMPARE(frame->tabBar()->findChildren<QAbstractButton*>().size(), 2);
    QVERIFY(frame->tabButton(0)->isChecked());
    // The dropped screen is deleted later, so the check retries until it is gone.
    QTRY_VERIFY(c.isNull());

    // The selected screen left out: the first one is shown, with its hooks.
    QPointer<Screen> bPtr = b;
    auto* d = new RecordingScreen(QStringLiteral("D"), &m_log);
    // b is not in the new list, so the selection falls to index 0 and d goes through the usual
    // switch hooks while b is deleted.
    frame->setViewControllers({d, a});
    QCOMPARE(frame->selectedViewController(), d);
    QCOMPARE(m_log, QStringList({"B:willDisappear", "D:load", "D:willAppear", "B:didDisappear", "D:didAppear"}));
    QTRY_VERIFY(bPtr.isNull());

    // An empty list leaves nothing selected.
    frame->setViewControllers({});
    // With an empty list the index returns to -1 and no child is visible.
    QCOMPARE(frame->selectedIndex(), -1);
    QCOMPARE(frame->visibleChild(), nullptr);
    QCOMPARE(frame->tabButton(0), nullptr);
}

// Deleting the frame takes its children with it, including a stack's root and the bar widget.
void TestTabBar::deletingTheControllerDeletesItsScreens() {
    auto* frame = new TabBarController(50);
    auto* root = new Screen;
    // root is listed separately so its deletion, through the stack that owns it, is checked too.
    QList<QPointer<Screen>> screens{new NavigationController(root), new Screen, root};
    frame->setViewControllers({screens.at(0), screens.at(1)});
    QPointer<QWidget> bar = frame->tabBar();
    // Deleted directly; this frame was never put in a window.
    delete frame;
    for (const auto& screen : screens)
        QVERIFY(screen.isNull());
    QVERIFY(bar.isNull());

    // Also as a window's root.
    auto* shown = new Screen;
    QPointer<Screen> shownPtr = shown;
    // Here the window owns the frame, and the frame owns the screen.
    TabBarController* rooted = makeFrame(50, {shown});
    QCOMPARE(shown->parentScreen(), rooted);
    // Deleting the window directly also nulls m_window, so cleanup's delete then does nothing.
    delete m_window.data();
    QVERIFY(shownPtr.isNull());
}

// A tab screen deleted by other code is taken out of the list, its button goes, and the selection
// adjusts.
void TestTabBar::aTabScreenDeletedFromOutsideLeavesTheBar() {
    auto* a = new Screen;
    auto* b = new RecordingScreen(QStringLiteral("B"), &m_log);
    auto* c = new Screen;
    TabBarController* frame = makeFrame(50, {a, b, c});
    frame->setSelectedIndex(2);
    // c was at index 2; removing a shifts it to 1, and it stays selected.
    delete a;
    // The removal may run after the delete returns, so the check retries.
    QTRY_COMPARE(frame->selectedIndex(), 1);
    QCOMPARE(frame->viewControllers(), (QList<Screen*>{b, c}));
    QCOMPARE(frame->selectedViewController(), c);
    QCOMPARE(frame->tabButton(2), nullptr);
    QVERIFY(frame->tabButton(1)->isChecked());

    m_log.clear();
    // Deleting the selected screen moves the selection to b, which loads and appears for the first
    // time.
    delete c;
    QTRY_COMPARE(frame->selectedViewController(), b);
    QVERIFY(b->isVisible());
    // c is a plain Screen, so the log shows only B's hooks.
    QCOMPARE(m_log, QStringList({"B:load", "B:willAppear", "B:didAppear"}));
}

// Creates the application and runs every private slot of TestTabBar, with cleanup after each.
QTEST_MAIN(TestTabBar)
#include "tst_tabbar.moc"
