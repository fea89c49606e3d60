/*
 * Qt Test suite for the MoreBindTgVC binding screen, run against a FakePortal and the shared
 * UserDefaults. Each test follows one order: store a forum login with logIn, register the portal's
 * reply for kBind, push a fresh screen with open, fill the fields with type, then tap the button.
 * It then checks the HUD's text and look, the tg_bind_* keys and whether the screen left the
 * stack. ScreenFixture supplies m_stack, m_portal and window(), and init/cleanup rebuild it around
 * every test. The last test replaces the fake with a running SamplePortal.
 */
#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

#include "FakePortal.h"
#include "SamplePortal.h"
#include "ScreenFixture.h"
#include "UiHelpers.h"
#include "app/groupbuy/MoreBindTgVC.h"
#include "core/Config.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TextField.h"
#include "platform/screens/Window.h"
#include "platform/services/UserDefaults.h"

using platform::ProgressHud;
using platform::UserDefaults;
using Reply = FakePortal::Reply;

namespace {

// FakePortal replies and request counts are keyed by this path, so replies must be registered
// under it before the tap.
const QString kBind = QStringLiteral("/api/bindaccount.php");

// The stored value of a key as "type:value", or "-" when it is not stored.
QString stored(const QString& key) {
    // An invalid QVariant means the key was never stored. The type name lets rows tell a JSON
    // number from the same digits as text: a uid of 5 reads "qlonglong:5", while "7" reads
    // "QString:7".
    const QVariant value = UserDefaults::standard().object(key);
    if (!value.isValid())
        return QStringLiteral("-");
    return QString::fromLatin1(value.typeName()) + QLatin1Char(':') + value.toString();
}

} // namespace

// m_stack, m_portal, setUp, tearDown and window() come from ScreenFixture, not from this class.
class TestBinding : public QObject, public ScreenFixture {
    Q_OBJECT

private:
    // QPointer turns null if the screen object is destroyed, so comparisons after a pop never
    // touch a dangling pointer.
    QPointer<MoreBindTgVC> m_bind;

    // Takes QVariants so checksInOrder rows can pass an invalid or empty name or token. The
    // default token contains '+' and '/' so bindRequest can prove mtoken arrives unaltered.
    void logIn(const QVariant& name = QStringLiteral("欧阳小明"), const QVariant& token = QStringLiteral("tok+en/1")) {
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setString(QStringLiteral("userid"), QStringLiteral("10086"));
        defaults.setObject(QStringLiteral("username"), name);
        defaults.setObject(QStringLiteral("token"), token);
    }

    // Pushes above the root screen from init, so the stack holds two screens, and a successful
    // bind shows as the stack dropping back to one.
    MoreBindTgVC* open() {
        m_bind = new MoreBindTgVC;
        m_bind->setTitle(QStringLiteral("绑定团购帐号"));
        m_bind->setHidesBottomBarWhenPushed(true);
        m_stack->push(m_bind, false);
        return m_bind;
    }

    // Sets the text directly, without key events, so the tests need no focus.
    void type(const QString& name, const QString& password) {
        m_bind->username()->setText(name);
        m_bind->password()->setText(password);
    }

private Q_SLOTS:
    // Runs before every test function and every data row, giving each a fresh root screen and a
    // known app key for the request's appkey field.
    void init() {
        setUp(titledScreen(QStringLiteral("更多")));
        Config::instance().appKey = QStringLiteral("testappkey");
    }

    // Runs after each test so no screen, reply or HUD state leaks into the next.
    void cleanup() { tearDown(); }

    void layout() {
        open();
        QCOMPARE(m_bind->username()->geometry(), QRect(28, 22, 248, 37));
        QCOMPARE(m_bind->username()->placeholderText(), QStringLiteral("团购用户名"));
        QCOMPARE(m_bind->username()->returnKeyType(), platform::TextField::ReturnKey::Next);
        QCOMPARE(m_bind->password()->geometry(), QRect(28, 74, 248, 37));
        QCOMPARE(m_bind->password()->placeholderText(), QStringLiteral("团购密码"));
        QVERIFY(m_bind->password()->isSecureTextEntry());
        QCOMPARE(m_bind->loginButton()->geometry(), QRect(22, 124, 276, 39));
        QCOMPARE(m_bind->loginButton()->text(), QStringLiteral("登录并绑定"));
        auto* note = m_bind->findChild<QLabel*>(QStringLiteral("bindNote"));
        QVERIFY(note);
        QCOMPARE(note->text(), QStringLiteral("注:新注册会员的团购帐号与论坛帐号相同"));
    }

