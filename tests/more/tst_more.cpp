// The More tab's menu: row titles from the stored login and binding, the row actions, the logout and
// binding sheets, the login container and the binding screen after a login, and the version check.

#include <QtTest>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

#include "FakePortal.h"
#include "ScreenFixture.h"
#include "UiHelpers.h"
#include "app/account/BaseAccontContainer.h"
#include "app/groupbuy/MoreBindTgVC.h"
#include "app/more/MoreEditUserVC.h"
#include "app/more/MoreListCell.h"
#include "app/more/MoreSettingVC.h"
#include "app/more/MoreShowInfoVC.h"
#include "app/more/MoreVC.h"
#include "app/user/MyVC.h"
#include "common/PushMember.h"
#include "core/Config.h"
#include "platform/outside/PushClient.h"
#include "platform/screens/ActionSheet.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TabBarController.h"
#include "platform/screens/Window.h"
#include "platform/services/SecretStore.h"
#include "platform/services/UrlOpener.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/TableView.h"

using platform::IndexPath;
using platform::ProgressHud;
using platform::UserDefaults;
using Reply = FakePortal::Reply;

Q_DECLARE_METATYPE(platform::ProgressHud::Look)

namespace {

// Key the fake portal uses for the version-check request. Both the canned reply and the recorded
// request are looked up by this name, so a test's reply and its later check of the request refer
// to the same call.
const QString kVersionKey = QStringLiteral("plugin:checknewversion");

// Records what would have been opened outside the app.
class RecordingOpener : public platform::UrlOpener {
public:
    // Asks canOpenUrl first and returns false without recording when it refuses. The opened list
    // therefore holds only addresses the opener accepts, and a refused address leaves the list as
    // it was.
    bool openUrl(const QUrl& url) override {
        if (!canOpenUrl(url))
            return false;
        opened.append(url);
        return true;
    }
    // Cleared in init, so each test starts with an empty record.
    QList<QUrl> opened;
};

// Writes a full stored login plus a group-buy binding into UserDefaults::standard(). The logout
// test checks that these same twelve keys are removed, so a key added here belongs in that list
// too.
void logIn() {
    UserDefaults& d = UserDefaults::standard();
    d.setString(QStringLiteral("userid"), QStringLiteral("10086"));
    d.setString(QStringLiteral("username"), QStringLiteral("欧阳小明"));
    // The token holds a plus sign and a slash. versionCheckForm expects it in the posted form
    // exactly as written, so both characters must survive form encoding.
    d.setString(QStringLiteral("token"), QStringLiteral("tok+en/1"));
    d.setString(QStringLiteral("formhash"), QStringLiteral("fh12"));
    d.setString(QStringLiteral("groupid"), QStringLiteral("10"));
    d.setString(QStringLiteral("readaccess"), QStringLiteral("10"));
    d.setString(QStringLiteral("saltkey"), QStringLiteral("salt9"));
    d.setString(QStringLiteral("auth"), QStringLiteral("au"));
    d.setString(QStringLiteral("cookiepre"), QStringLiteral("cp_"));
    d.setString(QStringLiteral("tg_bind_userid"), QStringLiteral("2001"));
    d.setString(QStringLiteral("tg_bind_username"), QStringLiteral("xiaoming"));
    d.setString(QStringLiteral("tg_bind_usermobile"), QStringLiteral("13800000001"));
}

} // namespace

// Combines QObject, for the test slots, with ScreenFixture. ScreenFixture supplies m_stack,
// m_portal, m_window, settle and the setup and teardown calls used below.
class TestMore : public QObject, public ScreenFixture {
    Q_OBJECT

private:
    // Rebuilt in every init around the More stack. logoutEmptiesTheMyTab later gives it a second
    // tab.
    platform::TabBarController* m_tabs = nullptr;
    // Root of the navigation stack. It is reset to null in cleanup, after tearDown has released
    // the screens.
    MoreVC* m_more = nullptr;
    // Installed as the shared opener for the whole test case, so nothing a test triggers reaches
    // the real system.
    RecordingOpener m_opener;

