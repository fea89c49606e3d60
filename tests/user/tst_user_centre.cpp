// The user centre: who is shown and in which layout, the login gate and its banner, the header requests
// ("getuserinfo") with every status, the header's fields, the member actions ("addfriend", a new
// conversation), the log lines, then the whole screen against the sample portal.

#include <QtTest>

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

#include <algorithm>

#include "FakePortal.h"
#include "LayoutCheck.h"
#include "Replies.h"
#include "SamplePortal.h"
#include "ScreenFixture.h"
#include "UiHelpers.h"
#include "app/account/LoginInterface.h"
#include "app/user/MemberActions.h"
#include "app/user/MyMsgDetailVC.h"
#include "app/user/MyVC.h"
#include "core/Config.h"
#include "core/Session.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TextField.h"
#include "platform/screens/Window.h"
#include "platform/services/Device.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ImageView.h"

using platform::NotificationBanner;
using platform::ProgressHud;
using Reply = FakePortal::Reply;

namespace {

// Keys for the header request, the list loads, the friend request and the login, as the fake
// portal routes and counts them.
const QString kInfo = QStringLiteral("plugin:getuserinfo");
const QString kList = QStringLiteral("plugin:readmyinfo");
const QString kFriend = QStringLiteral("plugin:addfriend");
const QString kLogin = QStringLiteral("plugin:login");
// The login banner's message; loginGate compares the banner with it.
const QString kBannerText = QStringLiteral("请登录后访问本页,点击本提示进入登录");

void storeLogin(const QString& uid = QStringLiteral("12"), const QString& name = QStringLiteral("欧阳小明"),
                const QString& token = QStringLiteral("tok12")) {
    auto& store = platform::UserDefaults::standard();
    store.setString(QStringLiteral("userid"), uid);
    store.setString(QStringLiteral("username"), name);
    store.setString(QStringLiteral("token"), token);
}

// Wraps activities in the portal's envelope. status is a QJsonValue so that rows can pass a
// number, a string or nothing; activities defaults to the standard member.
Reply infoReply(const QJsonValue& status, const QString& msg = {},
                const QJsonValue& activities = replies::memberInfo()) {
    return Reply::json(replies::portal(activities, status, msg));
}

// Every list load answers with status 1 and an empty array; init installs it for each test, so the
// list never holds the header tests up.
Reply emptyList() {
    return Reply::json(QJsonObject{{"status", 1}, {"msg", ""}, {"activities", QJsonArray()}});
}

// A plain titled screen: the root under member pages, and the screen that is pushed and popped to
// make a page appear again.
class Root : public platform::Screen {
public:
    Root() { setTitle(QStringLiteral("论坛")); }
};

// Collects the console lines while it lives.
class LogCapture {
public:
    LogCapture() {
        // Cleared on construction only, so the lines are still readable after the capture ends,
        // and a new capture drops those of the one before.
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { s_lines.append(text); });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }
    QStringList linesStartingWith(const QString& prefix) const {
        QStringList out;
        for (const QString& line : s_lines)
            if (line.startsWith(prefix))
                out << line;
        return out;
    }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

class TestUserCentre : public QObject, public ScreenFixture {
    Q_OBJECT

private:
    // A QPointer, so leavingBeforeTheReply can wait for the popped page to be deleted.
    QPointer<MyVC> m_vc;

    // The My tab: the own page as its stack's root.
    MyVC* openOwnPage() {
        m_vc = new MyVC;
        showAsRoot(m_vc);
        return m_vc;
    }

    // A member page as an author tap pushes it.
    MyVC* openMemberPage(const QString& uid, const QString& name) {
        showAsRoot(new Root);
        m_vc = new MyVC;
        // A null uid or name leaves its setter uncalled, so data rows can test values that are
        // absent rather than empty.
        if (!uid.isNull())
            m_vc->setUid(uid);
        if (!name.isNull())
            m_vc->setTargetusername(name);
        m_vc->setTitle(QStringLiteral("查看%1的信息").arg(name));
        m_vc->setHidesBottomBarWhenPushed(true);
        m_stack->push(m_vc, false);
        return m_vc;
    }

    // Waits until `count` header requests were sent and answered, the list loads their replies started
    // have ended, and the spinner is gone.
    bool settled(int count) {
        // Three stages: at least count header requests sent, the fixture's settle(), then no list
        // load running and no HUD with empty text. A HUD that shows text is a result and counts as
        // settled; only an empty one keeps the wait going.
        return testwait::until([&] { return m_portal->count(kInfo) >= count; }) && settle() && testwait::until([this] {
                   return !m_vc->pagedList()->isLoading() &&
                          (!ProgressHud::isShown() || !ProgressHud::text().isEmpty());
               });
    }

    QString label(const QString& name) const {
        QLabel* l = m_vc->header() ? m_vc->header()->label(name) : nullptr;
        return l ? l->text() : QStringLiteral("<none>");
    }

    NotificationBanner* bannerTitled(const QString& title) const {
        for (NotificationBanner* banner : NotificationBanner::all(window()))
            if (banner->title() == title)
                return banner;
        return nullptr;
    }

    int bannersTitled(const QString& title) const {
        int n = 0;
        for (NotificationBanner* banner : NotificationBanner::all(window()))
            n += banner->title() == title;
        return n;
    }

private Q_SLOTS:
    void init() {
        // No root here: each test installs its own, either the page itself or a Root under a
        // member page.
        setUpWithoutRoot();
        m_portal->reply(kList, emptyList());
    }