    // The checks run in order and stop at the first that fails; nothing is sent then.
    void checksInOrder_data() {
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("token");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("hud");
        // An invalid QVariant stands for a key that was never stored.
        const QVariant none;
        const QVariant name = QStringLiteral("欧阳小明");
        const QVariant token = QStringLiteral("tok");
        // The login check comes before the field checks: with both fields empty this row still
        // gets kNotLoggedIn, not kNoUserName.
        QTest::newRow("no stored name") << none << token << ""
                                        << "" << MoreBindTgVC::kNotLoggedIn;
        QTest::newRow("empty stored name") << QVariant(QStringLiteral("")) << token << "tg"
                                           << "pw" << MoreBindTgVC::kNotLoggedIn;
        QTest::newRow("no token") << name << none << "tg"
                                  << "pw" << MoreBindTgVC::kNotLoggedIn;
        QTest::newRow("empty token") << name << QVariant(QStringLiteral("")) << "tg"
                                     << "pw" << MoreBindTgVC::kNotLoggedIn;
        // With both fields empty the user name is reported first, not the password.
        QTest::newRow("no user name, no password") << name << token << ""
                                                   << "" << MoreBindTgVC::kNoUserName;
        QTest::newRow("no user name") << name << token << ""
                                      << "pw" << MoreBindTgVC::kNoUserName;
        QTest::newRow("no password") << name << token << "tg"
                                     << "" << MoreBindTgVC::kNoPassword;
    }

