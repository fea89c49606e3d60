/*
 * Drives the account container's registration screen against a fake portal and checks what it
 * sends, what it shows and what it stores. Before each test, init makes a Presenter the root
 * screen. Most tests then open the container, switch it to the registration interface and fill its
 * four named text fields. Before the tap that sends a request, FakePortal is given a canned reply
 * for the plugin:register or plugin:showinfo route. Results are read back from alerts, the
 * progress HUD's text and look, UserDefaults keys, the push installation's values and the
 * presenter's two counters. The last two tests use SamplePortal in place of the fake.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include "FakePortal.h"
#include "LogCapture.h"
#include "Replies.h"
#include "SamplePortal.h"
#include "ScreenFixture.h"
#include "UiHelpers.h"
#include "app/account/AccountViews.h"
#include "app/account/BaseAccontContainer.h"
#include "app/account/LoginInterface.h"
#include "app/account/RegXYVC.h"
#include "app/account/RegistInterface.h"
#include "common/PushMember.h"
#include "core/Config.h"
#include "platform/outside/PushClient.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TextField.h"
#include "platform/screens/WebView.h"
#include "platform/screens/Window.h"
#include "platform/services/Base64.h"
#include "platform/services/SecretStore.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/StretchedImageView.h"

using platform::ProgressHud;
using platform::TextField;
using platform::UserDefaults;

namespace {

// The screen that presents the login container, as the user centre does: it dismisses the container
// on both outcomes and counts them.
class Presenter : public platform::Screen {
public:
    // Counts calls of showDidContainer. The tests expect it to stay at 0, because even a
    // successful registration reaches the presenter through the cancel callback.
    int didCount = 0;
    int cancelCount = 0;
    // A QPointer, so it turns null once the container is destroyed. Tests wait on that to see a
    // dismissal finish.
    QPointer<BaseAccontContainer> container;

    void openContainer() {
        // The two member-function callbacks are the outcomes the container reports back. The
        // returned container is kept so tests can reach its interfaces.
        container =
            BaseAccontContainer::present(this, &Presenter::showDidContainer, &Presenter::showCancelContainer, false);
    }
    void showDidContainer() {
        ++didCount;
        // Both callbacks dismiss the modal, so either outcome ends with the container gone and the
        // QPointer cleared.
        dismissModal(false);
    }
    void showCancelContainer() {
        ++cancelCount;
        dismissModal(false);
    }
};

// Copies the extra fields and then sets status, so a status inside extra is overwritten. Status
// may be a number or a string, because the data rows pass both kinds.
QJsonObject registerReply(const QJsonValue& status, const QJsonObject& extra = {}) {
    QJsonObject activities = extra;
    activities.insert(QStringLiteral("status"), status);
    return replies::portal(activities);
}

// A full successful reply for a member named 司马小新.
QJsonObject successFields() {
    // The member is uid 10099 with token tok-new. groupid 10 and gid 99 differ so a test can tell
    // which one was read: statuses expects 10. The formhash and saltkey that statuses expects are
    // not set here.
    return replies::signedIn(10099, QStringLiteral("司马小新"), QStringLiteral("tok-new"))
        .set("groupid", 10)
        .set("gid", 99);
}

} // namespace

// Uses the window, m_window and m_portal from ScreenFixture. Each private slot is a QtTest case,
// and each _data slot feeds the case with the same name.
class TestRegister : public QObject, public ScreenFixture {
    Q_OBJECT

private:
    Presenter* m_presenter = nullptr;

    // Returns null once the container is gone, so field() and button() also find nothing after a
    // dismissal.
    RegistInterface* regist() const {
        return m_presenter->container ? m_presenter->container->registInterface() : nullptr;
    }
    // Looks the widget up by object name under the registration interface. The result is null if
    // the name is missing or the widget is not a TextField.
    TextField* field(const char* name) const {
        return qobject_cast<TextField*>(uitest::findByName(regist(), QString::fromLatin1(name)));
    }
    // Logs the missing name so a failed tap can be traced to it.
    QWidget* button(QWidget* root, const char* name) const {
        QWidget* w = uitest::findByName(root, QString::fromLatin1(name));
        if (!w)
            qWarning("no widget named %s", name);
        return w;
    }

    // Every field and button lookup depends on the registration interface being on top, so each
    // test that taps the form starts here.
    void openRegistration() {
        m_presenter->openContainer();
        QVERIFY(m_presenter->container);
        m_presenter->container->showRegistInterface();
        QVERIFY(regist());
        QCOMPARE(m_presenter->container->topInterface(), regist());
    }

    // Sets each text directly rather than typing it, so no editing signals or focus changes are
    // involved.
    void fill(const QString& name, const QString& password, const QString& again, const QString& email) {
        field("nicknameField")->setText(name);
        field("passwordField")->setText(password);
        field("passwordreField")->setText(again);
        field("emailField")->setText(email);
    }

    void fillValid() {
        fill(QStringLiteral("司马小新"), QStringLiteral("pw 123"), QStringLiteral("pw 123"), "new@example.com");
    }

    void tapRegister() { uitest::tap(button(regist(), "registBtn")); }

    // Returns an invalid QVariant when the key is absent, which is what the "not stored" checks
    // compare against.
    static QVariant stored(QLatin1StringView key) { return UserDefaults::standard().object(key); }

    // The remembered login and the group-buy binding a registration must leave alone.
    static void storeUntouchables() {
        // statuses checks after both outcomes that these four values are unchanged, including the
        // empty save_pass.
        UserDefaults& d = UserDefaults::standard();
        d.setString(QStringLiteral("tg_bind_userid"), QStringLiteral("2001"));
        d.setString(QStringLiteral("save_account"), QStringLiteral("老用户"));
        d.setString(QStringLiteral("save_pass"), QString(""));
        d.setString(QStringLiteral("issavepw"), QStringLiteral("1"));
    }

private Q_SLOTS:
    void initTestCase() {
        pushmember::followSession();
        // Installed once for the whole run, so every test uses this in-memory store.
        platform::SecretStore::setShared(std::make_unique<platform::MemorySecretStore>());
    }

    void init() {
        // Runs before each test and gives it a fresh presenter as the root screen.
        setUpWithoutRoot();
        m_presenter = new Presenter;
        showRootScreen(m_presenter);
        // Taps and grabs need a shown window, so the test waits for exposure first.
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    void cleanup() {
        tearDown();
        // Drops the pointer so a later test cannot reach this run's presenter.
        m_presenter = nullptr;
    }

    void screenIsBuilt() {
        openRegistration();
        const QList<QPair<const char*, QString>> fields = {{"nicknameField", "用户名"},
                                                           {"passwordField", "用户密码"},
                                                           {"passwordreField", "重复输入密码"},
                                                           {"emailField", "电子邮箱"}};
        for (int i = 0; i < fields.size(); ++i) {
            TextField* f = field(fields.at(i).first);
            QVERIFY2(f, fields.at(i).first);
            // The tag must equal the position in the list above, so the list order is the expected
            // tag order 0 to 3.
            QCOMPARE(f->tag(), i);
            QCOMPARE(f->placeholderText(), fields.at(i).second);
        }
        QVERIFY(field("passwordField")->isSecureTextEntry());
        QVERIFY(field("passwordreField")->isSecureTextEntry());
        QVERIFY(!field("emailField")->isSecureTextEntry());
        QCOMPARE(field("emailField")->keyboardType(), TextField::Keyboard::Email);
        QCOMPARE(button(regist(), "registBtn")->geometry(), QRect(22, 284, 126, 37));
        QCOMPARE(button(regist(), "loginButton")->geometry(), QRect(170, 284, 126, 37));
        QCOMPARE(button(regist(), "closeButton")->geometry(), QRect(272, 8, 39, 38));
        // The terms box starts ticked.
        QVERIFY(regist()->agreenService());
        QCOMPARE(m_presenter->container->title(), QStringLiteral("注册"));
    }

    void termsCheckBoxToggles() {
        openRegistration();
        auto* agree = qobject_cast<accountviews::ImageButton*>(button(regist(), "agreeButton"));
        QVERIFY(agree);
        // The checked image shows while agreenService is true, and each tap flips both together.
        QCOMPARE(agree->imageName(), QStringLiteral("btn_rempass_check.png"));
        uitest::tap(agree);
        QVERIFY(!regist()->agreenService());
        QCOMPARE(agree->imageName(), QStringLiteral("btn_rempass.png"));
        uitest::tap(agree);
        QVERIFY(regist()->agreenService());
        QCOMPARE(agree->imageName(), QStringLiteral("btn_rempass_check.png"));
    }

    void checksInOrder_data() {
        QTest::addColumn<bool>("agree");
        QTest::addColumn<QStringList>("values"); // name, password, again, e-mail
        QTest::addColumn<QString>("alert");
        const QStringList full = {"司马小新", "pw1", "pw1", "a@b.cn"};
        // This row and the next show the terms check comes first: it wins even over mismatched
        // passwords and empty fields.
        QTest::newRow("terms off, all filled") << false << full << "请勾选服务条款";
        QTest::newRow("terms off before mismatch") << false << QStringList{"", "a", "b", ""} << "请勾选服务条款";
        // With the terms ticked, a password mismatch is reported before the empty name and e-mail.
        QTest::newRow("mismatch before completeness")
            << true << QStringList{"", "pw1", "pw2", ""} << "两次输入的密码不一致";
        QTest::newRow("empty e-mail") << true << QStringList{"司马小新", "pw1", "pw1", ""} << "注册资料填写不完整!";
        // ASCII spaces around an ideographic space still count as an empty address, so the blank
        // check trims full-width blanks as well.
        QTest::newRow("blank e-mail") << true << QStringList{"司马小新", "pw1", "pw1", QStringLiteral(" \u3000 ")}
                                      << "注册资料填写不完整!";
        QTest::newRow("empty name") << true << QStringList{"", "pw1", "pw1", "a@b.cn"} << "注册资料填写不完整!";
        // Equal but empty passwords pass the mismatch check and fail as incomplete.
        QTest::newRow("both passwords empty")
            << true << QStringList{"司马小新", "", "", "a@b.cn"} << "注册资料填写不完整!";
    }

    void checksInOrder() {
        QFETCH(bool, agree);
        QFETCH(QStringList, values);
        QFETCH(QString, alert);
        openRegistration();
        if (!agree)
            regist()->agreenservice();
        fill(values.at(0), values.at(1), values.at(2), values.at(3));
        // A reply is primed so that a request let through by mistake would be answered and
        // counted, making the final count 2 instead of 1.
        m_portal->reply(QStringLiteral("plugin:register"), FakePortal::Reply::json(registerReply(-3)));
        tapRegister();

        platform::AlertView* shown = uitest::currentAlert();
        QVERIFY(shown);
        QCOMPARE(shown->title(), QString());
        QCOMPARE(shown->message(), alert);
        QCOMPARE(shown->buttonTitles(), QStringList{"确定"});
        // Local checks show only the alert, never the progress HUD.
        QVERIFY(!ProgressHud::isShown());
        QVERIFY(uitest::tapAlertButton(QStringLiteral("确定")));

        // Corrected, the form goes out: the only request the portal ever saw is this one.
        if (!agree)
            regist()->agreenservice();
        fill(QStringLiteral("改正"), "ok1", "ok1", "ok@b.cn");
        tapRegister();
        // A count of exactly 1 proves that the refused first tap sent nothing.
        QTRY_COMPARE(m_portal->count(QStringLiteral("plugin:register")), 1);
        QCOMPARE(m_portal->last().formMap.value("username"), QStringLiteral("改正"));
    }

    void formOnTheWire() {
        openRegistration();
        fillValid();
        m_portal->reply(QStringLiteral("plugin:register"), FakePortal::Reply::json(registerReply(-3)));
        tapRegister();
        // The request goes out asynchronously, so the check waits for it.
        QTRY_COMPARE(m_portal->count(QStringLiteral("plugin:register")), 1);
        const FakePortal::Recorded r = m_portal->last();
        QCOMPARE(r.method, QStringLiteral("POST"));
        QCOMPARE(r.path, QStringLiteral("/plugin.php"));
        QCOMPARE(r.query.queryItemValue("func"), QStringLiteral("register"));
        // The name goes plain, unlike the login's Base64.
        QCOMPARE(r.formMap.value("username"), QStringLiteral("司马小新"));
        QCOMPARE(r.formMap.value("password"), QStringLiteral("pw 123"));
        QCOMPARE(r.formMap.value("email"), QStringLiteral("new@example.com"));
        // appkey, nowos and nowversion come from the app's configuration, not from the form.
        QCOMPARE(r.formMap.value("appkey"), QStringLiteral("testappkey0000000000000000000000"));
        QCOMPARE(r.formMap.value("nowos"), QStringLiteral("iOS"));
        QCOMPARE(r.formMap.value("nowversion"), QStringLiteral("1.4"));
        // Exactly the six fields above, so nothing else, such as the repeated password, is sent.
        QCOMPARE(r.formMap.size(), 6);
    }

    // Blanks around the address are not sent, and neither the form nor the reply is logged with the
    // address whole.
    void emailGoesTrimmed_data() {
        QTest::addColumn<QString>("typed");
        // Rows cover a leading blank, a trailing blank, full-width blanks on both sides and no
        // blank at all. The sent address is the same in each case.
        QTest::newRow("blank before") << " new@example.com";
        QTest::newRow("blank after") << "new@example.com ";
        QTest::newRow("full-width blanks") << QStringLiteral("\u3000new@example.com\u3000");
        QTest::newRow("as typed") << "new@example.com";
    }

    void emailGoesTrimmed() {
        QFETCH(QString, typed);
        openRegistration();
        fill(QStringLiteral("司马小新"), QStringLiteral("pw 123"), QStringLiteral("pw 123"), typed);
        m_portal->reply(QStringLiteral("plugin:register"),
                        FakePortal::Reply::json(registerReply(-3, {{"email", typed}})));
        // Captures log lines from here on, which covers both the form being sent and the reply.
        const LogCapture log;
        tapRegister();
        QTRY_COMPARE(m_portal->count(QStringLiteral("plugin:register")), 1);
        QCOMPARE(m_portal->last().formMap.value("email"), QStringLiteral("new@example.com"));
        // The reply is logged before it is shown.
        QTRY_VERIFY(log.lines().join(u'\n').contains(QStringLiteral("return json")));
        const QString logged = log.lines().join(u'\n');
        QVERIFY2(logged.contains(QStringLiteral("n***@example.com")), qPrintable(logged));
        // Neither the local part nor the trimmed address may appear anywhere in the log.
        QVERIFY2(!logged.contains(QStringLiteral("new@")), qPrintable(logged));
    }

    void statuses_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("hud");
        QTest::addColumn<bool>("success");
        QTest::newRow("-1") << registerReply(-1) << "用户不合法" << false;
        QTest::newRow("-2") << registerReply(-2) << "包含不允许注册的词语" << false;
        // A success body under status -3 still fails, so the status decides and the other fields
        // do not.
        QTest::newRow("-3") << registerReply(-3, successFields()) << "用户名已经存在" << false;
        QTest::newRow("-4") << registerReply(-4) << "Email格式不正确" << false;
        QTest::newRow("-5") << registerReply(-5) << "此Email不允许注册" << false;
        // A status given as text is read the same as a number.
        QTest::newRow("-6") << registerReply("-6") << "该Email已经被注册" << false;
        QTest::newRow("0") << registerReply(0) << "注册失败" << false;
        QTest::newRow("other (-9)") << registerReply(-9) << "注册失败" << false;
        // Here activities is an array, so no status is found inside it, and the top-level status 1
        // does not count.
        QTest::newRow("no status") << QJsonObject{{"status", 1}, {"activities", QJsonArray()}} << "注册失败" << false;
        QJsonObject noToken = successFields();
        noToken.remove("token");
        // This row and the next show that status 1 alone is not enough: a missing token or an
        // empty uid turns it into a failure.
        QTest::newRow("1 without token") << registerReply(1, noToken) << "注册失败" << false;
        QJsonObject emptyUid = successFields();
        emptyUid.insert("uid", "");
        QTest::newRow("1 with empty uid") << registerReply(1, emptyUid) << "注册失败" << false;
        QTest::newRow("1 as number") << registerReply(1, successFields()) << "注册成功" << true;
        QTest::newRow("1 as text") << registerReply("1", successFields()) << "注册成功" << true;
        // Any of 1, "1" and 2 means success.
        QTest::newRow("2") << registerReply(2, successFields()) << "注册成功" << true;
    }

    void statuses() {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, hud);
        QFETCH(bool, success);
        storeUntouchables();
        openRegistration();
        // Kept as a QPointer to prove the interface is destroyed on success.
        QPointer<RegistInterface> screen = regist();
        fillValid();
        m_portal->reply(QStringLiteral("plugin:register"), FakePortal::Reply::json(reply));
        tapRegister();

        // Starts at Spinner, so a look that waitForHudText never sets cannot pass the Success or
        // Error comparison.
        ProgressHud::Look look = ProgressHud::Look::Spinner;
        QVERIFY(uitest::waitForHudText(hud, &look));
        QCOMPARE(look, success ? ProgressHud::Look::Success : ProgressHud::Look::Error);
        if (success) {
            // A success closes the container through the cancel callback.
            QTRY_COMPARE(m_presenter->cancelCount, 1);
            QTRY_VERIFY(!m_presenter->container);
            QVERIFY(!screen);
            // userid is stored as a 64-bit integer, not as the text it might arrive as.
            QCOMPARE(stored(QLatin1StringView("userid")), QVariant(qint64(10099)));
            QCOMPARE(stored(QLatin1StringView("username")), QVariant(QStringLiteral("司马小新")));
            QCOMPARE(stored(QLatin1StringView("token")), QVariant(QStringLiteral("tok-new")));
            QCOMPARE(stored(QLatin1StringView("formhash")), QVariant(QStringLiteral("fh12")));
            // The group comes from groupid; the login's gid is not read here.
            QCOMPARE(stored(QLatin1StringView("groupid")), QVariant(qint64(10)));
            QCOMPARE(stored(QLatin1StringView("readaccess")), QVariant(qint64(10)));
            QCOMPARE(stored(QLatin1StringView("saltkey")), QVariant(QStringLiteral("salt9")));
        } else {
            // A failed registration stores none of the member keys.
            QVERIFY(!UserDefaults::standard().contains(QStringLiteral("userid")));
            QVERIFY(!UserDefaults::standard().contains(QStringLiteral("token")));
            QVERIFY(!UserDefaults::standard().contains(QStringLiteral("username")));
            QVERIFY(m_presenter->container);
            QCOMPARE(m_presenter->container->topInterface(), regist());
            // On failure the form stays up with the user's input intact, ready for another try.
            QCOMPARE(field("nicknameField")->text(), QStringLiteral("司马小新"));
        }
        QCOMPARE(m_presenter->didCount, 0);
        // Only a success reaches the presenter, and it does so exactly once, as a cancel.
        QCOMPARE(m_presenter->cancelCount, success ? 1 : 0);
        // Neither the binding nor the remembered login is the registration's business.
        QCOMPARE(stored(QLatin1StringView("tg_bind_userid")), QVariant(QStringLiteral("2001")));
        QCOMPARE(stored(QLatin1StringView("save_account")), QVariant(QStringLiteral("老用户")));
        QCOMPARE(stored(QLatin1StringView("save_pass")), QVariant(QString("")));
        QCOMPARE(stored(QLatin1StringView("issavepw")), QVariant(QStringLiteral("1")));
    }

    void missingValuesRemoveTheirKeys() {
        // Stale values are seeded, so the checks below prove the keys are removed rather than left
        // as they were.
        UserDefaults::standard().setString(QStringLiteral("readaccess"), QStringLiteral("200"));
        UserDefaults::standard().setString(QStringLiteral("formhash"), QStringLiteral("old"));
        openRegistration();
        fillValid();
        QJsonObject fields = successFields();
        fields.remove("readaccess");
        fields.insert("formhash", QJsonValue::Null);
        // An absent key, a null and an array each make the stored key disappear.
        fields.insert("saltkey", QJsonArray{1});        // a list is no value
        // The test expects this echo to decode to the same name that successFields would give.
        fields.insert("username", "5Y+46ams.5bCP5paw"); // a stray character inside is skipped
        m_portal->reply(QStringLiteral("plugin:register"), FakePortal::Reply::json(registerReply(1, fields)));
        tapRegister();
        QTRY_COMPARE(m_presenter->cancelCount, 1);
        QVERIFY(!UserDefaults::standard().contains(QStringLiteral("readaccess")));
        QVERIFY(!UserDefaults::standard().contains(QStringLiteral("formhash")));
        QVERIFY(!UserDefaults::standard().contains(QStringLiteral("saltkey")));
        QCOMPARE(stored(QLatin1StringView("username")), QVariant(QStringLiteral("司马小新")));
        // The bad fields do not stop the good ones from being stored.
        QCOMPARE(stored(QLatin1StringView("token")), QVariant(QStringLiteral("tok-new")));
    }

    // The server took the account: a name it echoes missing, empty or unreadable refuses nothing (a second
    // try would only hear that the name exists). The name the user typed, which the server registered, is
    // the member's.
    void registeredNameStandsForAnUnreadableEcho_data() {
        QTest::addColumn<QJsonValue>("name");
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
        QTest::newRow("empty") << QJsonValue(QStringLiteral(""));
        QTest::newRow("not Base64") << QJsonValue(QStringLiteral("!!!"));
        // Each encoded row is valid Base64 that does not yield a readable name, unlike the "not
        // Base64" row before it.
        QTest::newRow("not UTF-8") << QJsonValue(QString::fromLatin1(QByteArray("\xff\xfe\xfd").toBase64()));
        QTest::newRow("control character") << QJsonValue(QString::fromLatin1(QByteArray("a\x07"
                                                                                        "b")
                                                                                 .toBase64()));
    }

    void registeredNameStandsForAnUnreadableEcho() {
        QFETCH(QJsonValue, name);
        platform::Installation& installation = platform::PushClient::shared().currentInstallation();
        openRegistration();
        // The typed name differs from the one in successFields, so the stored name shows which
        // source was used.
        fill(QStringLiteral("上官小雨"), QStringLiteral("pw 123"), QStringLiteral("pw 123"), "rain@example.com");
        QJsonObject fields = successFields();
        if (name.isUndefined())
            fields.remove("username");
        else
            fields.insert("username", name);
        m_portal->reply(QStringLiteral("plugin:register"), FakePortal::Reply::json(registerReply(1, fields)));
        tapRegister();
        ProgressHud::Look look = ProgressHud::Look::Spinner;
        QVERIFY(uitest::waitForHudText(QStringLiteral("注册成功"), &look));
        QCOMPARE(look, ProgressHud::Look::Success);
        QTRY_COMPARE(m_presenter->cancelCount, 1);
        QCOMPARE(stored(QLatin1StringView("username")), QVariant(QStringLiteral("上官小雨")));
        // userid and token still come from the reply; only the name falls back to the typed one.
        QCOMPARE(stored(QLatin1StringView("userid")), QVariant(qint64(10099)));
        QCOMPARE(stored(QLatin1StringView("token")), QVariant(QStringLiteral("tok-new")));
        // The push installation gets the same fallback name as UserDefaults.
        QCOMPARE(installation.value(QStringLiteral("portaluname")), QVariant(QStringLiteral("上官小雨")));
    }

    // The push record names the new member, as after a login; a refused registration leaves the
    // previous member's tags alone.
    void pushRecordNamesTheNewMember_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QVariant>("uid");
        QTest::addColumn<QVariant>("name");
        QTest::newRow("registered") << registerReply(1, successFields()) << QVariant(qint64(10099))
                                    << QVariant(QStringLiteral("司马小新"));
        // On refusal, the preset uid "17" and the preset name are expected to be unchanged.
        QTest::newRow("refused") << registerReply(-3) << QVariant(QStringLiteral("17"))
                                 << QVariant(QStringLiteral("前一位会员"));
    }

    void pushRecordNamesTheNewMember() {
        QFETCH(QJsonObject, reply);
        QFETCH(QVariant, uid);
        QFETCH(QVariant, name);
        platform::Installation& installation = platform::PushClient::shared().currentInstallation();
        // The uid is preset as text, while a success stores a 64-bit integer.
        installation.setValue(QStringLiteral("portaluid"), QStringLiteral("17"));
        installation.setValue(QStringLiteral("portaluname"), QStringLiteral("前一位会员"));
        openRegistration();
        fillValid();
        m_portal->reply(QStringLiteral("plugin:register"), FakePortal::Reply::json(reply));
        tapRegister();
        // Any HUD text means the reply has been handled.
        QTRY_VERIFY(!uitest::hudText().isEmpty());
        // Compared as strings, because the refused row keeps the text "17" while the registered
        // row holds 10099 as an integer.
        QCOMPARE(installation.value(QStringLiteral("portaluid")).toString(), uid.toString());
        QCOMPARE(installation.value(QStringLiteral("portaluname")), name);
    }

    void networkFailure_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("server error") << 500 << QByteArray("application/json");
        // A 200 reply whose content type is not JSON fails the same way a server error does.
        QTest::newRow("not JSON") << 200 << QByteArray("image/png");
    }

    void networkFailure() {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        openRegistration();
        fillValid();
        m_portal->reply(
            QStringLiteral("plugin:register"),
            FakePortal::Reply::json(registerReply(1, successFields()), status).withContentType(contentType));
        tapRegister();
        ProgressHud::Look look = ProgressHud::Look::Spinner;
        QVERIFY(uitest::waitForHudText(QStringLiteral("注册失败,请检查网络重试"), &look));
        QCOMPARE(look, ProgressHud::Look::Error);
        QVERIFY(!UserDefaults::standard().contains(QStringLiteral("userid")));
        // After a network failure the container stays open and the presenter hears nothing.
        QCOMPARE(m_presenter->cancelCount, 0);
        QVERIFY(m_presenter->container);
    }

    void loginButtonBringsLoginBack() {
        openRegistration();
        fill(QStringLiteral("半途"), "x", "x", "");
        uitest::tap(button(regist(), "loginButton"));
        // The login interface goes on top while the registration interface still exists.
        QCOMPARE(m_presenter->container->topInterface(), m_presenter->container->loginInterface());
        QVERIFY(regist());
        QCOMPARE(m_presenter->cancelCount, 0);
        QVERIFY(!ProgressHud::isShown());
        // Back to the registration: its texts are still there.
        m_presenter->container->showRegistInterface();
        QCOMPARE(m_presenter->container->topInterface(), regist());
        // Switching back shows the same interface, so the half-filled name is still there.
        QCOMPARE(field("nicknameField")->text(), QStringLiteral("半途"));
    }

    void closeTellsThePresenterOnce() {
        openRegistration();
        // The HUD is shown first so the test can check that closing hides it.
        ProgressHud::show();
        uitest::tap(button(regist(), "closeButton"));
        // Checked without waiting: the cancel callback runs during the tap and only once.
        QCOMPARE(m_presenter->cancelCount, 1);
        QCOMPARE(m_presenter->didCount, 0);
        QVERIFY(!ProgressHud::isShown());
        QTRY_VERIFY(!m_presenter->container);
    }

    void replyAfterTheContainerClosedStillStores() {
        openRegistration();
        fillValid();
        m_portal->reply(QStringLiteral("plugin:register"),
                        FakePortal::Reply::json(registerReply(1, successFields())).held());
        tapRegister();
        QTRY_COMPARE(m_portal->heldCount(QStringLiteral("plugin:register")), 1);
        QPointer<RegistInterface> screen = regist();
        uitest::tap(button(regist(), "closeButton"));
        QTRY_VERIFY(!screen);
        // Nothing is stored while the reply is held.
        QVERIFY(!UserDefaults::standard().contains(QStringLiteral("userid")));
        QVERIFY(m_portal->release(QStringLiteral("plugin:register")));
        // Once released, the reply is still stored even though its screen is gone.
        QTRY_COMPARE(stored(QLatin1StringView("userid")), QVariant(qint64(10099)));
        QCOMPARE(stored(QLatin1StringView("username")), QVariant(QStringLiteral("司马小新")));
        // The close was the only outcome the presenter heard.
        QCOMPARE(m_presenter->cancelCount, 1);
    }

    void returnKeyMovesAlong() {
        openRegistration();
        // Focus checks need an active window, not just an exposed one.
        QVERIFY(QTest::qWaitForWindowActive(window()));
        field("nicknameField")->becomeFirstResponder();
        QTRY_VERIFY(field("nicknameField")->hasFocus());
        // Return moves focus from name to password to repeat to e-mail in that order.
        field("nicknameField")->pressReturn();
        QTRY_VERIFY(field("passwordField")->hasFocus());
        field("passwordField")->pressReturn();
        QTRY_VERIFY(field("passwordreField")->hasFocus());
        field("passwordreField")->pressReturn();
        QTRY_VERIFY(field("emailField")->hasFocus());
        // Return on the last field drops focus and sends no registration.
        field("emailField")->pressReturn();
        for (const char* name : {"nicknameField", "passwordField", "passwordreField", "emailField"})
            QVERIFY2(!field(name)->hasFocus(), name);
        QCOMPARE(m_portal->count(QStringLiteral("plugin:register")), 0);
    }

    // Each field lies inside its frame and draws nothing over it: the frame shows the same with the field
    // there or not, so its corners and edges stay whole.
    void inputFramesStayWhole() {
        openRegistration();
        RegistInterface* screen = regist();
        QList<platform::StretchedImageView*> frames;
        // The four input frames are found by their image name.
        for (auto* image : screen->findChildren<platform::StretchedImageView*>()) {
            if (image->imageName() == QLatin1String("input_bg_w.png"))
                frames << image;
        }
        QCOMPARE(frames.size(), 4);
        for (const char* name : {"nicknameField", "passwordField", "passwordreField", "emailField"}) {
            TextField* f = field(name);
            QVERIFY2(f, name);
            platform::StretchedImageView* frame = nullptr;
            for (auto* candidate : std::as_const(frames)) {
                // If several frames intersect the field, the last one in the list wins. The checks
                // below then require it to contain the field fully, with the field's right edge
                // strictly inside.
                if (candidate->geometry().intersects(f->geometry()))
                    frame = candidate;
            }
            QVERIFY2(frame, name);
            QVERIFY2(frame->geometry().contains(f->geometry()), name);
            QVERIFY2(f->geometry().right() < frame->geometry().right(), name);

            // Grabs the frame's area with and without the field. Pixels that differ are the ones
            // the field paints.
            const QImage withField = screen->grab(frame->geometry()).toImage();
            f->hide();
            const QImage withoutField = screen->grab(frame->geometry()).toImage();
            f->show();
            // The frame's rim: its outer three points all round.
            const QRect all = withField.rect();
            // For example, a 200 by 40 grab keeps an inner rect from (3,3) with size 194 by 34,
            // and only the pixels outside it are compared.
            const QRect inner = all.adjusted(3, 3, -3, -3);
            int differing = 0;
            for (int y = 0; y < all.height(); ++y) {
                for (int x = 0; x < all.width(); ++x) {
                    if (!inner.contains(x, y) && withField.pixel(x, y) != withoutField.pixel(x, y))
                        ++differing;
                }
            }
            QVERIFY2(
                differing == 0,
                qPrintable(
                    QStringLiteral("%1: %2 rim pixels painted over").arg(QString::fromLatin1(name)).arg(differing)));
        }
    }

    void keyboardLiftsAndReturns() {
        openRegistration();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        // A short screen, so the lower fields sit where the keyboard comes up.
        regist()->resize(320, 300);
        field("passwordField")->becomeFirstResponder();
        // Focusing the password field lifts the interface to y = 84 - 182 = -98.
        QTRY_COMPARE(regist()->y(), 84 - (82 + 100));
        field("emailField")->becomeFirstResponder();
        // Editing ended in between, so the lift starts again from the top.
        QTRY_COMPARE(regist()->y(), 84 - (186 + 100));
        regist()->resignFields();
        // Ending editing brings the interface back to y 0.
        QTRY_COMPARE(regist()->y(), 0);
    }

    void backgroundTapEndsEditing() {
        openRegistration();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        field("passwordField")->becomeFirstResponder();
        QTRY_VERIFY(field("passwordField")->hasFocus());
        // A click on the interface away from the fields must remove focus from the field being
        // edited.
        QTest::mouseClick(regist(), Qt::LeftButton, {}, QPoint(160, 360));
        QTRY_VERIFY(!field("passwordField")->hasFocus());
    }

    void termsPageRequest_data() {
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("logged out") << false;
        QTest::newRow("logged in") << true;
    }

    void termsPageRequest() {
        QFETCH(bool, loggedIn);
        // Seeds a signed-in member, and the terms request is expected to carry those values.
        if (loggedIn) {
            UserDefaults& d = UserDefaults::standard();
            d.setString(QStringLiteral("userid"), QStringLiteral("12"));
            d.setString(QStringLiteral("username"), QStringLiteral("欧阳小明"));
            d.setString(QStringLiteral("token"), QStringLiteral("tok12"));
        }
        m_portal->reply(QStringLiteral("plugin:showinfo"),
                        FakePortal::Reply::json(QJsonObject{{"activities", QJsonObject{{"data", "<p>条款</p>"}}}}));
        openRegistration();
        uitest::tap(button(regist(), "viewreginfoButton"));
        // The terms button presents RegXYVC as the top modal over the container.
        auto* terms = qobject_cast<RegXYVC*>(m_window->topModal());
        QVERIFY(terms);
        QCOMPARE(terms->title(), QStringLiteral("服务条款"));
        QCOMPARE(terms->typeId(), 2);
        QTRY_COMPARE(m_portal->count(QStringLiteral("plugin:showinfo")), 1);
        const QMap<QString, QString> form = m_portal->last().formMap;
        QCOMPARE(form.value("type"), QStringLiteral("2"));
        QCOMPARE(form.value("clientversion"), QStringLiteral("1.4"));
        QCOMPARE(form.value("ostype"), QStringLiteral("iOS"));
        // The terms request never carries appkey, unlike the registration form.
        QVERIFY(!form.contains("appkey"));
        if (loggedIn) {
            QCOMPARE(form.value("uid"), QStringLiteral("12"));
            QCOMPARE(form.value("username"), QStringLiteral("欧阳小明"));
            QCOMPARE(form.value("token"), QStringLiteral("tok12"));
            // Six fields when signed in (the three base ones plus uid, username and token), and
            // three when signed out.
            QCOMPARE(form.size(), 6);
        } else {
            QVERIFY(!form.contains("uid"));
            QVERIFY(!form.contains("username"));
            QVERIFY(!form.contains("token"));
            QCOMPARE(form.size(), 3);
        }
    }

    void termsTypeIsAlwaysTwo() {
        auto* terms = new RegXYVC;
        // Setting 7 has no effect: both the request and typeId stay at 2.
        terms->setTypeid(7);
        m_presenter->presentModal(terms, false);
        QTRY_COMPARE(m_portal->count(QStringLiteral("plugin:showinfo")), 1);
        QCOMPARE(m_portal->last().formMap.value("type"), QStringLiteral("2"));
        QCOMPARE(terms->typeId(), 2);
    }

    void termsHtml_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("webinfo");
        QTest::addColumn<QString>("readable");
        QTest::newRow("fragment with a script")
            << QJsonObject{{"activities", QJsonObject{{"data", "<p>会员须知</p><script>document.write('x')</script>"}}}}
            << "<p>会员须知</p><script>document.write('x')</script>"
            << "会员须知";
        // A missing, numeric or list-shaped data field, and an empty body, all leave webinfo and
        // the page empty.
        QTest::newRow("missing data") << QJsonObject{{"activities", QJsonObject()}} << ""
                                      << "";
        QTest::newRow("number data") << QJsonObject{{"activities", QJsonObject{{"data", 5}}}} << ""
                                     << "";
        QTest::newRow("activities a list") << QJsonObject{{"activities", QJsonArray{"x"}}} << ""
                                           << "";
        QTest::newRow("empty body") << QJsonObject() << ""
                                    << "";
    }

    void termsHtml() {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, webinfo);
        QFETCH(QString, readable);
        // A 50 ms delay keeps the HUD visible long enough for the check right after presenting.
        m_portal->reply(QStringLiteral("plugin:showinfo"), FakePortal::Reply::json(reply).withDelay(50));
        auto* terms = new RegXYVC;
        m_presenter->presentModal(terms, false);
        QVERIFY(ProgressHud::isShown());
        platform::WebView* web = terms->mywebview();
        QVERIFY(web);
        QCOMPARE(web->objectName(), QStringLiteral("mywebview"));
        QSignalSpy finished(web, &platform::WebView::didFinishLoad);
        // Waits for the page to finish loading before reading what the page holds.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(terms->webinfo(), webinfo);
        QCOMPARE(web->html(),
                 RegXYVC::pageHtml(webinfo).remove(QStringLiteral("<script>document.write('x')</script>")));
        QVERIFY(!web->html().contains(QStringLiteral("<script")));
        QCOMPARE(web->plainText().trimmed(), readable);
        // No base address at all: nothing in the page resolves to a local file.
        QVERIFY(web->url().isEmpty());
        QVERIFY(!ProgressHud::isShown());
    }

    void termsLoadFailureLeavesBlankPage() {
        // A 500 reply ends the loading with the HUD hidden and an empty page.
        m_portal->reply(QStringLiteral("plugin:showinfo"), FakePortal::Reply::json(QJsonObject(), 500));
        auto* terms = new RegXYVC;
        m_presenter->presentModal(terms, false);
        QTRY_COMPARE(m_portal->count(QStringLiteral("plugin:showinfo")), 1);
        QTRY_VERIFY(!ProgressHud::isShown());
        QVERIFY(terms->webinfo().isEmpty());
        QVERIFY(terms->mywebview()->html().isEmpty());
    }

    void termsCloseDismissesHudAndPage() {
        // never() leaves the request open for good, so the only way out is the close button.
        m_portal->reply(QStringLiteral("plugin:showinfo"), FakePortal::Reply::never());
        openRegistration();
        uitest::tap(button(regist(), "viewreginfoButton"));
        QPointer<RegXYVC> terms = qobject_cast<RegXYVC*>(m_window->topModal());
        QVERIFY(terms);
        QVERIFY(ProgressHud::isShown());
        QTRY_COMPARE(m_portal->openUnanswered(), 1);
        uitest::tap(button(terms, "closeButton"));
        // The HUD goes away during the close tap itself.
        QVERIFY(!ProgressHud::isShown());
        QTRY_VERIFY(!terms);
        QCOMPARE(m_window->topModal(), m_presenter->container.data());
        // The page's request went with it: the server sees the connection closed, no reply comes late.
        QTRY_COMPARE(m_portal->openUnanswered(), 0);
        QVERIFY(!ProgressHud::isShown());
        QCOMPARE(m_window->topModal(), m_presenter->container.data());
    }

    // The sample portal answers a registration from the screen, and the new member can then log in there.
    void samplePortalRegistersAMember() {
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        // Port 0 lets the system pick a free port, and start returns the port actually used.
        const quint16 port = sample.start(0);
        QVERIFY(port != 0);
        // Points the app at the local sample portal for the rest of this test.
        Config::instance().forumBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));

        openRegistration();
        fill(QStringLiteral("欧阳小明"), "pw", "pw", "a@b.cn");
        tapRegister();
        // The sample portal refuses an existing name first, then an address without an at sign.
        // Both refusals leave the form open for the next fill.
        QVERIFY(uitest::waitForHudText(QStringLiteral("用户名已经存在")));
        fill(QStringLiteral("司马小新"), "pw", "pw", "no-at-sign");
        tapRegister();
        QVERIFY(uitest::waitForHudText(QStringLiteral("Email格式不正确")));
        fill(QStringLiteral("司马小新"), "pw", "pw", "new@example.com");
        tapRegister();
        QTRY_COMPARE(m_presenter->cancelCount, 1);
        QCOMPARE(stored(QLatin1StringView("username")), QVariant(QStringLiteral("司马小新")));
        // The stored userid and token must match the member the sample portal created.
        const std::optional<Member> member = sample.members().byName(QStringLiteral("司马小新"));
        QVERIFY(member);
        QCOMPARE(stored(QLatin1StringView("userid")), QVariant(member->uid));
        QCOMPARE(stored(QLatin1StringView("token")), QVariant(member->token));

        const SamplePortal::Answer login = sample.answer(
            QStringLiteral("/plugin.php"), QStringLiteral("id=iphone:user&func=login"),
            "username=" + QUrl::toPercentEncoding(replies::base64(QStringLiteral("司马小新"))) + "&password=pw",
            "application/x-www-form-urlencoded");
        QCOMPARE(QJsonDocument::fromJson(login.body).object().value("activities").toObject().value("status").toInt(),
                 1);
    }

    void samplePortalServesTheTerms() {
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        // Calls answer directly, so this test needs no running server.
        const SamplePortal::Answer a =
            sample.answer(QStringLiteral("/plugin.php"), QStringLiteral("id=iphone:user&func=showinfo"), "type=2",
                          "application/x-www-form-urlencoded");
        const QString html =
            QJsonDocument::fromJson(a.body).object().value("activities").toObject().value("data").toString();
        QVERIFY(html.contains(QStringLiteral("服务条款")));
    }
};

// QTEST_MAIN builds main. The moc include is needed because the Q_OBJECT class is declared in this
// .cpp file.
QTEST_MAIN(TestRegister)
#include "tst_register.moc"