    void cleanup() { tearDown(); }

    // ---- who is shown, in which layout, with which actions

    void layoutAndActions_data() {
        QTest::addColumn<bool>("memberPage");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ownLayout");
        QTest::addColumn<bool>("actions");
        QTest::addColumn<QString>("sentUid");
        QTest::addColumn<QString>("sentName");

        // uid absent, 0, -4 or the reader's own uid all keep the own layout without actions. Only
        // another member with a name gets the member layout and the action button.
        QTest::newRow("own page") << false << QString() << QString() << true << false << "12"
                                  << "欧阳小明";
        QTest::newRow("uid absent") << true << QString() << "阿青" << true << false << "12"
                                    << "阿青";
        QTest::newRow("uid 0") << true << "0"
                               << "阿青" << true << false << "12"
                               << "阿青";
        QTest::newRow("uid -4") << true << "-4"
                                << "阿青" << true << false << "12"
                                << "阿青";
        // The own uid keeps the own layout; given as "012" it is also sent as "012", not as the
        // stored "12".
        QTest::newRow("own uid") << true << "12"
                                 << "欧阳小明" << true << false << "12"
                                 << "欧阳小明";
        QTest::newRow("own uid as 012") << true << "012"
                                        << "欧阳小明" << true << false << "012"
                                        << "欧阳小明";
        QTest::newRow("another member") << true << "7"
                                        << "阿青" << false << true << "7"
                                        << "阿青";
        // Without a name the opener asked for the own page.
        QTest::newRow("another, name absent") << true << "7" << QString() << true << false << "12"
                                              << "欧阳小明";
    }

    void layoutAndActions() {
        QFETCH(bool, memberPage);
        QFETCH(QString, uid);
        QFETCH(QString, name);
        QFETCH(bool, ownLayout);
        QFETCH(bool, actions);
        QFETCH(QString, sentUid);
        QFETCH(QString, sentName);
        storeLogin();
        // The reply echoes the member asked for, so the shown uid stays as it was sent.
        m_portal->reply(kInfo, infoReply(1, {}, replies::memberInfo(sentUid, sentName)));
        if (memberPage)
            openMemberPage(uid, name);
        else
            openOwnPage();
        // The first appearance sends three header requests when logged in; requestCounts shows
        // this.
        QVERIFY(settled(3));
        // ismyself differs from the layout: "uid absent" with a name gives ismyself false yet the
        // own layout, because the layout also depends on the uid.
        QCOMPARE(m_vc->ismyself(), !memberPage || name.isNull());
        QCOMPARE(m_vc->usesOwnLayout(), ownLayout);
        QCOMPARE(m_vc->header()->label(QStringLiteral("top1num")) != nullptr, ownLayout);
        QCOMPARE(m_vc->header()->button(MyVC::TagMessages) != nullptr, ownLayout);
        QCOMPARE(m_vc->header()->label(QStringLiteral("grouptitletext")) != nullptr, !ownLayout);
        QCOMPARE(m_vc->navigationItem().rightItem() != nullptr, actions);
        const FakePortal::Recorded sent = m_portal->last(kInfo);
        QCOMPARE(sent.formMap.value(QStringLiteral("uid")), sentUid);
        QCOMPARE(sent.formMap.value(QStringLiteral("username")), sentName);
        // The login goes in the m-prefixed fields, while uid and username name the member shown.
        // nowos and nowversion are fixed values, and there is no plain token field.
        QCOMPARE(sent.formMap.value(QStringLiteral("muid")), QStringLiteral("12"));
        QCOMPARE(sent.formMap.value(QStringLiteral("mtoken")), QStringLiteral("tok12"));
        QCOMPARE(sent.formMap.value(QStringLiteral("musername")), QStringLiteral("欧阳小明"));
        QCOMPARE(sent.formMap.value(QStringLiteral("nowos")), QStringLiteral("iOS"));
        QCOMPARE(sent.formMap.value(QStringLiteral("nowversion")), QStringLiteral("1.4"));
        QVERIFY(!sent.formMap.contains(QStringLiteral("token")));
    }

    // After a logout and another member's login elsewhere, the own page shows the new member.
    void ownPageFollowsTheStoredLogin() {
        // The page first shows member 7's login; after the logout and member 12's login, its next
        // appearance has to show 12.
        storeLogin(QStringLiteral("7"), QStringLiteral("阿青"), QStringLiteral("tok7"));
        m_portal->reply(kInfo, infoReply(1, {}, replies::memberInfo(QStringLiteral("7"), QStringLiteral("阿青"))));
        openOwnPage();
        QVERIFY(settled(3));
        QTRY_COMPARE(label(QStringLiteral("myuser")), QStringLiteral("阿青"));
        Session::shared().logout();
        storeLogin();
        m_portal->reply(kInfo, infoReply(1, {}, replies::memberInfo()));
        auto* other = new Root;
        m_stack->push(other, false);
        m_stack->pop(false);
        // Push and pop make the page appear again, which adds two requests to the first three,
        // five in all.
        QVERIFY(settled(5));
        QTRY_COMPARE(label(QStringLiteral("myuser")), QStringLiteral("欧阳小明"));
        QCOMPARE(m_portal->last(kInfo).formMap.value(QStringLiteral("uid")), QStringLiteral("12"));
        QVERIFY(m_vc->usesOwnLayout());
        QVERIFY(!m_vc->navigationItem().rightItem());
    }