    // The texts the table shows, in row order.
    QStringList shownTitles() {
        QStringList titles;
        platform::TableView* table = m_more->tableView();
        for (int section = 0; section < table->numberOfSections(); ++section) {
            for (int row = 0; row < table->numberOfRows(section); ++row) {
                // Builds each cell through cellForRow as the table itself would, and owns it so it
                // is deleted after reading. A cell that is not a MoreListCell gives a marker text,
                // so the comparison fails visibly instead of dereferencing null.
                std::unique_ptr<platform::TableViewCell> cell(m_more->cellForRow(table, {section, row}));
                auto* more = qobject_cast<MoreListCell*>(cell.get());
                titles.append(more ? more->title()->text() : QStringLiteral("<not a menu cell>"));
            }
        }
        return titles;
    }

    // Goes through the table's own selection, so the tap takes the same path as a person's tap.
    void tapRow(int section, int row) { m_more->tableView()->selectRow(IndexPath{section, row}); }

    // Shows the menu again, as a person coming back to the tab sees it.
    void reappear() {
        // Runs both appearance callbacks in order. menuTitles relies on this to make the screen
        // read the stored user id and binding again after setObject.
        m_more->viewWillAppear(false);
        m_more->viewDidAppear(false);
    }

    // The screen a row's push or a pop leaves on top of the More stack.
    platform::Screen* top() const { return m_stack->topViewController(); }

private Q_SLOTS:
    void initTestCase() {
        // Called before any screen exists, so session changes made later by logIn and logout are
        // followed from the start.
        pushmember::followSession();
        // Replaces the secret store with one kept in memory for the whole run.
        platform::SecretStore::setShared(std::make_unique<platform::MemorySecretStore>());
        platform::UrlOpener::setShared(&m_opener);
    }

    // Passing null puts the system opener back as shared(), as the URL-opener test shows, so
    // m_opener is no longer the shared opener once the case ends.
    void cleanupTestCase() { platform::UrlOpener::setShared(nullptr); }

    void init() {
        // Fixture setup comes first, because the portal, window and stack used below are only
        // ready after it.
        setUpWithoutRoot();
        // Set before MoreVC is built, so requests from the menu carry this key.
        Config::instance().appKey = QStringLiteral("testappkey00000000000000000000a"); // test key
        m_opener.opened.clear();
        m_more = new MoreVC;
        m_stack = new platform::NavigationController(m_more);
        m_tabs = new platform::TabBarController(50);
        m_tabs->setViewControllers({m_stack.data()});
        showRootScreen(m_tabs);
        // No tap happens until the window is active, and the table must exist as soon as the menu
        // is shown.
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QVERIFY(m_more->tableView());
    }

    void cleanup() {
        // Screens go with the fixture teardown. The pointer is cleared so no later test reuses a
        // deleted menu.
        tearDown();
        m_more = nullptr;
    }

    void tabAndTable() {
        QCOMPARE(m_more->title(), QStringLiteral("更多"));
        QCOMPARE(m_more->tabBarItem().imageName, QStringLiteral("tabbar_more_g"));
        QCOMPARE(m_more->tabBarItem().title, QStringLiteral("更多"));
        // Two sections of five and four rows, matching the nine titles expected in menuTitles.
        QCOMPARE(m_more->tableView()->numberOfSections(), 2);
        QCOMPARE(m_more->tableView()->numberOfRows(0), 5);
        QCOMPARE(m_more->tableView()->numberOfRows(1), 4);
        QCOMPARE(m_more->tableView()->backgroundColor(), QColor(224, 224, 224));
    }