    void checksInOrder() {
        QFETCH(QVariant, name);
        QFETCH(QVariant, token);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, hud);
        logIn(name, token);
        open();
        type(user, password);
        uitest::tap(m_bind->loginButton());
        QCOMPARE(ProgressHud::text(), hud);
        QCOMPARE(ProgressHud::look(), ProgressHud::Look::Error);
        // Every refusal must stop before the network: no request may be recorded, and the bind
        // screen must stay on top.
        QVERIFY(m_portal->flush());
        QCOMPARE(m_portal->requests().size(), 0);
        QCOMPARE(m_stack->topViewController(), m_bind.data());
    }

    // What goes on the wire.
    void bindRequest() {
        logIn();
        // An error reply keeps the screen in place, so this test only inspects the outgoing
        // request.
        m_portal->reply(kBind, Reply::json(QJsonObject{{"error", 1}, {"data", QJsonObject{{"msg", "x"}}}}));
        open();
        // Space, '&', '=' and '@' must survive form encoding, so the decoded form must equal what
        // was typed.
        type(QStringLiteral("tg user&1"), QStringLiteral("p@ss w=rd"));
        uitest::tap(m_bind->loginButton());
        QTRY_COMPARE(m_portal->count(kBind), 1);
        const FakePortal::Recorded sent = m_portal->last(kBind);
        // Only type=1 travels in the URL; every other value goes in the form body.
        QCOMPARE(sent.query.query(QUrl::FullyEncoded), QStringLiteral("type=1"));
        // Sorting makes the comparison independent of the form's order and demands exactly these
        // eight fields, no more.
        QStringList names = sent.formMap.keys();
        names.sort();
        QCOMPARE(names, (QStringList{"appkey", "mtoken", "muid", "musername", "nowos", "nowversion", "tpassword",
                                     "tusername"}));
        QCOMPARE(sent.formMap.value("tusername"), QStringLiteral("tg user&1"));
        QCOMPARE(sent.formMap.value("tpassword"), QStringLiteral("p@ss w=rd"));
        QCOMPARE(sent.formMap.value("musername"), QStringLiteral("欧阳小明"));
        QCOMPARE(sent.formMap.value("muid"), QStringLiteral("10086"));
        QCOMPARE(sent.formMap.value("mtoken"), QStringLiteral("tok+en/1"));
    }

    // What each reply does: the HUD's look and text, the three stored keys, whether the screen pops.
    void bindReply_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<QString>("hud");
        QTest::addColumn<QStringList>("keys"); // tg_bind_userid, tg_bind_username, tg_bind_usermobile
        // These match the two keys bindReply stores before the tap; mobile is not preset, so it
        // reads "-". Every failing row must leave all three as they are.
        const QStringList untouched = {"QString:old", "QString:旧帐号", "-"};
        QTest::newRow("bound, numbers")
            << QByteArray(R"({"error":0,"data":{"uid":5,"username":"tg小明","mobile":138,"msg":"绑定成功"}})") << true
            << "绑定成功" << QStringList{"qlonglong:5", "QString:tg小明", "qlonglong:138"};
        // A string "0" counts as no error, and string values are stored as strings.
        QTest::newRow("bound, texts")
            << QByteArray(R"({"error":"0","data":{"uid":"7","username":"tg","mobile":"138","msg":"好了"}})") << true
            << "好了" << QStringList{"QString:7", "QString:tg", "QString:138"};
        // A missing error key counts as success; without a mobile the mobile key stays unset.
        QTest::newRow("no error key") << QByteArray(R"({"data":{"uid":5,"username":"tg","msg":"绑定成功"}})") << true
                                      << "绑定成功" << QStringList{"qlonglong:5", "QString:tg", "-"};
        // A negative error still binds. With no msg, the HUD falls back to kBound.
        QTest::newRow("negative error") << QByteArray(R"({"error":-1,"data":{"uid":"9","username":"tg"}})") << true
                                        << MoreBindTgVC::kBound << QStringList{"QString:9", "QString:tg", "-"};
        // Even with error 0, a zero or missing uid fails, and the server's msg becomes the error
        // text.
        QTest::newRow("uid 0") << QByteArray(R"({"error":0,"data":{"uid":0,"msg":"帐号或密码错误"}})") << false
                               << "帐号或密码错误" << untouched;
        QTest::newRow("uid missing") << QByteArray(R"({"error":"0","data":{"msg":"请重试"}})") << false << "请重试"
                                     << untouched;
        // A positive error refuses the bind even when a uid is present.
        QTest::newRow("refused") << QByteArray(R"({"error":1,"data":{"uid":5,"msg":"该帐号已被绑定"}})") << false
                                 << "该帐号已被绑定" << untouched;
        QTest::newRow("refused, no text")
            << QByteArray(R"({"error":"1"})") << false << MoreBindTgVC::kRefused << untouched;
        // data must be an object; an array yields the generic kRefused even with error 0.
        QTest::newRow("data a list") << QByteArray(R"({"error":0,"data":[5]})") << false << MoreBindTgVC::kRefused
                                     << untouched;
    }

    void bindReply() {
        QFETCH(QByteArray, body);
        QFETCH(bool, bound);
        QFETCH(QString, hud);
        QFETCH(QStringList, keys);
        logIn();
        // Preset so the failing rows can prove the old binding is not overwritten.
        UserDefaults::standard().setString(QStringLiteral("tg_bind_userid"), QStringLiteral("old"));
        UserDefaults::standard().setString(QStringLiteral("tg_bind_username"), QStringLiteral("旧帐号"));
        m_portal->reply(kBind, Reply::json(body));
        open();
        type(QStringLiteral("tg"), QStringLiteral("pw"));
        uitest::tap(m_bind->loginButton());
        QTRY_COMPARE(ProgressHud::text(), hud);
        QCOMPARE(ProgressHud::look(), bound ? ProgressHud::Look::Success : ProgressHud::Look::Error);
        QCOMPARE((QStringList{stored("tg_bind_userid"), stored("tg_bind_username"), stored("tg_bind_usermobile")}),
                 keys);
        if (bound) {
            // Waits, because the pop may land after the HUD text is set.
            QTRY_COMPARE(m_stack->viewControllers().size(), 1);
        } else {
            QCOMPARE(m_stack->topViewController(), m_bind.data());
            // A failed bind keeps the typed text and re-enables the button so the user can retry.
            QCOMPARE(m_bind->username()->text(), QStringLiteral("tg"));
            QCOMPARE(m_bind->password()->text(), QStringLiteral("pw"));
            QVERIFY(m_bind->loginButton()->isEnabled());
        }
    }

    void networkFailure() {
        logIn();
        // An HTTP 502 with a non-JSON body must count as a network failure, not as a refusal.
        m_portal->reply(kBind, Reply::text("oops", "text/plain", 502));
        open();
        type(QStringLiteral("tg"), QStringLiteral("pw"));
        uitest::tap(m_bind->loginButton());
        QTRY_COMPARE(ProgressHud::text(), MoreBindTgVC::kNetworkFailure);
        QCOMPARE(ProgressHud::look(), ProgressHud::Look::Error);
        QCOMPARE(m_stack->topViewController(), m_bind.data());
        // No binding key may be written when the request fails.
        QCOMPARE(stored("tg_bind_userid"), QStringLiteral("-"));
    }

    // One tap, one binding.
    void doubleTapBindsOnce() {
        logIn();
        // The 300 ms delay keeps the request in flight while the second press arrives.
        m_portal->reply(kBind,
                        Reply::json(QJsonObject{{"error", 1}, {"data", QJsonObject{{"msg", "x"}}}}).withDelay(300));
        open();
        type(QStringLiteral("tg"), QStringLiteral("pw"));
        uitest::tap(m_bind->loginButton());
        // The button is disabled as soon as the request starts.
        QVERIFY(!m_bind->loginButton()->isEnabled());
        // Calling buttonPressed directly skips the disabled button and tests the screen's own
        // in-flight guard.
        m_bind->buttonPressed();
        QTRY_VERIFY(!m_bind->isBinding());
        QCOMPARE(m_portal->count(kBind), 1);
    }

    // The user name's return key moves on; the password's submits with the same checks as the button.
    void returnKeys() {
        open();
        // Focus changes only take effect in an active window.
        QVERIFY(QTest::qWaitForWindowActive(window()));
        // Opening the screen focuses the user name field.
        QTRY_VERIFY(m_bind->username()->isFirstResponder());
        // false here means the user name's return key moved focus to the password instead of
        // submitting.
        QVERIFY(!m_bind->textFieldShouldReturn(m_bind->username()));
        QTRY_VERIFY(m_bind->password()->isFirstResponder());
        // Logged out: the return key gets the same refusal as the button.
        QVERIFY(m_bind->textFieldShouldReturn(m_bind->password()));
        QCOMPARE(ProgressHud::text(), MoreBindTgVC::kNotLoggedIn);

        // Now logged in, the return key must apply the field checks too: an empty password is
        // refused, and a filled one sends the request.
        logIn();
        m_portal->reply(kBind, Reply::json(QJsonObject{{"error", 1}, {"data", QJsonObject{{"msg", "x"}}}}));
        type(QStringLiteral("tg"), QString());
        m_bind->password()->becomeFirstResponder();
        QTRY_VERIFY(m_bind->password()->isFirstResponder());
        m_bind->password()->pressReturn();
        QCOMPARE(ProgressHud::text(), MoreBindTgVC::kNoPassword);
        m_bind->password()->setText(QStringLiteral("pw"));
        m_bind->password()->pressReturn();
        QTRY_COMPARE(m_portal->count(kBind), 1);
    }

    // The rows fit lift = max(0, fieldY + 248 − viewHeight). For example, 74 + 248 − 300 = 22, and
    // "just fits" is 74 + 248 − 322 = 0, the boundary.
    void keyboardLift_data() {
        QTest::addColumn<int>("fieldY");
        QTest::addColumn<int>("viewHeight");
        QTest::addColumn<int>("lift");
        QTest::newRow("user name, tall view") << 22 << 416 << 0;
        QTest::newRow("password, tall view") << 74 << 416 << 0;
        QTest::newRow("password, 300 high") << 74 << 300 << 22;
        QTest::newRow("user name, 250 high") << 22 << 250 << 20;
        QTest::newRow("just fits") << 74 << 322 << 0;
    }

    // keyboardLift is static and pure, so it is tested without a screen.
    void keyboardLift() {
        QFETCH(int, fieldY);
        QFETCH(int, viewHeight);
        QFETCH(int, lift);
        QCOMPARE(MoreBindTgVC::keyboardLift(fieldY, viewHeight), lift);
    }

    // Against the sample portal: the forum member binds the group-buy account of the same name.
    void againstTheSamplePortal() {
        // A real server built from the sample data replaces the fake; groupBuyBaseUrl is pointed
        // at its address.
        SamplePortal portal(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QVERIFY(portal.start(0));
        Config::instance().groupBuyBaseUrl = portal.baseUrl();
        // Stored with setString, unlike logIn, matching the sample member 10087.
        UserDefaults::standard().setString(QStringLiteral("userid"), QStringLiteral("10087"));
        UserDefaults::standard().setString(QStringLiteral("username"), QStringLiteral("上官小红"));
        UserDefaults::standard().setString(QStringLiteral("token"), QStringLiteral("9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b"));
        open();
        type(QStringLiteral("上官小红"), QStringLiteral("wrong"));
        uitest::tap(m_bind->loginButton());
        // Starts as Spinner, so the Error comparison can only pass if waitForHudText reported the
        // look it saw.
        ProgressHud::Look look = ProgressHud::Look::Spinner;
        QVERIFY(uitest::waitForHudText(QStringLiteral("团购帐号或密码错误"), &look));
        QCOMPARE(look, ProgressHud::Look::Error);

        // A wrong password must leave the screen usable, so the retry goes through the same
        // button.
        m_bind->password()->setText(QStringLiteral("abc123"));
        uitest::tap(m_bind->loginButton());
        QVERIFY(uitest::waitForHudText(QStringLiteral("绑定成功")));
        QTRY_COMPARE(m_stack->viewControllers().size(), 1);
        // The server's uid is stored as a number while its mobile comes back as text; the types
        // follow the reply's JSON.
        QCOMPARE(stored("tg_bind_userid"), QStringLiteral("qlonglong:10087"));
        QCOMPARE(stored("tg_bind_username"), QStringLiteral("QString:上官小红"));
        QCOMPARE(stored("tg_bind_usermobile"), QStringLiteral("QString:13800000002"));
        // The binding must also be recorded on the server side, on the forum member's record.
        QVERIFY(portal.members().byUid(10087)->tguid > 0);
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is defined in
// this .cpp.
QTEST_MAIN(TestBinding)
#include "tst_binding.moc"