    // ---- request counts

    void requestCounts_data() {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("first");
        QTest::newRow("logged in") << true << 3;
        QTest::newRow("logged out") << false << 2;
    }

    // A logged-out first appearance sends two requests instead of three; every later appearance
    // adds two in both cases.
    void requestCounts() {
        QFETCH(bool, loggedIn);
        QFETCH(int, first);
        if (loggedIn)
            storeLogin();
        m_portal->reply(kInfo, loggedIn ? infoReply(1) : infoReply(2, QStringLiteral("请登录后查看"), QJsonObject()));
        openOwnPage();
        QVERIFY(settled(first));
        QTRY_VERIFY(!ProgressHud::isShown());
        QCOMPARE(m_portal->count(kInfo), first);
        // Every later appearance asks twice.
        m_stack->push(new Root, false);
        m_stack->pop(false);
        QVERIFY(settled(first + 2));
        QTRY_VERIFY(!ProgressHud::isShown());
        QCOMPARE(m_portal->count(kInfo), first + 2);
        if (!loggedIn) {
            // Absent login values are left out, not sent empty.
            const QMap<QString, QString> form = m_portal->last(kInfo).formMap;
            // Each field is checked for absence, since a field sent empty would still be present
            // in the map.
            for (const char* field : {"muid", "mtoken", "musername", "uid", "username"})
                QVERIFY2(!form.contains(QLatin1String(field)), field);
        }
    }

    // ---- the login gate

    // Asked again while the closed container is still on its way out, the page presents a new one.
    void loginAgainRightAfterClosing() {
        openOwnPage();
        QTRY_VERIFY(bannerTitled(QStringLiteral("友情提示")));
        // Runs once with each way of closing. Right after either close the old container still
        // exists (QPointer closed is set), yet showLogin makes a new one; the old one then goes,
        // and the new one becomes the top modal.
        for (const bool cancelled : {true, false}) {
            m_vc->showLogin();
            QTRY_VERIFY(m_vc->container());
            QPointer<BaseAccontContainer> closed = m_vc->container();
            if (cancelled)
                m_vc->showCancelContainer();
            else
                m_vc->showDidContainer();
            QVERIFY(closed);
            m_vc->showLogin();
            QVERIFY(m_vc->container());
            QVERIFY(m_vc->container() != closed.data());
            QTRY_VERIFY(!closed);
            QTRY_COMPARE(m_window->topModal(), m_vc->container());
            m_vc->showCancelContainer();
            QTRY_VERIFY(!m_window->topModal());
        }
    }

    void loginGate() {
        openOwnPage();
        // The first load says so, and one banner (not two) offers the login.
        QTRY_VERIFY(bannerTitled(QStringLiteral("友情提示")));
        NotificationBanner* banner = bannerTitled(QStringLiteral("友情提示"));
        QCOMPARE(banner->message(), kBannerText);
        QCOMPARE(banner->type(), NotificationBanner::Type::Message);
        // The login banner stays 20 seconds; the error banner in headerFailureBanner stays 10.
        QCOMPARE(banner->duration(), 20.0);
        QCOMPARE(bannersTitled(QStringLiteral("友情提示")), 1);
        // Logged out, the first appearance asks twice.
        QTRY_COMPARE(m_portal->count(kInfo), 2);

        // A tap presents the container over this screen; a second ask presents no second one.
        banner->tap();
        QTRY_VERIFY(m_vc->container());
        QCOMPARE(m_window->topModal(), m_vc->container());
        QPointer<BaseAccontContainer> first = m_vc->container();
        // Asking for the login while a container is up returns that same container and leaves one
        // modal.
        m_vc->showLogin();
        QCOMPARE(m_vc->container(), first.data());
        QCOMPARE(m_window->modalStack().size(), 1);

        // A refused password shows the error look and keeps the container.
        m_portal->reply(kLogin, Reply::json(QJsonObject{{"status", 1}, {"activities", QJsonObject{{"status", -2}}}}));
        LoginInterface* login = first->loginInterface();
        login->usernameField()->setText(QStringLiteral("欧阳小明"));
        login->passwordField()->setText(QStringLiteral("wrong"));
        uitest::tap(uitest::findByName(login, QStringLiteral("loginButton")));
        {
            ProgressHud::Look look = ProgressHud::Look::Spinner;
            QVERIFY(uitest::waitForHudText(QStringLiteral("密码错误"), &look));
            QCOMPARE(look, ProgressHud::Look::Error);
        }
        QVERIFY(m_vc->container());

        // Cancelled: dismissed, the banner comes back with the screen.
        uitest::tap(uitest::findByName(first, QStringLiteral("closeButton")));
        QTRY_VERIFY(!m_window->topModal());
        QTRY_VERIFY(bannerTitled(QStringLiteral("友情提示")));

        // A login: dismissed, "登陆成功", and the header asks with the new login.
        m_portal->reply(
            kLogin,
            Reply::json(QJsonObject{
                {"status", 1},
                {"activities",
                 QJsonObject{{"status", 1},
                             {"uid", 12},
                             {"token", "tok12"},
                             {"username", QString::fromLatin1(QStringLiteral("欧阳小明").toUtf8().toBase64())}}}}));
        m_portal->reply(kInfo, infoReply(1));
        bannerTitled(QStringLiteral("友情提示"))->tap();
        QTRY_VERIFY(m_vc->container());
        login = m_vc->container()->loginInterface();
        login->usernameField()->setText(QStringLiteral("欧阳小明"));
        login->passwordField()->setText(QStringLiteral("123456"));
        uitest::tap(uitest::findByName(login, QStringLiteral("loginButton")));
        QTRY_VERIFY(!m_vc->container());
        // The asks of the page's return from the cancelled login can reach the server after the new ones, on
        // other connections: waited for is an ask with the new login, wherever it stands.
        const auto askedWithTheLogin = [this] {
            const QList<FakePortal::Recorded> asks = m_portal->requests(kInfo);
            return std::any_of(asks.begin(), asks.end(), [](const FakePortal::Recorded& ask) {
                return ask.formMap.value(QStringLiteral("muid")) == QLatin1String("12");
            });
        };
        QTRY_VERIFY(askedWithTheLogin());
        QTRY_COMPARE(label(QStringLiteral("myuser")), QStringLiteral("欧阳小明"));
    }