    // Row titles over the stored user id and binding: each read as an integer, below 1 meaning none.
    // The login row follows the account record, which has a user id as soon as one is stored.
    void menuTitles_data() {
        QTest::addColumn<QVariant>("userid");
        QTest::addColumn<QVariant>("tgBind");
        QTest::addColumn<QString>("loginTitle");
        QTest::addColumn<QString>("shownLoginTitle");
        QTest::addColumn<QString>("bindTitle");
        const QString in = QStringLiteral("注册登录");
        const QString out = QStringLiteral("退出登录");
        const QString unbound = QStringLiteral("团购帐号(未绑定)");
        const QString bound = QStringLiteral("团购帐号(已绑定)");
        QTest::newRow("logged out, unbound") << QVariant() << QVariant() << in << in << unbound;
        QTest::newRow("logged in, bound") << QVariant("10086") << QVariant("7") << out << out << bound;
        // Integers stored as qint64 must give the same titles as their text form.
        QTest::newRow("numbers") << QVariant(qint64(10086)) << QVariant(qint64(2001)) << out << out << bound;
        QTest::newRow("binding 0") << QVariant("10086") << QVariant("0") << out << out << unbound;
        // In this row and the next two, the menu list says logged out but the table shows logout.
        // That is because the record counts any stored id, while the list needs a value of at
        // least 1.
        QTest::newRow("user id 0 still has a record id") << QVariant("0") << QVariant() << in << out << unbound;
        QTest::newRow("not a number") << QVariant("abc") << QVariant("x7") << in << out << unbound;
        QTest::newRow("negative") << QVariant("-5") << QVariant("-1") << in << out << unbound;
        // Worked reading: "12abc" reads as 12 and " 3" reads as 3. Both are at least 1, so the
        // user is logged in and bound. By contrast "-5" and "abc" fall below 1 and count as none.
        QTest::newRow("leading digits") << QVariant("12abc") << QVariant(" 3") << out << out << bound;
    }

    void menuTitles() {
        QFETCH(QVariant, userid);
        QFETCH(QVariant, tgBind);
        QFETCH(QString, loginTitle);
        QFETCH(QString, shownLoginTitle);
        QFETCH(QString, bindTitle);
        // The raw QVariant is stored, so both text and integer forms reach the screen. A null
        // QVariant stands for no stored value.
        UserDefaults::standard().setObject(QStringLiteral("userid"), userid);
        UserDefaults::standard().setObject(QStringLiteral("tg_bind_userid"), tgBind);
        reappear();
        const QStringList expected = {"修改资料", loginTitle, bindTitle,  "检测新版", "清除缓存",
                                      "客服热线", "服务条款", "使用帮助", "关于我们"};
        // morelist() is the title list the menu keeps. shownTitles() is what the cells render. The
        // two may differ only at the login row.
        QCOMPARE(m_more->morelist(), expected);
        QStringList shown = expected;
        shown[1] = shownLoginTitle;
        QCOMPARE(shownTitles(), shown);
    }

    // The row pushes and whether the tab bar stays; every row tap first sets the back item.
    void rowsPushTheirPages_data() {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("typeId");
        QTest::addColumn<bool>("tabBarHidden");
        // Only the password page keeps the tab bar. Info pages carry typeId 1 to 4 in row order.
        QTest::newRow("password") << 0 << 0 << "MoreEditUserVC"
                                  << "修改用户密码" << 0 << false;
        QTest::newRow("cache") << 0 << 4 << "MoreSettingVC"
                               << "清除缓存" << 0 << true;
        QTest::newRow("hotline") << 1 << 0 << "MoreShowInfoVC"
                                 << "客服热线" << 1 << true;
        QTest::newRow("terms") << 1 << 1 << "MoreShowInfoVC"
                               << "服务条款" << 2 << true;
        QTest::newRow("help") << 1 << 2 << "MoreShowInfoVC"
                              << "使用帮助" << 3 << true;
        QTest::newRow("about") << 1 << 3 << "MoreShowInfoVC"
                               << "关于我们" << 4 << true;
    }

