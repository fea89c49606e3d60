#pragma once

#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "FakePortal.h"

class PagedListCore;
class QAbstractButton;

namespace platform {
class NavigationController;
class Screen;
class TableView;
class Window;
} // namespace platform

// What the list screens' tests share: every server on one FakePortal, fresh settings, a shown window
// whose navigation stack has a root to push on, and ways to wait for what a test needs. A test class
// derives from it (after QObject) and calls setUp() from init() and tearDown() from cleanup().
class ListScreenFixture {
public:
    static inline const QString kAppKey = QStringLiteral("testappkey0000000000000000000000"); // a test key

    // Fresh settings, system version 7.0, the forum and group-buy servers on a new FakePortal, the test
    // app key, and a shown window whose stack's root is `root` (a plain screen titled "首页" when null).
    void setUp(platform::Screen* root = nullptr);
    // Closes the alerts, banners and HUD still shown; drops the window and the portal.
    void tearDown();

    FakePortal* portal() const { return m_portal; }
    platform::Window* window() const { return m_window; }
    platform::NavigationController* stack() const { return m_stack; }
    // A new stack whose root is `root` (a tab's own screen) takes the window's place of the first.
    void showAsRoot(platform::Screen* root);

    // Titles of the banners over the window, oldest first.
    QStringList bannerTitles() const;
    // Waits until every reply sent so far, and every one that comes within `delayMs`, has come back: a
    // request of its own, answered after that delay, has.
    bool settle(int delayMs = 0);

    // The rows "iOS 6" and "iOS 7" of a column "systemVersion"; systemVersionOfRow() sets the row's version.
    static void addSystemVersions();
    static double systemVersionOfRow();
    // The "查看更多" button under the table's rows, or null.
    static QAbstractButton* moreButton(platform::TableView* table);
    // A logged-in member: id 12, "张 三", token "tok+en".
    static void logIn();
    static QStringList idRange(int from, int to);
    // A text as the servers send their Base64 fields: Base64 of its percent-encoded UTF-8.
    static QString encoded(const QString& text);
    static QFont systemFont(int pixelSize);
    // One field of each row, in order: idsOf(list, &Item::id).
    template <typename Rows, typename Field> static QStringList idsOf(const Rows& rows, Field field) {
        QStringList ids;
        for (const auto& row : rows)
            ids << row.*field;
        return ids;
    }
    // A request's form fields in wire order, as "name=value".
    static QStringList formOf(const FakePortal::Recorded& recorded);

protected:
    FakePortal* m_portal = nullptr;
    platform::Window* m_window = nullptr;
    QPointer<platform::NavigationController> m_stack;
};

// Runs `action` and returns once `loads` loads of `list` have ended and none is under way.
void endLoads(const PagedListCore* list, const std::function<void()>& action, int loads = 1);