    void loggedOutFirstLoadSaysSo() {
        m_portal->reply(kInfo, infoReply(2, QStringLiteral("请登录后查看"), QJsonObject()));
        QStringList errors;
        QObject context;
        // The window is shown before the HUD is read and connected, so the first load's HUD is
        // caught. context ends the connection when the test returns.
        window()->makeKeyAndVisible();
        QVERIFY(ProgressHud::shared());
        connect(ProgressHud::shared(), &ProgressHud::stateChanged, &context, [&errors] {
            if (ProgressHud::look() == ProgressHud::Look::Error)
                errors << ProgressHud::text();
        });
        openOwnPage();
        QVERIFY(settled(2));
        QTRY_VERIFY(errors.contains(QStringLiteral("需要重新登录后才能访问此页面")));
        // The first error is the first load's text; the expired-login text comes later in the same
        // run.
        QCOMPARE(errors.first(), QStringLiteral("请登录后访问"));
    }

    // ---- header replies

    void headerStatus_data() {
        QTest::addColumn<bool>("second");
        QTest::addColumn<QJsonValue>("status");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("hud");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("attached");

        // The first request comes with a new header, whose name is empty until a reply fills it; the second
        // finds the name of the reply before.
        const QString expired = QStringLiteral("请登录后查看");
        for (bool second : {false, true}) {
            const char* which = second ? "second" : "first";
            const QString kept = second ? QStringLiteral("旧名字") : QString();
            // Status 0 or "-1" shows msg in an alert with no HUD, keeps the name and detaches the
            // table.
            QTest::addRow("%s: 0", which) << second << QJsonValue(0) << "用户不存在"
                                          << "用户不存在"
                                          << "" << kept << false;
            QTest::addRow("%s: -1", which) << second << QJsonValue("-1") << "出错了"
                                           << "出错了"
                                           << "" << kept << false;
            // A refusal that says nothing shows the screen's failure text, never an empty alert.
            QTest::addRow("%s: missing", which) << second << QJsonValue() << ""
                                                << "无法获取数据,请检查网络或重试"
                                                << "" << kept << false;
            QTest::addRow("%s: 0, blank msg", which) << second << QJsonValue(0) << "   "
                                                     << "无法获取数据,请检查网络或重试"
                                                     << "" << kept << false;
            // 1 as a number or as a string fills the name from the reply and attaches the table.
            QTest::addRow("%s: 1", which) << second << QJsonValue(1) << ""
                                          << ""
                                          << ""
                                          << "欧阳小明" << true;
            QTest::addRow("%s: \"1\"", which) << second << QJsonValue("1") << ""
                                              << ""
                                              << ""
                                              << "欧阳小明" << true;
            // Status 2 shows msg in the error HUD and attaches the table; the second call also
            // replaces the name with the guest name.
            QTest::addRow("%s: 2 other", which) << second << QJsonValue(2) << "资料不公开"
                                                << ""
                                                << "资料不公开" << (second ? QStringLiteral("游客") : kept) << true;
        }
        // An expired login on the first load shows msg itself; on the second it shows the fixed
        // re-login text and the guest name.
        QTest::newRow("first: 2 expired") << false << QJsonValue(2) << expired << "" << expired << QString() << true;
        QTest::newRow("second: 2 expired") << true << QJsonValue("2") << expired << ""
                                           << "需要重新登录后才能访问此页面"
                                           << "游客" << true;
    }