    void rowsPushTheirPages() {
        QFETCH(int, section);
        QFETCH(int, row);
        QFETCH(QString, screen);
        QFETCH(QString, title);
        QFETCH(int, typeId);
        QFETCH(bool, tabBarHidden);
        // Queued so the info pages' content request gets an answer. Other rows send no such
        // request and ignore it.
        m_portal->reply(QStringLiteral("plugin:showinfo"), Reply::json(QJsonObject{{"data", "<p>x</p>"}}));
        tapRow(section, row);
        // The push may finish after the tap returns, so the check retries until the expected
        // screen is on top.
        QTRY_COMPARE(top()->objectName(), screen);
        QCOMPARE(top()->title(), title);
        // The page kind is checked only for info pages; for other screens the cast gives null.
        if (auto* info = qobject_cast<MoreShowInfoVC*>(top()))
            QCOMPARE(info->typeId(), typeId);
        QCOMPARE(top()->hidesBottomBarWhenPushed(), tabBarHidden);
        QTRY_COMPARE(m_tabs->isTabBarHidden(), tabBarHidden);
        // The back item lives on the More screen's own navigation item. That is how a pushed page
        // shows the More title as its way back.
        platform::BarButtonItem* back = m_more->navigationItem().backItem();
        QVERIFY(back);
        QCOMPARE(back->title(), QStringLiteral("更多"));
        QCOMPARE(back->backgroundImageName(), QStringLiteral("btn_navleft.png"));
        QCOMPARE(back->backgroundCapInsets(), (platform::EdgeInsets{0, 18, 0, 8}));
    }

    // Logout keeps the remembered login, the first-run and forum flags, writes the logout time, untags
    // the push record and brings the login container up under a success text that stays its time.
    void logoutClearsTheLoginOnly() {
        logIn();
        UserDefaults& d = UserDefaults::standard();
        d.setString(QStringLiteral("save_account"), QStringLiteral("欧阳小明"));
        // An empty remembered password must survive as an empty string, not disappear with the
        // login keys.
        d.setString(QStringLiteral("save_pass"), QStringLiteral(""));
        d.setString(QStringLiteral("issavepw"), QStringLiteral("1"));
        d.setString(QStringLiteral("isshowppt"), QStringLiteral("1"));
        d.setInteger(QStringLiteral("forum_isref"), 1);
        platform::Installation& installation = platform::PushClient::shared().currentInstallation();
        installation.setValue(QStringLiteral("portaluid"), qint64(10086));
        installation.setValue(QStringLiteral("portaluname"), QStringLiteral("欧阳小明"));
        // Taken before the logout, so a later save of the push record can be told apart from
        // earlier ones.
        const int saves = installation.saveCount();
        reappear();
        QCOMPARE(shownTitles().at(1), QStringLiteral("退出登录"));

        // Taken one second before the tap. The stored logout time must fall between this and a
        // clock reading made after the tap.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        tapRow(0, 1);
        platform::ActionSheet* sheet = uitest::currentSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QStringLiteral("确认要退出吗?"));
        QCOMPARE(sheet->buttonTitles(), (QStringList{"确认退出", "取消"}));
        QCOMPARE(sheet->destructiveButtonIndex(), 0);
        QCOMPARE(sheet->cancelButtonIndex(), 1);
        // The logout and binding sheets carry different tags, which tells MoreVC which answer it
        // is handling.
        QCOMPARE(sheet->tag(), MoreVC::kLogoutSheetTag);
        // Started before the tap, so it measures at least as long as the success text was shown.
        QElapsedTimer shown;
        shown.start();
        // Made before the confirming tap, so it catches the text and look the logout shows.
        const uitest::HudTextLog hud;
        QVERIFY(uitest::tapSheetButton(QStringLiteral("确认退出")));

