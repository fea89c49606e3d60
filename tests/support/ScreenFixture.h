#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "FakePortal.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/Window.h"

// What the screen tests share: fresh stored settings and configuration with the servers on one scripted
// portal, a shown window, and ways to wait for what a test needs. It owns the window and the portal it
// creates. A test class derives from it (after QObject) and calls setUp() from init() and tearDown()
// from cleanup(); whatever is left is taken down when the fixture goes.
class ScreenFixture {
public:
    static inline const QString kAppKey = QStringLiteral("testappkey0000000000000000000000"); // a test key

    ScreenFixture() = default;
    ScreenFixture(const ScreenFixture&) = delete;
    ScreenFixture& operator=(const ScreenFixture&) = delete;
    ~ScreenFixture();

    // The screen openers the app sets at start-up, fresh settings, system version 7.0, the forum and group-buy servers
    // on a new FakePortal and the test app key; then a shown window whose stack's root is `root` (a plain screen titled
    // "首页" when null).
    void setUp(platform::Screen* root = nullptr);
    // The same with the window made but not shown: the test shows its own root with showAsRoot() or
    // showRootScreen().
    void setUpWithoutRoot();
    // Closes the alerts, action sheets, banners and HUD still shown; drops the window and the portal and
    // resets the configuration.
    void tearDown();

    FakePortal* portal() const { return m_portal.get(); }
    platform::Window* window() const { return m_window.get(); }
    platform::NavigationController* stack() const { return m_stack; }
    // A new stack whose root is `root` becomes the window's root, and the window is shown.
    platform::NavigationController* showAsRoot(platform::Screen* root);
    // The screen itself (a tab frame, a presenter) becomes the window's root, and the window is shown.
    void showRootScreen(platform::Screen* root);
    // A plain screen with that title, to stand under the screen a test pushes.
    static platform::Screen* titledScreen(const QString& title);

    // Closes the alerts (first button), the action sheets (cancel), the banners and the HUD.
    static void closeOverlays();
    // Titles of the banners over the window, oldest first.
    QStringList bannerTitles() const;
    // Waits until every reply sent so far, and every one that comes within `delayMs`, has come back: a
    // request of its own, answered after that delay, has.
    bool settle(int delayMs = 0);

    // The rows "iOS 6" and "iOS 7" of a column "systemVersion"; systemVersionOfRow() sets the row's version.
    static void addSystemVersions();
    static double systemVersionOfRow();
    // A logged-in member: id 12, "张 三", token "tok+en".
    static void logInTestMember();
    // A request's form fields in wire order, as "name=value".
    static QStringList formOf(const FakePortal::Recorded& recorded);

protected:
    // Declared first, the portal goes last: the window's screens end their requests before the server goes.
    std::unique_ptr<FakePortal> m_portal;
    std::unique_ptr<platform::Window> m_window;
    QPointer<platform::NavigationController> m_stack;

private:
    void resetSettings();
};