    void headerStatus() {
        QFETCH(bool, second);
        QFETCH(QJsonValue, status);
        QFETCH(QString, msg);
        QFETCH(QString, alert);
        QFETCH(QString, hud);
        QFETCH(QString, name);
        QFETCH(bool, attached);
        storeLogin();
        // The first load gives a name to keep, so the rows can tell a kept name from an
        // overwritten one.
        m_portal->reply(kInfo, infoReply(1, {}, replies::memberInfo(QStringLiteral("12"), QStringLiteral("旧名字"))));
        openOwnPage();
        QVERIFY(settled(3));
        QTRY_VERIFY(!ProgressHud::isShown());
        QTRY_COMPARE(label(QStringLiteral("myuser")), QStringLiteral("旧名字"));
        QJsonObject body{{"msg", msg}, {"activities", replies::memberInfo()}};
        // QJsonValue() is Null, so a row with a null status leaves the field out of the body
        // altogether.
        if (!status.isNull())
            body.insert(QStringLiteral("status"), status);
        m_portal->reply(kInfo, Reply::json(body));
        // Counted first, so only the request started below is measured.
        const int before = m_portal->count(kInfo);
        const int listBefore = m_portal->count(kList);
        if (second)
            m_vc->updateinfo();
        else
            m_vc->initvc();
        if (!hud.isEmpty()) {
            ProgressHud::Look look = ProgressHud::Look::Spinner;
            QVERIFY(uitest::waitForHudText(hud, &look));
            QCOMPARE(look, ProgressHud::Look::Error);
        }
        QTRY_COMPARE(m_portal->count(kInfo), before + 1);
        if (!alert.isEmpty()) {
            QTRY_VERIFY(uitest::currentAlert());
            QCOMPARE(uitest::currentAlert()->message(), alert);
            QCOMPARE(uitest::currentAlert()->title(), QString());
        }
        QTRY_COMPARE(label(QStringLiteral("myuser")), name);
        QTRY_VERIFY(!ProgressHud::isShown() || !ProgressHud::text().isEmpty());
        // A data source is present exactly in the rows marked attached: statuses 1 and 2.
        QCOMPARE(m_vc->threadtable()->dataSource() != nullptr, attached);
        // Only a status of 1 loads the current tab.
        const bool loads = status.toVariant().toString() == QLatin1String("1");
        if (loads)
            QTRY_COMPARE(m_portal->count(kList), listBefore + 1);
        // Checks again after the wait that no second list load followed.
        QCOMPARE(m_portal->count(kList), listBefore + (loads ? 1 : 0));
    }

    // A long name shares its line with the registration date: the date shows whole, the name ends in "…",
    // and no text of the header is cut or overlaps another, on both layouts.
    void longNameBesideTheDate_data() {
        QTest::addColumn<bool>("memberPage");
        QTest::newRow("own page") << false;
        QTest::newRow("member page") << true;
    }

    void longNameBesideTheDate() {
        QFETCH(bool, memberPage);
        const QString longName = QStringLiteral("本城老街美食探店达人欧阳明轩");
        storeLogin();
        // The member uid 4088 gives the member layout; the long grouptitle and credits also fill
        // the header's other labels.
        QJsonObject info = replies::memberInfo(memberPage ? QStringLiteral("4088") : QStringLiteral("12"), longName);
        QJsonObject base = info.value("base").toObject();
        base.insert("grouptitle", QStringLiteral("本城论坛资深美食版块荣誉版主"));
        base.insert("credits", QStringLiteral("128860"));
        info.insert("base", base);
        m_portal->reply(kInfo, infoReply(1, {}, info));
        if (memberPage)
            openMemberPage(QStringLiteral("4088"), longName);
        else
            openOwnPage();
        QVERIFY(settled(3));
        QTRY_COMPARE(label(QStringLiteral("myuser")), longName);
        QCOMPARE(label(QStringLiteral("userregdate")), QStringLiteral("注册于2012-03-15"));
        // layoutcheck reports texts that are cut or overlap; the report names each one.
        const QStringList faults = layoutcheck::findings(m_vc->header());
        QVERIFY2(faults.isEmpty(), qPrintable(layoutcheck::report(QStringLiteral("header"), faults)));
        QLabel* name = m_vc->header()->label(QStringLiteral("myuser"));
        QLabel* date = m_vc->header()->label(QStringLiteral("userregdate"));
        QVERIFY(name->geometry().right() < date->geometry().left());
        QVERIFY(m_vc->header()->rect().contains(date->geometry()));
        // The date's full width fits its label, so only the name gives way.
        QVERIFY(date->fontMetrics().horizontalAdvance(date->text()) <= date->contentsRect().width());
    }