        // The key is passed as the failure message, so a failure names which key was left behind.
        for (const char* key : {"userid", "username", "token", "formhash", "groupid", "readaccess", "saltkey", "auth",
                                "cookiepre", "tg_bind_userid", "tg_bind_username", "tg_bind_usermobile"})
            QVERIFY2(!d.contains(QString::fromLatin1(key)), key);
        QCOMPARE(d.object(QStringLiteral("save_account")), QVariant(QStringLiteral("欧阳小明")));
        QCOMPARE(d.object(QStringLiteral("save_pass")), QVariant(QStringLiteral("")));
        QCOMPARE(d.object(QStringLiteral("issavepw")), QVariant(QStringLiteral("1")));
        QCOMPARE(d.object(QStringLiteral("isshowppt")), QVariant(QStringLiteral("1")));
        // Stored through setInteger and read back as qint64.
        QCOMPARE(d.object(QStringLiteral("forum_isref")), QVariant(qint64(1)));
        const QVariant outTime = d.object(QStringLiteral("isOutTime"));
        // Must be kept as a date-time value, not as text.
        QCOMPARE(outTime.typeId(), QMetaType::QDateTime);
        QVERIFY(outTime.toDateTime() >= before && outTime.toDateTime() <= QDateTime::currentDateTime());

        QVERIFY(!installation.value(QStringLiteral("portaluid")).isValid());
        QVERIFY(!installation.value(QStringLiteral("portaluname")).isValid());
        // The push record may be saved after the tap returns, so this waits for the save count to
        // rise.
        QTRY_VERIFY(installation.saveCount() > saves);

        QVERIFY(m_more->loginContainer());
        QCOMPARE(m_window->topModal(), m_more->loginContainer());
        QCOMPARE(m_more->loginContainer()->title(), QStringLiteral("登录"));
        QCOMPARE(m_more->morelist().at(1), QStringLiteral("注册登录"));
        QCOMPARE(m_more->morelist().at(2), QStringLiteral("团购帐号(未绑定)"));
        QCOMPARE(shownTitles().at(1), QStringLiteral("注册登录"));

