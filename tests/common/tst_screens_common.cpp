/*
 * Tests the shared failure displays, the navigation push convention, and how the progress HUD is
 * tied to screens and portal requests, all inside a live window. The window holds a navigation
 * stack. init builds a fresh window for each test, with a titled root screen inside a navigation
 * controller and the system version at 7.0. cleanup deletes that window and resets the HUD, whose
 * state is static and would otherwise carry into the next test. Request tests point the config's
 * forum base URL at a FakePortal. Its held or never-answered replies let a test delete, push, pop
 * or abort while a request is in flight, and then release and settle the server.
 */
#include <QtTest>

#include "FakePortal.h"
#include "UiHelpers.h"
#include "common/AppColors.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "core/Config.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Screen.h"
#include "platform/screens/Window.h"
#include "platform/services/Device.h"
#include "platform/views/PullToRefresh.h"
#include "platform/views/TableView.h"

using platform::NotificationBanner;

namespace {
// Data source with zero rows and no cells, so a table view can be given a data source and host a
// pull-to-refresh control without building any cell.
class NoRows : public platform::TableViewDataSource {
public:
    int numberOfRows(platform::TableView*, int) override { return 0; }
    platform::TableViewCell* cellForRow(platform::TableView*, const platform::IndexPath&) override { return nullptr; }
};

// Screen whose only setup is its title. The push tests read the pushing screen's title back as the
// back item's title.
class Titled : public platform::Screen {
public:
    explicit Titled(const QString& title) { setTitle(title); }
};
} // namespace

class TestScreensCommon : public QObject {
    Q_OBJECT

private:
    // cleanup deletes and clears only m_window, so m_stack and m_root must not be touched after
    // cleanup until the next init assigns them again.
    platform::Window* m_window = nullptr;
    platform::NavigationController* m_stack = nullptr;
    Titled* m_root = nullptr;

private Q_SLOTS:
    void init() {
        // Set before any screen is built, so the window and stack start under version 7.0;
        // pushConvention overrides it per row.
        platform::Device::setSystemVersion(7.0);
        m_window = new platform::Window;
        m_root = new Titled(QStringLiteral("论坛"));
        m_stack = new platform::NavigationController(m_root);
        // The stack must be the window's root and the window key and visible, because the HUD
        // tests look for a visible ProgressHud child of m_window.
        m_window->setRootScreen(m_stack);
        m_window->makeKeyAndVisible();
    }

    void cleanup() {
        delete m_window;
        m_window = nullptr;
        // The HUD is driven through static calls (show, isShown, look), so it is reset here; a HUD
        // left shown would break the next test's first isShown check.
        platform::ProgressHud::reset();
    }