    void headerFill() {
        storeLogin();
        // Held, so the header can be checked before any reply arrives; all three asks are then
        // released one by one.
        m_portal->reply(kInfo, infoReply(1).held());
        openOwnPage();
        // Before the reply.
        QTRY_VERIFY(m_vc->header());
        QCOMPARE(label(QStringLiteral("userregdate")), QStringLiteral("创建于2012-00-00"));
        QCOMPARE(label(QStringLiteral("btn1name")), QStringLiteral("主题"));
        QCOMPARE(label(QStringLiteral("top3name")), QStringLiteral("订单"));
        QCOMPARE(m_vc->header()->avatar()->placeholder().isNull(), false);
        QTRY_COMPARE(m_portal->count(kInfo), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(m_portal->release(kInfo));
        QVERIFY(settled(3));
        QTRY_COMPARE(label(QStringLiteral("myuser")), QStringLiteral("欧阳小明"));
        QCOMPARE(label(QStringLiteral("userregdate")), QStringLiteral("注册于2012-03-15"));
        // These numbers come from the standard member in replies::memberInfo.
        QCOMPARE(label(QStringLiteral("btn1num")), QStringLiteral("14"));
        QCOMPARE(label(QStringLiteral("btn2num")), QStringLiteral("52"));
        QCOMPARE(label(QStringLiteral("btn3num")), QStringLiteral("3"));
        QCOMPARE(label(QStringLiteral("btn4num")), QStringLiteral("6"));
        QCOMPARE(label(QStringLiteral("btn5num")), QStringLiteral("1280"));
        QCOMPARE(label(QStringLiteral("top1num")), QStringLiteral("2"));
        QCOMPARE(label(QStringLiteral("top2num")), QStringLiteral("4"));
        QCOMPARE(label(QStringLiteral("top3num")), QStringLiteral("0"));
        QCOMPARE(label(QStringLiteral("top4num")), QStringLiteral("128.5"));
        // The avatar URL is the portal's base URL with the avatar path for uid 12 at the middle
        // size.
        QCOMPARE(m_vc->header()->avatar()->imageUrl(),
                 QUrl(m_portal->baseUrl().toString() + QStringLiteral("/uc_server/avatar.php?uid=12&size=middle")));
        // Plain text, so a name containing markup shows as written.
        QCOMPARE(m_vc->header()->label(QStringLiteral("myuser"))->textFormat(), Qt::PlainText);
        QCOMPARE(m_vc->threadtable()->tableHeaderView(), static_cast<QWidget*>(m_vc->header()));
        // The header is the screen's width and 142 points high.
        QCOMPARE(m_vc->header()->size(), QSize(320, 142));
        QCOMPARE(m_vc->threadtable()->backgroundColor(), QColor(212, 212, 212));
    }

    void memberHeaderFill() {
        storeLogin();
        m_portal->reply(kInfo, infoReply(1, {}, replies::memberInfo(QStringLiteral("7"), QStringLiteral("阿青"))));
        openMemberPage(QStringLiteral("7"), QStringLiteral("阿青"));
        QVERIFY(settled(3));
        QTRY_COMPARE(label(QStringLiteral("grouptitletext")), QStringLiteral("会员等级:中级会员"));
        QCOMPARE(label(QStringLiteral("myuser")), QStringLiteral("阿青"));
        QCOMPARE(label(QStringLiteral("top1num")), QStringLiteral("<none>"));
    }

    // Values of the wrong kind read as missing: the labels keep what they showed.
    void headerWrongKinds_data() {
        QTest::addColumn<QJsonValue>("activities");
        QTest::newRow("a list") << QJsonValue(QJsonArray{1, 2});
        QTest::newRow("a text") << QJsonValue("x");
        QTest::newRow("parts of wrong kinds") << QJsonValue(
            QJsonObject{{"base", QJsonArray{}}, {"count", "9"}, {"tuan", QJsonObject{{"money", QJsonArray{}}}}});
        QTest::newRow("fields of wrong kinds")
            << QJsonValue(QJsonObject{{"base", QJsonObject{{"username", QJsonObject{}}, {"uid", QJsonArray{}}}}});
    }

    void headerWrongKinds() {
        QFETCH(QJsonValue, activities);
        storeLogin();
        m_portal->reply(kInfo, infoReply(1, {}, activities));
        openOwnPage();
        QVERIFY(settled(3));
        QTRY_VERIFY(!ProgressHud::isShown());
        // Wrong kinds leave every label at its default and the uid at the stored 12.
        QCOMPARE(label(QStringLiteral("myuser")), QString());
        QCOMPARE(label(QStringLiteral("btn1num")), QStringLiteral("0"));
        QCOMPARE(label(QStringLiteral("top4num")), QStringLiteral("0"));
        QCOMPARE(label(QStringLiteral("userregdate")), QStringLiteral("创建于2012-00-00"));
        QCOMPARE(m_vc->uid(), QStringLiteral("12"));
    }

    void headerFailureBanner() {
        storeLogin();
        // An HTTP 500 for all three asks ends in the error banner, not an alert.
        m_portal->reply(kInfo, Reply::json(QByteArray("{}"), 500));
        openOwnPage();
        QVERIFY(settled(3));
        QTRY_VERIFY(bannerTitled(QStringLiteral("哎呀,无法查看此用户")));
        NotificationBanner* banner = bannerTitled(QStringLiteral("哎呀,无法查看此用户"));
        QCOMPARE(banner->message(), QStringLiteral("可能用户不存在 或 请检查网络或重试一下!"));
        QCOMPARE(banner->type(), NotificationBanner::Type::Error);
        QCOMPARE(banner->duration(), 10.0);
        QTRY_VERIFY(!ProgressHud::isShown());
        // A tap says the member is asked for again, and asks.
        m_portal->reply(kInfo, infoReply(1));
        const int before = m_portal->count(kInfo);
        // A tap puts up a second banner and sends exactly one more request, whose reply fills the
        // name.
        banner->tap();
        QTRY_VERIFY(bannerTitled(QStringLiteral("已经重新请求！")));
        QTRY_COMPARE(m_portal->count(kInfo), before + 1);
        QTRY_COMPARE(label(QStringLiteral("myuser")), QStringLiteral("欧阳小明"));
    }

    // The reply of a screen that is gone touches nothing; the HUD still goes.
    void leavingBeforeTheReply() {
        storeLogin();
        // Held and never released; the page is popped while its three asks are open.
        m_portal->reply(kInfo, infoReply(1).held());
        openMemberPage(QStringLiteral("7"), QStringLiteral("阿青"));
        QTRY_COMPARE(m_portal->count(kInfo), 3);
        m_stack->pop(false);
        QTRY_VERIFY(!m_vc);
        QTRY_VERIFY(!ProgressHud::isShown());
    }

    // ---- member actions

    void memberActions() {
        storeLogin();
        m_portal->reply(kInfo, infoReply(1, {}, replies::memberInfo(QStringLiteral("7"), QStringLiteral("阿青"))));
        openMemberPage(QStringLiteral("7"), QStringLiteral("阿青"));
        QVERIFY(settled(3));
        platform::BarButtonItem* item = m_vc->navigationItem().rightItem();
        QVERIFY(item);
        uitest::tap(m_stack->navigationBar()->rightButton());
        QTRY_VERIFY(uitest::currentAlert());
        platform::AlertView* alert = uitest::currentAlert();
        QCOMPARE(alert->title(), QStringLiteral("用户操作"));
        QCOMPARE(alert->message(), QString());
        // Cancel first, then the friend request in the destructive role, then the message and
        // follow buttons.
        QCOMPARE(alert->buttonTitles(), (QStringList{"取消", "加为好友", "发送消息", "关注"}));
        QCOMPARE(alert->buttonRole(0), platform::AlertView::Role::Cancel);
        QCOMPARE(alert->buttonRole(1), platform::AlertView::Role::Destructive);
        // "关注" does nothing.
        QVERIFY(uitest::tapAlertButton(QStringLiteral("关注")));
        QVERIFY(!uitest::currentAlert());
        QCOMPARE(m_stack->topViewController(), m_vc.data());
        QCOMPARE(m_portal->count(kFriend), 0);

        // "发送消息" opens a new conversation with the member.
        m_vc->actions()->offer();
        QVERIFY(uitest::tapAlertButton(QStringLiteral("发送消息")));
        QTRY_VERIFY(qobject_cast<MyMsgDetailVC*>(m_stack->topViewController()));
        auto* conversation = qobject_cast<MyMsgDetailVC*>(m_stack->topViewController());
        // A new conversation: plid "0", the member as frienduid, and the title built from the
        // member's name.
        QCOMPARE(conversation->plid(), QStringLiteral("0"));
        QCOMPARE(conversation->frienduid(), QStringLiteral("7"));
        QCOMPARE(conversation->title(), QStringLiteral("给阿青发送消息"));
        QVERIFY(conversation->hidesBottomBarWhenPushed());
        // The back item belongs to the member page, which is the screen under the pushed
        // conversation.
        platform::BarButtonItem* back = m_vc->navigationItem().backItem();
        QVERIFY(back);
        QCOMPARE(back->backgroundImageName(), QStringLiteral("btn_navleft.png"));
        QCOMPARE(back->backgroundCapInsets(), (platform::EdgeInsets{0, 18, 0, 8}));
    }

    void addFriendStatus_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("hud");
        QTest::addColumn<bool>("success");
        // Success holds for 1, "1" and " 1x"; 0, 2, "-1", a list, a missing status and a body that
        // is not JSON all fail.
        QTest::newRow("1") << QByteArray(R"({"status":1})") << 200 << "添加好友请求成功" << true;
        QTest::newRow("\"1\"") << QByteArray(R"({"status":"1"})") << 200 << "添加好友请求成功" << true;
        QTest::newRow("\" 1x\"") << QByteArray(R"({"status":" 1x"})") << 200 << "添加好友请求成功" << true;
        QTest::newRow("0") << QByteArray(R"({"status":0,"msg":"已经是好友"})") << 200 << "添加好友请求失败" << false;
        QTest::newRow("2") << QByteArray(R"({"status":2})") << 200 << "添加好友请求失败" << false;
        QTest::newRow("-1") << QByteArray(R"({"status":"-1"})") << 200 << "添加好友请求失败" << false;
        QTest::newRow("missing") << QByteArray(R"({"msg":"x"})") << 200 << "添加好友请求失败" << false;
        QTest::newRow("a list") << QByteArray(R"({"status":[1]})") << 200 << "添加好友请求失败" << false;
        QTest::newRow("no JSON") << QByteArray(" ") << 200 << "添加好友请求失败" << false;
    }