        QCOMPARE(hud.last(), QStringLiteral("退出成功"));
        QCOMPARE(hud.lastLook(), ProgressHud::Look::Success);
        QTRY_VERIFY(!ProgressHud::isShown());
        // Allows a tenth below the full duration. If textDuration gave 2000 ms, elapsed would need
        // at least 1800. The elapsed time is printed on failure.
        QVERIFY2(shown.elapsed() >= ProgressHud::textDuration(QStringLiteral("退出成功")) * 9 / 10,
                 qPrintable(QString::number(shown.elapsed())));
        // The container reports to the More tab, which closes it.
        QPointer<BaseAccontContainer> container = m_more->loginContainer();
        // The QPointer becomes null once the container is deleted, which the following retry waits
        // for.
        Q_EMIT container->closeRequested();
        QTRY_VERIFY(!container);
        QVERIFY(!m_window->topModal());
    }

    // The My tab kept the member's threads after a logout, and they opened: the logout empties it.
    void logoutEmptiesTheMyTab() {
        logIn();
        // The portal answers the My tab's user-info request with this member. The thread list
        // below answers its read request.
        const QJsonObject info{{"base", QJsonObject{{"uid", "10086"}, {"username", QStringLiteral("欧阳小明")}}}};
        m_portal->reply(QStringLiteral("plugin:getuserinfo"),
                        Reply::json(QJsonObject{{"status", 1}, {"activities", info}}));
        QJsonArray threads;
        // Two threads, ids "1" and "2", titled 主题1 and 主题2.
        for (int id : {1, 2})
            threads.append(QJsonObject{{"id", QString::number(id)}, {"title", QStringLiteral("主题%1").arg(id)}});
        m_portal->reply(QStringLiteral("plugin:readmyinfo"),
                        Reply::json(QJsonObject{{"status", 1}, {"activities", threads}}));
        auto* my = new MyVC;
        m_tabs->setViewControllers({m_stack.data(), new platform::NavigationController(my)});
        m_tabs->setSelectedIndex(1);
        // Waits until the My tab has loaded both threads. settle then lets pending work finish
        // before returning to the menu.
        QTRY_COMPARE(my->threadtable()->numberOfRows(0), 2);
        QVERIFY(settle());
        m_tabs->setSelectedIndex(0);
        // Shows the menu again so it reads the stored login and offers logout at row 1.
        reappear();

        tapRow(0, 1);
        QVERIFY(uitest::tapSheetButton(QStringLiteral("确认退出")));
        // Checked without waiting: the My tab must be emptied by the time the confirming tap
        // returns.
        QVERIFY(my->list().isEmpty());
        QCOMPARE(my->threadtable()->numberOfRows(0), 0);
    }

    void logoutCancelChangesNothing() {
        logIn();
        reappear();
        tapRow(0, 1);
        QVERIFY(uitest::tapSheetButton(QStringLiteral("取消")));
        QVERIFY(!uitest::currentSheet());
        QCOMPARE(UserDefaults::standard().stringForKey(QStringLiteral("userid")), QStringLiteral("10086"));
        // No logout time proves that no step of the logout ran.
        QVERIFY(!UserDefaults::standard().contains(QStringLiteral("isOutTime")));
        QVERIFY(!m_more->loginContainer());
        QCOMPARE(shownTitles().at(1), QStringLiteral("退出登录"));
    }

    // The binding sheet opens the binding screen whatever the login state; cancel leaves the menu be.
    void bindingSheet_data() {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("button");
        QTest::newRow("logged out, confirm") << false << "确认进入绑定操作";
        QTest::newRow("logged in, confirm") << true << "确认进入绑定操作";
        QTest::newRow("cancel") << true << "取消";
    }

    void bindingSheet() {
        QFETCH(bool, loggedIn);
        QFETCH(QString, button);
        if (loggedIn)
            logIn();
        reappear();
        // Taken before the tap, so the cancel row can show the menu is left as it was.
        const QStringList before = shownTitles();
        tapRow(0, 2);
        platform::ActionSheet* sheet = uitest::currentSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->title(),
                 QStringLiteral("绑定团购帐号后将可以使用论坛帐号在手机端查看并使用自己的团购券、余额等信息，"
                                "获得更完善的一体化使用体验"));
        QCOMPARE(sheet->buttonTitles(), (QStringList{"确认进入绑定操作", "取消"}));
        QCOMPARE(sheet->destructiveButtonIndex(), 0);
        QCOMPARE(sheet->tag(), MoreVC::kBindingSheetTag);
        QVERIFY(uitest::tapSheetButton(button));
        // Cancel ends the check here: nothing was pushed and the titles did not change.
        if (button == QStringLiteral("取消")) {
            QCOMPARE(top(), m_more);
            QCOMPARE(shownTitles(), before);
            return;
        }
        auto* bind = qobject_cast<MoreBindTgVC*>(top());
        QVERIFY(bind);
        QCOMPARE(bind->title(), QStringLiteral("绑定团购帐号"));
        QVERIFY(bind->hidesBottomBarWhenPushed());
    }

    // Logged out, the login row presents the container; a login with no bound group-buy account goes
    // on to the binding screen, one with a binding stays on the menu.
    void loginThroughTheMenu_data() {
        QTest::addColumn<QVariant>("tgBind");
        QTest::addColumn<bool>("opensBinding");
        QTest::newRow("no binding") << QVariant() << true;
        QTest::newRow("binding 0") << QVariant("0") << true;
        QTest::newRow("bound 7") << QVariant("7") << false;
    }

    void loginThroughTheMenu() {
        QFETCH(QVariant, tgBind);
        QFETCH(bool, opensBinding);
        // Shown before the tap so the test can see the login row dismiss it.
        ProgressHud::show();
        tapRow(0, 1);
        // Logged out, the login row shows no sheet and presents the container directly.
        QVERIFY(!uitest::currentSheet());
        // From the row, the HUD goes first.
        QVERIFY(!ProgressHud::isShown());
        QPointer<BaseAccontContainer> container = m_more->loginContainer();
        QVERIFY(container);
        QCOMPARE(m_window->topModal(), container.data());
        QCOMPARE(container->title(), QStringLiteral("登录"));
        // A second tap does not stack a second container.
        tapRow(0, 1);
        QCOMPARE(m_more->loginContainer(), container.data());

        // The login and binding are stored before the success signal, since the screen reads the
        // binding then to choose between the binding screen and the menu.
        logIn();
        UserDefaults::standard().setObject(QStringLiteral("tg_bind_userid"), tgBind);
        Q_EMIT container->loginSucceeded();
        // Checked right after the signal, before the container finishes closing.
        QCOMPARE(uitest::hudText(), QStringLiteral("登陆成功"));
        QCOMPARE(ProgressHud::look(), ProgressHud::Look::Success);
        QTRY_VERIFY(!container);
        QVERIFY(!m_window->topModal());
        if (opensBinding) {
            auto* bind = qobject_cast<MoreBindTgVC*>(top());
            QVERIFY(bind);
            QCOMPARE(bind->title(), QStringLiteral("绑定团购帐号"));
            QVERIFY(bind->hidesBottomBarWhenPushed());
            // Popped without animation so the next check finds the menu on top again.
            m_stack->pop(false);
        } else {
            QCOMPARE(top(), m_more);
        }
        QTRY_COMPARE(top(), m_more);
        // Both the rendered row and the kept list now show logout.
        QCOMPARE(shownTitles().at(1), QStringLiteral("退出登录"));
        QCOMPARE(m_more->morelist().at(1), QStringLiteral("退出登录"));
    }

    void closingTheContainerDismissesTheHud() {
        tapRow(0, 1);
        QPointer<BaseAccontContainer> container = m_more->loginContainer();
        QVERIFY(container);
        // Shown after the container is up, so only the close can hide it. The close must do so
        // before returning.
        ProgressHud::show();
        Q_EMIT container->closeRequested();
        QVERIFY(!ProgressHud::isShown());
        QTRY_VERIFY(!container);
        QCOMPARE(top(), m_more);
        // Closing without a login leaves the menu logged out.
        QCOMPARE(shownTitles().at(1), QStringLiteral("注册登录"));
    }

    void versionCheckForm_data() {
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("logged in") << true;
        QTest::newRow("logged out") << false;
    }

    void versionCheckForm() {
        QFETCH(bool, loggedIn);
        if (loggedIn)
            logIn();
        m_portal->reply(kVersionKey, Reply::json(QJsonObject{{"status", 1}, {"msg", "当前已是最新版本"}}));
        // Row 3 is the version check, the same request checkNewVersion sends.
        tapRow(0, 3);
        QTRY_COMPARE(uitest::hudText(), QStringLiteral("当前已是最新版本"));
        const FakePortal::Recorded r = m_portal->last(kVersionKey);
        QCOMPARE(r.method, QStringLiteral("POST"));
        QCOMPARE(r.path, QStringLiteral("/plugin.php"));
        // The version and system fields are always sent. The member fields appear only when logged
        // in. Comparing whole maps also rules out any extra field.
        QMap<QString, QString> expected{{"nowversion", "1.4"}, {"nowos", "iOS"}};
        if (loggedIn) {
            expected.insert("musername", QStringLiteral("欧阳小明"));
            expected.insert("muid", "10086");
            expected.insert("mtoken", "tok+en/1");
        }
        QCOMPARE(r.formMap, expected);
    }

    // Any decoded reply shows its msg; status 2 also hands a well-formed web address to the system.
    void versionCheck_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("hud");
        QTest::addColumn<QString>("opened");
        const QString msg = QStringLiteral("发现新版本1.5,请下载更新");
        const QString url = QStringLiteral("http://www.example.com/app/download.html");
        // A url in an up-to-date reply must not be opened.
        QTest::newRow("up to date") << QJsonObject{{"status", 1}, {"msg", "当前已是最新版本"}, {"url", url}}
                                    << "当前已是最新版本"
                                    << "";
        QTest::newRow("newer") << QJsonObject{{"status", 2}, {"msg", msg}, {"url", url}} << msg << url;
        // A status of "2" as text acts the same as the number 2.
        QTest::newRow("status as text") << QJsonObject{{"status", "2"}, {"msg", msg}, {"url", url}} << msg << url;
        QTest::newRow("https") << QJsonObject{{"status", 2}, {"msg", msg}, {"url", "https://dl.example.com/a?b=1"}}
                               << msg << "https://dl.example.com/a?b=1";
        QTest::newRow("refusal shows msg") << QJsonObject{{"status", 0}, {"msg", "检测失败"}} << "检测失败"
                                           << "";
        QTest::newRow("local file") << QJsonObject{{"status", 2}, {"msg", msg}, {"url", "file:///etc/passwd"}} << msg
                                    << "";
        QTest::newRow("script") << QJsonObject{{"status", 2}, {"msg", msg}, {"url", "javascript:alert(1)"}} << msg
                                << "";
        QTest::newRow("no host") << QJsonObject{{"status", 2}, {"msg", msg}, {"url", "http:///download"}} << msg << "";
        // A space in the host and a bad percent escape make the address malformed, so nothing
        // opens.
        QTest::newRow("malformed") << QJsonObject{{"status", 2}, {"msg", msg}, {"url", "http://exa mple.com/%zz"}}
                                   << msg << "";
        QTest::newRow("url missing") << QJsonObject{{"status", 2}, {"msg", msg}} << msg << "";
        // A url that is not a string is ignored while the msg still shows.
        QTest::newRow("url not text") << QJsonObject{{"status", 2}, {"msg", msg}, {"url", QJsonObject{}}} << msg << "";
    }

    void versionCheck() {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, hud);
        QFETCH(QString, opened);
        m_portal->reply(kVersionKey, Reply::json(reply));
        m_more->checkNewVersion();
        QTRY_COMPARE(uitest::hudText(), hud);
        QCOMPARE(ProgressHud::look(), ProgressHud::Look::Success);
        // At most one address opens, and only the one the row names.
        QCOMPARE(m_opener.opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    }

    // A reply that says nothing shows no empty box: a newer version's address still opens, anything else
    // is a failed check.
    void versionCheckWithoutText_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("hud"); // empty: no HUD left
        QTest::addColumn<bool>("opens");
        QTest::newRow("up to date") << 1 << "检测失败,请检查网络或重试" << false;
        QTest::newRow("newer") << 2 << "" << true;
    }

    // A msg of only spaces counts as no text. With status 2 the address still opens and no HUD
    // remains. With status 1 the failure text shows in the error look.
    void versionCheckWithoutText() {
        QFETCH(int, status);
        QFETCH(QString, hud);
        QFETCH(bool, opens);
        const QString url = QStringLiteral("http://www.example.com/app/download.html");
        m_portal->reply(kVersionKey, Reply::json(QJsonObject{{"status", status}, {"msg", "  "}, {"url", url}}));
        m_more->checkNewVersion();
        // Lets the reply be handled before the HUD and opener are checked.
        QVERIFY(settle());
        if (hud.isEmpty()) {
            QTRY_VERIFY(!ProgressHud::isShown());
        } else {
            QTRY_COMPARE(uitest::hudText(), hud);
            QCOMPARE(ProgressHud::look(), ProgressHud::Look::Error);
        }
        QCOMPARE(m_opener.opened, opens ? QList<QUrl>{QUrl(url)} : QList<QUrl>());
    }

    void versionCheckFailure_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        // A server error and a body that is not declared JSON both fail the check, even though the
        // body would name an address to open.
        QTest::newRow("server error") << 500 << QByteArray("application/json");
        QTest::newRow("not JSON") << 200 << QByteArray("image/png");
    }

    void versionCheckFailure() {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        m_portal->reply(kVersionKey,
                        Reply::json(QJsonObject{{"status", 2}, {"msg", "x"}, {"url", "http://a.example/"}}, status)
                            .withContentType(contentType));
        m_more->checkNewVersion();
        QTRY_COMPARE(uitest::hudText(), QStringLiteral("检测失败,请检查网络或重试"));
        QCOMPARE(ProgressHud::look(), ProgressHud::Look::Error);
        // A failed check must not open the address in the body.
        QVERIFY(m_opener.opened.isEmpty());
    }
};

// QTEST_MAIN builds the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMore)
#include "tst_more.moc"