    // Each row gives the banner kind as an int, cast back to the enum in the body, plus the
    // expected title, message, and text of the banner that replaces it after a tap. Home and
    // Boards answer a tap with a different text than the three list kinds.
    void errorBannerTexts_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("tapText");
        using failures::ErrorBanner;
        // Most rows share this message; the user centre and deal list rows carry their own.
        const QString retry = QStringLiteral("请检查网络或重试一下!");
        QTest::newRow("home") << int(ErrorBanner::Home) << QStringLiteral("哎呀,好象无法获取数据") << retry
                              << QStringLiteral("已经重新请求！");
        QTest::newRow("boards") << int(ErrorBanner::Boards) << QStringLiteral("哎呀,无法获取数据") << retry
                                << QStringLiteral("已经重新请求！");
        QTest::newRow("user centre") << int(ErrorBanner::UserCentre) << QStringLiteral("哎呀,无法查看此用户")
                                     << QStringLiteral("可能用户不存在 或 请检查网络或重试一下!")
                                     << QStringLiteral("已经重新请求！");
        QTest::newRow("thread list") << int(ErrorBanner::ThreadList) << QStringLiteral("哎呀,系统有一些错误") << retry
                                     << QStringLiteral("谢谢！");
        QTest::newRow("news list") << int(ErrorBanner::NewsList) << QStringLiteral("哎呀,系统有一些错误") << retry
                                   << QStringLiteral("谢谢！");
        QTest::newRow("deal list") << int(ErrorBanner::DealList) << QStringLiteral("哎呀,系统有一些错误")
                                   << QStringLiteral("请检查网络 或 重新选择筛选条件试一下!")
                                   << QStringLiteral("谢谢！");
    }

    void errorBannerTexts() {
        QFETCH(int, which);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, tapText);

        int reloads = 0;
        // The reload callback captures the local counter by reference, which works because the
        // banner is tapped before the test returns.
        failures::showErrorBanner(m_root, failures::ErrorBanner(which), [&] { ++reloads; });
        NotificationBanner* banner = uitest::currentBanner();
        QVERIFY(banner);
        QCOMPARE(banner->title(), title);
        QCOMPARE(banner->message(), message);
        QCOMPARE(banner->type(), NotificationBanner::Type::Error);
        // Every kind expects the same error type and the same duration, 10.0.
        QCOMPARE(banner->duration(), 10.0);

        // A tap must run the reload exactly once, then put up a success banner with the tap text
        // and an empty message. QTRY is used because that second banner may appear only after the
        // event loop turns.
        banner->tap();
        QCOMPARE(reloads, 1);
        QTRY_VERIFY(uitest::currentBanner() && uitest::currentBanner()->title() == tapText);
        QCOMPARE(uitest::currentBanner()->type(), NotificationBanner::Type::Success);
        QVERIFY(uitest::currentBanner()->message().isEmpty());
        // Closed so the success banner does not stay up into the next test.
        uitest::currentBanner()->close();
    }

    void loadMoreWarningDismissesTheHud() {
        // The HUD is shown first, so the check that follows proves the warning takes it down, not
        // just that none was shown.
        platform::ProgressHud::show();
        failures::showLoadMoreWarning(m_root);
        QVERIFY(!platform::ProgressHud::isShown());
        NotificationBanner* banner = uitest::currentBanner();
        QVERIFY(banner);
        QCOMPARE(banner->title(), QStringLiteral("友情提示"));
        QCOMPARE(banner->message(), QStringLiteral("无法获取内容!可能已到最后一页或网络无法连接,请关闭或重试"));
        QCOMPARE(banner->type(), NotificationBanner::Type::Warning);
        QCOMPARE(banner->duration(), 10.0);
        banner->close();
    }

    void refreshFailureIsAHudError() {
        // This failure takes no screen, so it is checked only through the static HUD's look and
        // text.
        failures::showRefreshFailure();
        QCOMPARE(platform::ProgressHud::look(), platform::ProgressHud::Look::Error);
        QCOMPARE(platform::ProgressHud::text(), QStringLiteral("无法获取数据,请检查网络或重试"));
    }

    void endRefreshRunsOnTheNextTurn() {
        // The table and its data source are declared before the control, so the control is
        // destroyed first.
        platform::TableView table;
        NoRows rows;
        table.setDataSource(&rows);
        platform::PullToRefresh control(&table);
        control.beginRefreshing();
        QCOMPARE(control.state(), platform::PullToRefresh::State::Loading);
        // endRefresh defers the end: the state stays Loading right after the call and becomes
        // Normal only once the event loop runs the queued call.
        failures::endRefresh(&control);
        QCOMPARE(control.state(), platform::PullToRefresh::State::Loading); // not yet: zero-delay call
        QTRY_COMPARE(control.state(), platform::PullToRefresh::State::Normal);
    }

    // Rows: back-item style, system version, whether the root should get a back item, and whether
    // the bar tint should become the app orange. WithTintBelow7 adds both at 6.1 and neither at
    // 7.0; WithoutTint adds the item but no tint; None adds neither.
    void pushConvention_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<double>("systemVersion");
        QTest::addColumn<bool>("backItem");
        QTest::addColumn<bool>("tinted");
        using navigation::BackItem;
        QTest::newRow("always, iOS 7") << int(BackItem::WithTint) << 7.0 << true << true;
        QTest::newRow("always, iOS 6") << int(BackItem::WithTint) << 6.1 << true << true;
        QTest::newRow("below 7, iOS 7") << int(BackItem::WithTintBelow7) << 7.0 << false << false;
        QTest::newRow("below 7, iOS 6") << int(BackItem::WithTintBelow7) << 6.1 << true << true;
        QTest::newRow("without tint") << int(BackItem::WithoutTint) << 6.1 << true << false;
        QTest::newRow("none") << int(BackItem::None) << 6.1 << false << false;
    }

    void pushConvention() {
        QFETCH(int, style);
        QFETCH(double, systemVersion);
        QFETCH(bool, backItem);
        QFETCH(bool, tinted);
        platform::Device::setSystemVersion(systemVersion);

        // The tint is read before the push so the untinted rows can check that it is unchanged.
        const QColor before = m_stack->navigationBar()->tintColor();
        auto* next = new Titled(QStringLiteral("帖子"));
        // The back item is checked on the pushing screen's navigation item, m_root, not on the
        // pushed screen.
        navigation::push(m_root, next, navigation::BackItem(style));

        QCOMPARE(m_stack->topViewController(), next);
        // Without a fourth argument, push hides the bottom bar; pushCanKeepTheTabBar covers
        // passing false.
        QVERIFY(next->hidesBottomBarWhenPushed());
        platform::BarButtonItem* back = m_root->navigationItem().backItem();
        QCOMPARE(back != nullptr, backItem);
        if (back) {
            // A back item carries the pushing screen's title, the left button image and cap insets
            // of 0, 18, 0, 8.
            QCOMPARE(back->title(), QStringLiteral("论坛"));
            QCOMPARE(back->backgroundImageName(), QStringLiteral("btn_navleft.png"));
            QCOMPARE(back->backgroundCapInsets(), (platform::EdgeInsets{0, 18, 0, 8}));
        }
        QCOMPARE(m_stack->navigationBar()->tintColor(), tinted ? appcolors::appOrange() : before);
    }

    // The screen is never pushed, yet sendWithHud shows the spinner at once. Deleting the screen
    // while its reply is held must lead to the HUD going away once the reply is released, and to
    // neither callback running.
    void hudIsDismissedWhenTheScreenIsGone() {
        FakePortal server;
        Config::instance().forumBaseUrl = server.baseUrl();
        // held() keeps the reply at the server until release, so heldCount reaches 1 once the
        // request has arrived.
        server.reply(QStringLiteral("plugin:getfid"), FakePortal::Reply::json(QJsonObject{{"status", 1}}).held());

        auto* screen = new Titled(QStringLiteral("版块"));
        bool ran = false;
        portal::Request request;
        request.path = portal::endpoint::plugin(QStringLiteral("getfid"));
        portal::sendWithHud(
            request, screen, [&](const QJsonValue&) { ran = true; }, [&](const portal::Failure&) { ran = true; });
        QVERIFY(platform::ProgressHud::isShown());
        QCOMPARE(platform::ProgressHud::look(), platform::ProgressHud::Look::Spinner);
        QTRY_COMPARE(server.heldCount(QStringLiteral("plugin:getfid")), 1);
        // Deleted only after the request reached the server, so the deletion happens while the
        // reply is still pending.
        delete screen;

        QVERIFY(server.release(QStringLiteral("plugin:getfid")));
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        // settle waits for the server to finish what it released; ran stays false, so the reply
        // reached no callback of the deleted screen.
        QVERIFY(server.settle());
        QVERIFY(!ran);
    }

    void goneScreenAbortsItsRequest() {
        FakePortal server;
        Config::instance().forumBaseUrl = server.baseUrl();
        // A reply that never comes keeps the request open, so openUnanswered shows whether the
        // connection was closed.
        server.reply(QStringLiteral("plugin:getfid"), FakePortal::Reply::never());

        auto* screen = new Titled(QStringLiteral("版块"));
        bool ran = false;
        portal::Request request;
        request.path = portal::endpoint::plugin(QStringLiteral("getfid"));
        const portal::Handle handle = portal::sendWithHud(
            request, screen, [&](const QJsonValue&) { ran = true; }, [&](const portal::Failure&) { ran = true; });
        QTRY_COMPARE(server.openUnanswered(), 1);
        QVERIFY(platform::ProgressHud::isShown());
        // The checks below run without waiting: deleting the screen hides the HUD and aborts the
        // handle at once. Only the server-side close is waited for.
        delete screen;

        QVERIFY(!platform::ProgressHud::isShown());
        QVERIFY(handle.isAborted());
        QTRY_COMPARE(server.openUnanswered(), 0);
        QVERIFY(!ran);
    }

    void replacedLoadAbortedByItsHandleLeavesTheHud() {
        FakePortal server;
        Config::instance().forumBaseUrl = server.baseUrl();
        server.reply(QStringLiteral("plugin:getfid"), FakePortal::Reply::never());

        bool ran = false;
        portal::Request request;
        request.path = portal::endpoint::plugin(QStringLiteral("getfid"));
        // Sent for m_root, which stays alive, so only the explicit abort can end this request.
        const portal::Handle older = portal::sendWithHud(
            request, m_root, [&](const QJsonValue&) { ran = true; }, [&](const portal::Failure&) { ran = true; });
        QTRY_COMPARE(server.openUnanswered(), 1);
        // Aborting through the handle closes the request and skips both callbacks, but leaves the
        // HUD as it is.
        older.abort();
        QTRY_COMPARE(server.openUnanswered(), 0);
        // The newer load that replaced it owns the HUD.
        QVERIFY(platform::ProgressHud::isShown());
        QVERIFY(!ran);
    }

    void hudIsLeftToTheContinuationWhileTheScreenLives() {
        FakePortal server;
        Config::instance().forumBaseUrl = server.baseUrl();
        // The literal null body ends in the failure callback, as the wait on failed shows.
        server.reply(QStringLiteral("plugin:getfid"), FakePortal::Reply::json(QByteArray("null")));

        bool failed = false;
        portal::Request request;
        request.path = portal::endpoint::plugin(QStringLiteral("getfid"));
        // An empty success callback is passed; only the failure path is exercised.
        portal::sendWithHud(request, m_root, {}, [&](const portal::Failure&) { failed = true; });
        QTRY_VERIFY(failed);
        // With the screen alive, sendWithHud does not take down the spinner itself on failure.
        QVERIFY(platform::ProgressHud::isShown()); // the screen's own failure display decides
    }

    // The spinner belongs to the screen that asked: leaving it, forward or back, takes the spinner away at
    // once, and the late reply of a screen left behind shows nothing over the screen the user is on.
    void hudGoesWithTheScreenTheUserLeaves_data() {
        // true pushes another screen over the asking one, animated; false pops the asking screen,
        // animated.
        QTest::addColumn<bool>("forward");
        QTest::newRow("another screen pushed over it") << true;
        QTest::newRow("popped") << false;
    }

    void hudGoesWithTheScreenTheUserLeaves() {
        QFETCH(bool, forward);
        FakePortal server;
        Config::instance().forumBaseUrl = server.baseUrl();
        // Status 0 reply, held so the user can leave the screen before it arrives.
        server.reply(QStringLiteral("plugin:getfid"), FakePortal::Reply::json(QJsonObject{{"status", 0}}).held());

        auto* asking = new Titled(QStringLiteral("版块"));
        // Pushed without animation, so it is the top screen when it asks.
        m_stack->push(asking, false);
        QPointer<Titled> guard(asking);
        bool ran = false;
        portal::Request request;
        request.path = portal::endpoint::plugin(QStringLiteral("getfid"));
        portal::sendWithHud(
            request, asking,
            [&](const QJsonValue&) {
                ran = true;
                // The success callback asks for an error HUD text; the test checks that this text
                // is not shown after the user has left.
                platform::ProgressHud::showError(QStringLiteral("版块已关闭"));
            },
            [&](const portal::Failure&) { ran = true; });
        QTRY_COMPARE(server.heldCount(QStringLiteral("plugin:getfid")), 1);
        QVERIFY(platform::ProgressHud::isShown());

        if (forward)
            m_stack->push(new Titled(QStringLiteral("帖子")), true);
        else
            m_stack->pop(true);
        // Checked right after the animated push or pop starts, with no wait. findChild may find no
        // HUD widget at all, so either no widget or a hidden one passes.
        QVERIFY(!platform::ProgressHud::isShown());
        auto* hud = m_window->findChild<platform::ProgressHud*>();
        QVERIFY(!hud || !hud->isVisible());

        QVERIFY(server.release(QStringLiteral("plugin:getfid")));
        QVERIFY(server.settle());
        // Checked only when going forward, where the asking screen is still in the stack.
        if (forward)
            QVERIFY(ran); // its text was asked for, and is not shown over the screen the user is on
        QVERIFY(!platform::ProgressHud::isShown());
        // The HUD text asked for by the callback must stay empty.
        QCOMPARE(uitest::hudText(), QString());
        QVERIFY(!hud || !hud->isVisible());
    }

    // A late reply of a screen the user left dismisses its own HUD only, never the spinner of the screen
    // the user is on now.
    void lateReplyLeavesTheSpinnerOfTheScreenShown() {
        FakePortal server;
        Config::instance().forumBaseUrl = server.baseUrl();
        // Two held replies on different paths, one for each screen, so each can be released on its
        // own.
        server.reply(QStringLiteral("plugin:getfid"), FakePortal::Reply::json(QJsonObject{{"status", 1}}).held());
        server.reply(QStringLiteral("plugin:getfidtypes"), FakePortal::Reply::json(QJsonObject{{"status", 1}}).held());
        portal::Request first;
        first.path = portal::endpoint::plugin(QStringLiteral("getfid"));
        portal::Request second;
        second.path = portal::endpoint::plugin(QStringLiteral("getfidtypes"));

        auto* left = new Titled(QStringLiteral("版块"));
        m_stack->push(left, false);
        bool leftRan = false;
        // Sent while the left screen is on top; the next push then covers it.
        portal::sendWithHud(first, left,
                            [&](const QJsonValue&) {
                                leftRan = true;
                                // The left screen's late reply calls dismiss; the checks after its
                                // release show that this does not hide the spinner of the screen
                                // now on top.
                                platform::ProgressHud::dismiss();
                            },
                            {});
        auto* shown = new Titled(QStringLiteral("发帖"));
        m_stack->push(shown, false);
        portal::sendWithHud(second, shown, [](const QJsonValue&) { platform::ProgressHud::dismiss(); }, {});
        // With no path given, heldCount counts every held reply, here 2 once both requests have
        // arrived.
        QTRY_COMPARE(server.heldCount(), 2);
        QVERIFY(platform::ProgressHud::isShown());

        QVERIFY(server.release(QStringLiteral("plugin:getfid")));
        QTRY_VERIFY(leftRan);
        QVERIFY(platform::ProgressHud::isShown());
        // The HUD widget itself stays visible, not just the static flag.
        QVERIFY(m_window->findChild<platform::ProgressHud*>()->isVisible());

        QVERIFY(server.release(QStringLiteral("plugin:getfidtypes")));
        // Only the shown screen's own dismiss takes the spinner away.
        QTRY_VERIFY(!platform::ProgressHud::isShown());
    }

    // A screen covered when it asks shows its spinner once the user comes to it, while its load runs.
    void spinnerOfAScreenNotYetShownWaitsForIt() {
        FakePortal server;
        Config::instance().forumBaseUrl = server.baseUrl();
        server.reply(QStringLiteral("plugin:getfid"), FakePortal::Reply::json(QJsonObject{{"status", 1}}).held());
        auto* covered = new Titled(QStringLiteral("版块"));
        m_stack->push(covered, false);
        // Pushed over the asking screen before it sends, so the request starts while that screen
        // is covered.
        m_stack->push(new Titled(QStringLiteral("筛选")), false);
        portal::Request request;
        request.path = portal::endpoint::plugin(QStringLiteral("getfid"));
        portal::sendWithHud(request, covered, [](const QJsonValue&) { platform::ProgressHud::dismiss(); }, {});
        QTRY_COMPARE(server.heldCount(QStringLiteral("plugin:getfid")), 1);
        // The spinner is not shown while its screen is covered, even though the request is out.
        QVERIFY(!platform::ProgressHud::isShown());

        m_stack->pop(false);
        // Popping without animation reveals the screen, and its spinner appears at once, before
        // the reply.
        QVERIFY(platform::ProgressHud::isShown());
        QVERIFY(m_window->findChild<platform::ProgressHud*>()->isVisible());
        QVERIFY(server.release(QStringLiteral("plugin:getfid")));
        // Its own callback's dismiss ends the spinner after the release.
        QTRY_VERIFY(!platform::ProgressHud::isShown());
    }

    void pushCanKeepTheTabBar() {
        auto* next = new Titled(QStringLiteral("支付"));
        // The fourth argument, false, keeps the bottom bar; BackItem::None leaves the root without
        // a back item.
        navigation::push(m_root, next, navigation::BackItem::None, false);
        QCOMPARE(m_stack->topViewController(), next);
        QVERIFY(!next->hidesBottomBarWhenPushed());
    }
};

// Generates main for this test class; the moc include is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_MAIN(TestScreensCommon)
#include "tst_screens_common.moc"