    void addFriendStatus() {
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        QFETCH(QString, hud);
        QFETCH(bool, success);
        storeLogin();
        m_portal->reply(kInfo, infoReply(1, {}, replies::memberInfo(QStringLiteral("7"), QStringLiteral("阿青"))));
        openMemberPage(QStringLiteral("7"), QStringLiteral("阿青"));
        QVERIFY(settled(3));
        QTRY_VERIFY(!ProgressHud::isShown());
        m_portal->reply(kFriend, Reply::json(body, code));
        m_vc->actions()->offer();
        QVERIFY(uitest::tapAlertButton(QStringLiteral("加为好友")));
        {
            ProgressHud::Look look = ProgressHud::Look::Spinner;
            QVERIFY(uitest::waitForHudText(hud, &look));
            QCOMPARE(look, success ? ProgressHud::Look::Success : ProgressHud::Look::Error);
        }
        const FakePortal::Recorded sent = m_portal->last(kFriend);
        QCOMPARE(sent.formMap.value(QStringLiteral("touid")), QStringLiteral("7"));
        QCOMPARE(sent.formMap.value(QStringLiteral("tousername")), QStringLiteral("阿青"));
        QCOMPARE(sent.formMap.value(QStringLiteral("uid")), QStringLiteral("12"));
        QCOMPARE(sent.formMap.value(QStringLiteral("username")), QStringLiteral("欧阳小明"));
        QCOMPARE(sent.formMap.value(QStringLiteral("token")), QStringLiteral("tok12"));
        // Five fields: the member's uid and name plus the reader's login, with no extras.
        QCOMPARE(sent.formMap.size(), 5);
    }

    void addFriendFailures() {
        storeLogin();
        m_portal->reply(kInfo, infoReply(1, {}, replies::memberInfo(QStringLiteral("7"), QStringLiteral("阿青"))));
        openMemberPage(QStringLiteral("7"), QStringLiteral("阿青"));
        QVERIFY(settled(3));
        QTRY_VERIFY(!ProgressHud::isShown());
        // A network failure: the HUD goes, the screen's banner comes.
        m_portal->reply(kFriend, Reply::json(QByteArray("{}"), 502));
        m_vc->actions()->addFriend();
        QTRY_VERIFY(bannerTitled(QStringLiteral("哎呀,无法查看此用户")));
        QTRY_VERIFY(!ProgressHud::isShown());
        // Logged out: the alert, nothing sent.
        platform::UserDefaults::standard().clear();
        const int before = m_portal->count(kFriend);
        m_vc->actions()->addFriend();
        QTRY_VERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->message(), QStringLiteral("请登录后操作"));
        QCOMPARE(m_portal->count(kFriend), before);
    }

    // ---- log lines never show a token

    void logLinesMaskTokens() {
        storeLogin(QStringLiteral("12"), QStringLiteral("欧阳小明"), QStringLiteral("secret-token-99"));
        m_portal->reply(kInfo, infoReply(1, {}, replies::memberInfo(QStringLiteral("7"), QStringLiteral("阿青"))));
        m_portal->reply(kFriend, Reply::json(QJsonObject{{"status", 1}}));
        // Created before the page opens, so the first header request's log line is captured too.
        LogCapture log;
        openMemberPage(QStringLiteral("7"), QStringLiteral("阿青"));
        QVERIFY(settled(3));
        m_vc->actions()->addFriend();
        QVERIFY(uitest::waitForHudText(QStringLiteral("添加好友请求成功")));
        QTRY_VERIFY(m_portal->count(kList) >= 1);
        QVERIFY(!log.linesStartingWith(QStringLiteral("post userinfo:")).isEmpty());
        QTRY_VERIFY(log.linesStartingWith(QStringLiteral("dict:")).size() >= 2);
        // The token's text appears in no line at all.
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains(QStringLiteral("secret-token-99")), qPrintable(line));
        // The forms with a token show it masked: the header's, the list's and the friend request's.
        int masked = 0;
        for (const QString& line :
             log.linesStartingWith(QStringLiteral("post userinfo:")) + log.linesStartingWith(QStringLiteral("dict:"))) {
            // Lines that carry a token field must show it as "***"; the header, the list and the
            // friend request each give at least one.
            if (!line.contains(QStringLiteral("token")))
                continue;
            QVERIFY2(line.contains(QStringLiteral("***")), qPrintable(line));
            ++masked;
        }
        QVERIFY(masked >= 3);
    }

    // ---- against the sample portal

    void samplePortal() {
        // The same sample server as the conversation tests, with member 10086 as the reader.
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QVERIFY(sample.start(0));
        Config::instance().forumBaseUrl = sample.baseUrl();
        storeLogin(QStringLiteral("10086"), QStringLiteral("欧阳小明"),
                   QStringLiteral("5f2b8c1e9a7d4e3b8c6a1f0e2d4b6a8c"));
        openOwnPage();
        QTRY_COMPARE(label(QStringLiteral("myuser")), QStringLiteral("欧阳小明"));
        QCOMPARE(label(QStringLiteral("userregdate")), QStringLiteral("注册于2012-03-15"));
        QCOMPARE(label(QStringLiteral("btn4num")), QStringLiteral("3"));
        QCOMPARE(label(QStringLiteral("btn3num")), QStringLiteral("3"));
        QCOMPARE(label(QStringLiteral("top2num")), QStringLiteral("3"));
        // The sample gives "128.50", while the fake reply in headerFill gives "128.5".
        QCOMPARE(label(QStringLiteral("top4num")), QStringLiteral("128.50"));
        QVERIFY(label(QStringLiteral("btn1num")).toInt() > 0);
        QTRY_VERIFY(!ProgressHud::isShown());

        // Another member's page, and a friend request to them.
        auto* page = new MyVC;
        page->setUid(QStringLiteral("4105"));
        page->setTargetusername(QStringLiteral("北门小李"));
        page->setTitle(QStringLiteral("查看北门小李的信息"));
        m_stack->push(page, false);
        // m_vc is moved to the pushed page, so label() reads that page's header.
        m_vc = page;
        QTRY_COMPARE(label(QStringLiteral("myuser")), QStringLiteral("北门小李"));
        QCOMPARE(label(QStringLiteral("grouptitletext")), QStringLiteral("会员等级:注册会员"));
        QTRY_VERIFY(!ProgressHud::isShown());
        page->actions()->addFriend();
        QVERIFY(uitest::waitForHudText(QStringLiteral("添加好友请求成功")));
        // A friend already.
        m_stack->pop(false);
        // Member 10087 is already the reader's friend in the sample, so the request is refused.
        auto* friendPage = new MyVC;
        friendPage->setUid(QStringLiteral("10087"));
        friendPage->setTargetusername(QStringLiteral("上官小红"));
        m_stack->push(friendPage, false);
        m_vc = friendPage;
        QTRY_COMPARE(label(QStringLiteral("myuser")), QStringLiteral("上官小红"));
        QTRY_VERIFY(!ProgressHud::isShown());
        friendPage->actions()->addFriend();
        QVERIFY(uitest::waitForHudText(QStringLiteral("添加好友请求失败")));
    }
};

QTEST_MAIN(TestUserCentre)
#include "tst_user_centre.moc"
