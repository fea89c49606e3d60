// The login screen inside the login container: form, request, replies, stored login, remembered login
// and the sample portal's members.

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTemporaryDir>

#include "FakePortal.h"
#include "Members.h"
#include "Replies.h"
#include "SamplePortal.h"
#include "UiHelpers.h"
#include "app/account/AccountViews.h"
#include "app/account/BaseAccontContainer.h"
#include "app/account/FindPWVC.h"
#include "app/account/LoginInterface.h"
#include "app/account/RegistInterface.h"
#include "app/user/MyVC.h"
#include "common/AppColors.h"
#include "common/PushMember.h"
#include "core/BaseAccount.h"
#include "core/Config.h"
#include "core/Session.h"
#include "platform/net/HttpClient.h"
#include "platform/outside/PushClient.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/PickerView.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TextField.h"
#include "platform/screens/Window.h"
#include "platform/services/SecretStore.h"
#include "platform/services/UserDefaults.h"

using platform::ProgressHud;
using platform::TextField;
using platform::UserDefaults;
using Reply = FakePortal::Reply;

// Registered so the HUD look can be a QFETCH column in replyStatus_data().
Q_DECLARE_METATYPE(platform::ProgressHud::Look)

namespace {

// The key under which FakePortal scripts and counts the login request.
const QString kLoginKey = QStringLiteral("plugin:login");

// A successful login of 欧阳小明 as the portal sends it, with the member's group-buying account.
QJsonObject memberActivities() {
    // The tguid of 2001 is what tests later expect stored as tg_bind_userid after a successful
    // login.
    return replies::signedIn().set("tguid", 2001);
}

// The status that decides the login is the one inside activities; replies::portal() puts
// activities inside the portal's wrapper.
Reply loginReply(const QJsonObject& activities) {
    // The top-level status is not the login's: it sits inside activities.
    return Reply::json(replies::portal(activities));
}

QByteArray settingsBytes() {
    // Reads the settings file's raw bytes, so tests can check what actually reached the disk; it
    // is empty when the file cannot be opened.
    QFile file(UserDefaults::standard().filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Presents the container as every presenter does and dismisses it on both outcomes.
class Presenter : public platform::Screen {
    Q_OBJECT
public:
    // did and cancelled count the two callbacks. The container QPointer becomes null once the
    // dismissed container is destroyed, and tests wait for that with QTRY.
    int did = 0;
    int cancelled = 0;
    QPointer<BaseAccontContainer> container;

    BaseAccontContainer* present() {
        container =
            BaseAccontContainer::present(this, &Presenter::showDidContainer, &Presenter::showCancelContainer, false);
        return container;
    }
    void showDidContainer() {
        ++did;
        // Both outcomes dismiss with animation, so tests wait for the container to go rather than
        // checking at once.
        dismissModal(true);
    }
    void showCancelContainer() {
        ++cancelled;
        dismissModal(true);
    }
};

class TestLogin : public QObject {
    Q_OBJECT

private:
    FakePortal* m_portal = nullptr;
    platform::Window* m_window = nullptr;
    Presenter* m_presenter = nullptr;
    // Not owned: it points into the store that init() hands to SecretStore::setShared(), and it
    // lets tests peek at or preset the keyring.
    platform::MemorySecretStore* m_secrets = nullptr;
    // Filled in by loginWith() with the look the HUD had when its text appeared.
    ProgressHud::Look m_hudLook = ProgressHud::Look::Spinner;

    // Null once the presenter or its container is gone, for example after a successful login has
    // dismissed the container.
    LoginInterface* login() const {
        return m_presenter && m_presenter->container ? m_presenter->container->loginInterface() : nullptr;
    }
    template <typename T = QWidget> T* find(const char* name) const {
        // Looks a widget up by object name under the login screen; null if it is missing or of
        // another type.
        return qobject_cast<T*>(uitest::findByName(login(), QString::fromLatin1(name)));
    }
    accountviews::ImageButton* button(const char* name) const { return find<accountviews::ImageButton>(name); }
    void fill(const QString& name, const QString& password) {
        login()->usernameField()->setText(name);
        login()->passwordField()->setText(password);
    }
    // Opens the picker, picks the row and taps Done.
    void chooseQuestion(int row) {
        uitest::tap(find("questionButton"));
        QVERIFY(login()->isPickerShown());
        // The row is picked in the open picker, and only Done applies it.
        login()->picker()->tapRow(row);
        uitest::tap(find("pickerDone"));
        QVERIFY(!login()->isPickerShown());
    }
    void tapLogin() { uitest::tap(find("loginButton")); }
    // Logs in with a scripted reply and waits for the HUD's answer; m_hudLook is the look it came with.
    void loginWith(const Reply& reply, const QString& hud, const QString& name = QStringLiteral("欧阳小明"),
                   const QString& password = QStringLiteral("123456")) {
        // The reply is scripted before the tap so that it answers exactly this request.
        m_portal->reply(kLoginKey, reply);
        fill(name, password);
        tapLogin();
        // A QVERIFY failure here ends only this helper, so callers check the results they depend
        // on again.
        QVERIFY(uitest::waitForHudText(hud, &m_hudLook));
    }
    // A login that went through: stored keys written and the push record saved.
    void successfulLogin(const QString& password) {
        // The save count is read beforehand so the later check proves a new save of the push
        // record.
        const int saves = platform::PushClient::shared().currentInstallation().saveCount();
        loginWith(loginReply(memberActivities()), QStringLiteral("登录成功"), QStringLiteral("欧阳小明"), password);
        QTRY_COMPARE(m_presenter->did, 1);
        QTRY_VERIFY(platform::PushClient::shared().currentInstallation().saveCount() > saves);
        // The container is destroyed after dismissal, so the QPointer becomes null.
        QTRY_VERIFY(!m_presenter->container);
    }

private Q_SLOTS:
    // Runs once before all tests: the configuration points at the fake portal, and
    // samplePortalLogin() swaps the URL only for its own length.
    void initTestCase() {
        pushmember::followSession();
        m_portal = new FakePortal(this);
        Config::instance().reset();
        Config::instance().forumBaseUrl = m_portal->baseUrl();
        Config::instance().appKey = QStringLiteral("testappkey00000000000000000000a"); // test key
    }

    void init() {
        // Every test starts with empty defaults, a fresh in-memory keyring, no push-record user, a
        // reset portal and a new window with the login screen presented.
        UserDefaults::standard().clear();
        auto secrets = std::make_unique<platform::MemorySecretStore>();
        m_secrets = secrets.get();
        // The raw pointer stays usable after ownership moves to SecretStore.
        platform::SecretStore::setShared(std::move(secrets));
        platform::PushClient::shared().currentInstallation().setValue(QStringLiteral("portaluid"), QVariant());
        platform::PushClient::shared().currentInstallation().setValue(QStringLiteral("portaluname"), QVariant());
        m_portal->reset();
        m_window = new platform::Window;
        m_presenter = new Presenter;
        m_window->setRootScreen(m_presenter);
        m_window->makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        m_presenter->present();
        // Fails the setup if presenting did not give a login screen.
        QVERIFY(login());
    }

    void cleanup() {
        // Any alert still open is closed with its first button before the window goes.
        for (platform::AlertView* alert : platform::AlertView::visibleAlerts())
            alert->tapButton(0);
        ProgressHud::reset();
        delete m_window;
        m_window = nullptr;
        // Cleared along with the window, so the next init() sets both afresh.
        m_presenter = nullptr;
    }

    void builtAsDrawn() {
        LoginInterface* screen = login();
        // The container is the window's top modal and the login screen fills it.
        QCOMPARE(m_window->topModal(), m_presenter->container.data());
        QCOMPARE(screen->geometry(), m_presenter->container->rect());
        QWidget* bar = find("titleBar");
        QVERIFY(bar);
        // The title bar is 320 wide and 44 high at the top of the screen.
        QCOMPARE(bar->geometry(), QRect(0, 0, 320, 44));
        QCOMPARE(bar->palette().color(QPalette::Window), appcolors::appOrange());
        QCOMPARE(qobject_cast<QLabel*>(uitest::findByName(bar, QStringLiteral("titleLabel")))->text(),
                 QStringLiteral("登录"));
        // The form's frames, under the bar.
        const QList<QPair<const char*, QRect>> frames = {
            {"usernameField", QRect(28, 30, 248, 37)},   {"passwordField", QRect(28, 82, 248, 37)},
            {"answerField", QRect(28, 134, 248, 37)},    {"questionButton", QRect(28, 134, 248, 37)},
            {"rememberButton", QRect(12, 184, 154, 28)}, {"forgetButton", QRect(204, 184, 100, 28)},
            {"loginButton", QRect(22, 234, 126, 37)},    {"registButton", QRect(170, 234, 126, 37)},
            {"pickerPanel", QRect(0, 180, 320, 216)},
        };
        for (const auto& [name, frame] : frames) {
            QWidget* w = find(name);
            QVERIFY2(w, name);
            QCOMPARE(w->geometry(), frame);
            // Every form widget sits 44 points lower on the screen than in its parent: the form
            // starts below the bar. For example, usernameField's top-left is at 28, 74 on the
            // screen.
            QCOMPARE(w->mapTo(screen, QPoint(0, 0)), frame.topLeft() + QPoint(0, 44));
        }
        QCOMPARE(find("closeButton")->geometry(), QRect(272, 8, 39, 38));

        TextField* name = screen->usernameField();
        TextField* password = screen->passwordField();
        TextField* answer = screen->answerField();
        QCOMPARE(name->placeholderText(), QStringLiteral("用户名"));
        // The tags 0, 1 and 9 tell the three fields apart.
        QCOMPARE(name->tag(), 0);
        QCOMPARE(name->returnKeyType(), TextField::ReturnKey::Next);
        QCOMPARE(password->placeholderText(), QStringLiteral("用户密码"));
        QCOMPARE(password->tag(), 1);
        QVERIFY(password->isSecureTextEntry());
        QCOMPARE(password->returnKeyType(), TextField::ReturnKey::Done);
        QCOMPARE(password->keyboardType(), TextField::Keyboard::Ascii);
        QCOMPARE(answer->placeholderText(), QStringLiteral("安全提问"));
        QCOMPARE(answer->tag(), 9);
        // The answer field stays disabled until a real question is picked.
        QVERIFY(!answer->isEnabled());
        QVERIFY(!screen->isPickerShown());
        QCOMPARE(screen->picker()->rows(), LoginInterface::questionList());
        // Eight rows; questionPicker() shows that row 0 means no question.
        QCOMPARE(screen->picker()->rows().size(), 8);

        auto* remember = button("rememberButton");
        QCOMPARE(remember->text(), QStringLiteral("保存登录帐号"));
        QCOMPARE(remember->imageName(), QStringLiteral("btn_rempass_check.png"));
        // Remembering the login is on by default.
        QVERIFY(screen->rememberUsernamePassword());
        QCOMPARE(button("loginButton")->backgroundImageName(), QStringLiteral("btn_bg_o.png"));
        QCOMPARE(button("registButton")->backgroundImageName(), QStringLiteral("btn_bg_g.png"));
        QCOMPARE(button("closeButton")->imageName(), QStringLiteral("icon_close.png"));
        QCOMPARE(button("forgetButton")->text(), QStringLiteral("忘记密码"));
        // Focus reaches the name field only through the event loop, hence QTRY.
        QTRY_VERIFY(name->hasFocus());
    }

    void loginForm_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QList<int>>("questionRows"); // rows picked in turn, each closed with Done
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("questionid");
        QTest::addColumn<QString>("anser"); // null: no such field

        // Each row gives the form input and the questionid and anser values the request must
        // carry.
        QTest::newRow("plain name, no question") << "alice"
                                                 << "pw" << QList<int>() << ""
                                                 << "0" << QString();
        QTest::newRow("chinese name, password as typed") << "欧阳小明"
                                                         << " a+b~c%" << QList<int>() << ""
                                                         << "0" << QString();
        QTest::newRow("question 3 with its answer") << "上官小红"
                                                    << "abc123" << QList<int>{3} << "本城"
                                                    << "3"
                                                    << "本城";
        QTest::newRow("question with an empty answer") << "bob"
                                                       << "pw" << QList<int>{5} << ""
                                                       << "5"
                                                       << "";
        // Picking row 0 after a question takes it back: questionid 0 and no anser field at all.
        QTest::newRow("question taken back with row 0") << "bob"
                                                        << "pw" << QList<int>{3, 0} << ""
                                                        << "0" << QString();
    }

    void loginForm() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QList<int>, questionRows);
        QFETCH(QString, answer);
        QFETCH(QString, questionid);
        QFETCH(QString, anser);

        // A -1 status ends the HUD with the no-such-user text, which the test waits for at the end
        // so the request finishes inside this test.
        m_portal->reply(kLoginKey, loginReply({{"status", -1}}));
        for (int row : questionRows) {
            chooseQuestion(row);
            // Row 0 disables the answer field, so an answer is only typed after a real question.
            if (row != 0)
                login()->answerField()->setText(answer);
        }
        fill(name, password);
        tapLogin();
        // The HUD shows at once on the tap, before any reply arrives.
        QVERIFY(ProgressHud::isShown());
        QTRY_COMPARE(m_portal->count(kLoginKey), 1);
        const FakePortal::Recorded sent = m_portal->last(kLoginKey);
        QCOMPARE(sent.method, QStringLiteral("POST"));
        QCOMPARE(sent.path, QStringLiteral("/plugin.php"));
        QCOMPARE(sent.query.queryItemValue("id"), QStringLiteral("iphone:user"));
        // Exactly two query items: the id checked above and one more.
        QCOMPARE(sent.query.queryItems().size(), 2);
        // The name goes out Base64-encoded, while the password goes as typed, spaces and symbols
        // included.
        QCOMPARE(sent.formMap.value("username"), replies::base64(name));
        QCOMPARE(sent.formMap.value("password"), password);
        QCOMPARE(sent.formMap.value("questionid"), questionid);
        // The anser field is sent exactly when a question is picked, even with an empty answer.
        QCOMPARE(sent.formMap.contains("anser"), !anser.isNull());
        QCOMPARE(sent.formMap.value("anser"), anser.isNull() ? QString() : anser);
        QCOMPARE(sent.formMap.value("appkey"), Config::instance().appKey);
        QCOMPARE(sent.formMap.value("nowos"), QStringLiteral("iOS"));
        QCOMPARE(sent.formMap.value("nowversion"), QStringLiteral("1.4"));
        QStringList names = sent.formMap.keys();
        names.sort();
        QStringList expected = {"appkey", "nowos", "nowversion", "password", "questionid", "username"};
        if (!anser.isNull())
            expected << "anser";
        expected.sort();
        // The form carries exactly these fields and nothing more.
        QCOMPARE(names, expected);
        QVERIFY(uitest::waitForHudText(QStringLiteral("用户不存在")));
    }

    void emptyCredentialsSendNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("no name") << ""
                                 << "pw";
        QTest::newRow("no password") << "alice"
                                     << "";
        QTest::newRow("neither") << ""
                                 << "";
    }

    void emptyCredentialsSendNothing() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        // A -2 reply is scripted, so any request from an empty form would show up in the count
        // later.
        m_portal->reply(kLoginKey, loginReply({{"status", -2}}));
        // A HUD shown beforehand checks that an empty-form tap hides it.
        ProgressHud::show();
        fill(name, password);
        tapLogin();
        QVERIFY(!ProgressHud::isShown());
        platform::AlertView* alert = uitest::currentAlert();
        QVERIFY(alert);
        // The alert has no title and a single confirm button.
        QCOMPARE(alert->title(), QString());
        QCOMPARE(alert->message(), QStringLiteral("帐号密码不能为空!"));
        QCOMPARE(alert->buttonTitles(), QStringList{QStringLiteral("确定")});
        QVERIFY(uitest::tapAlertButton(QStringLiteral("确定")));

        // A complete form afterwards is the first and only request.
        fill(QStringLiteral("carol"), QStringLiteral("pw2"));
        tapLogin();
        QVERIFY(uitest::waitForHudText(QStringLiteral("密码错误")));
        // A count of 1 proves that the empty taps sent nothing.
        QCOMPARE(m_portal->count(kLoginKey), 1);
        QCOMPARE(m_portal->last(kLoginKey).formMap.value("username"), replies::base64("carol"));
    }

    void replyStatus_data() {
        // A QJsonValue column lets rows give the status as a number, as text, or leave it out.
        QTest::addColumn<QJsonValue>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<ProgressHud::Look>("look");
        QTest::addColumn<bool>("loggedIn");

        const auto error = ProgressHud::Look::Error;
        // -3, -2 and -1 each have their own message; 0, -9, non-numeric text and a missing status
        // give the generic failure; 1, the text "1" and 2 succeed, so a numeric string counts as
        // its number.
        QTest::newRow("-3") << QJsonValue(-3) << "安全提问回答错误" << error << false;
        QTest::newRow("-2") << QJsonValue(-2) << "密码错误" << error << false;
        QTest::newRow("-1") << QJsonValue(-1) << "用户不存在" << error << false;
        QTest::newRow("0") << QJsonValue(0) << "登录失败" << error << false;
        QTest::newRow("-9") << QJsonValue(-9) << "登录失败" << error << false;
        QTest::newRow("-2 as text") << QJsonValue("-2") << "密码错误" << error << false;
        QTest::newRow("not a number") << QJsonValue("ok") << "登录失败" << error << false;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "登录失败" << error << false;
        QTest::newRow("1") << QJsonValue(1) << "登录成功" << ProgressHud::Look::Success << true;
        QTest::newRow("1 as text") << QJsonValue("1") << "登录成功" << ProgressHud::Look::Success << true;
        QTest::newRow("2") << QJsonValue(2) << "登录成功" << ProgressHud::Look::Success << true;
    }

    void replyStatus() {
        QFETCH(QJsonValue, status);
        QFETCH(QString, text);
        QFETCH(ProgressHud::Look, look);
        QFETCH(bool, loggedIn);

        UserDefaults& defaults = UserDefaults::standard();
        // Earlier stored values are set so a failed login can be shown to leave them alone.
        defaults.setString("token", "old-token");
        defaults.setString("userid", "7");
        defaults.setString("tg_bind_userid", "55");
        QJsonObject activities = memberActivities();
        // Undefined means the status key is taken out of the reply; any other value replaces it.
        if (status.isUndefined())
            activities.remove("status");
        else
            activities.insert("status", status);
        const int saves = platform::PushClient::shared().currentInstallation().saveCount();

        loginWith(loginReply(activities), text);
        QCOMPARE(m_hudLook, look);

        if (!loggedIn) {
            QCOMPARE(defaults.stringForKey("token"), QStringLiteral("old-token"));
            QCOMPARE(defaults.stringForKey("userid"), QStringLiteral("7"));
            QCOMPARE(defaults.stringForKey("tg_bind_userid"), QStringLiteral("55"));
            // None of the keys that a success writes appear after a failure.
            for (const char* key : {"username", "formhash", "saltkey", "save_account", "issavepw"})
                QVERIFY2(!defaults.contains(key), key);
            QVERIFY(!platform::PushClient::shared().currentInstallation().value("portaluid").isValid());
            // The screen stays, with what was typed.
            QCOMPARE(m_presenter->did, 0);
            QVERIFY(m_presenter->container);
            QCOMPARE(login()->usernameField()->text(), QStringLiteral("欧阳小明"));
            QCOMPARE(login()->passwordField()->text(), QStringLiteral("123456"));
            return;
        }
        QTRY_COMPARE(m_presenter->did, 1);
        QCOMPARE(defaults.stringForKey("token"), QStringLiteral("tok-abc"));
        QCOMPARE(defaults.stringForKey("formhash"), QStringLiteral("fh12"));
        QCOMPARE(defaults.stringForKey("groupid"), QStringLiteral("10"));
        QCOMPARE(defaults.stringForKey("userid"), QStringLiteral("10086"));
        // The user id keeps the JSON number type, and stringForKey() turns it into text.
        QVERIFY(defaults.object("userid").typeId() != QMetaType::QString); // kept as the number it came as
        QCOMPARE(defaults.stringForKey("username"), QStringLiteral("欧阳小明"));
        QCOMPARE(defaults.stringForKey("readaccess"), QStringLiteral("10"));
        QCOMPARE(defaults.stringForKey("saltkey"), QStringLiteral("salt9"));
        // The new tguid replaces the earlier binding of 55.
        QCOMPARE(defaults.stringForKey("tg_bind_userid"), QStringLiteral("2001"));
        const BaseAccount account = BaseAccount::getInstance();
        QCOMPARE(account.username(), QStringLiteral("欧阳小明"));
        QCOMPARE(account.usertoken(), QStringLiteral("tok-abc"));

        platform::Installation& installation = platform::PushClient::shared().currentInstallation();
        QTRY_VERIFY(installation.saveCount() > saves);
        QCOMPARE(installation.value("portaluid").toLongLong(), 10086);
        QCOMPARE(installation.value("portaluname").toString(), QStringLiteral("欧阳小明"));
        QFile record(installation.filePath());
        QVERIFY(record.open(QIODevice::ReadOnly));
        // The push record reached its file on disk, not just memory.
        QVERIFY(record.readAll().contains("portaluname"));
        QTRY_VERIFY(!m_presenter->container);
        QCOMPARE(m_presenter->did, 1);
        QCOMPARE(m_presenter->cancelled, 0);
    }

    void secondTapSendsAgain() {
        // The request asks for cached data, yet a POST is never answered from a cache.
        m_portal->reply(kLoginKey, {loginReply({{"status", -2}}), loginReply({{"status", -1}})});
        fill(QStringLiteral("alice"), QStringLiteral("pw"));
        tapLogin();
        QVERIFY(uitest::waitForHudText(QStringLiteral("密码错误")));
        tapLogin();
        QVERIFY(uitest::waitForHudText(QStringLiteral("用户不存在")));
        QCOMPARE(m_portal->count(kLoginKey), 2);
    }

    void missingTguidUnbinds() {
        // A stale binding is set; a success without tguid has to remove it while still storing the
        // rest.
        UserDefaults::standard().setString("tg_bind_userid", "55");
        QJsonObject activities = memberActivities();
        activities.remove("tguid");
        loginWith(loginReply(activities), QStringLiteral("登录成功"));
        QTRY_COMPARE(m_presenter->did, 1);
        QVERIFY(!UserDefaults::standard().contains("tg_bind_userid"));
        QCOMPARE(UserDefaults::standard().stringForKey("token"), QStringLiteral("tok-abc"));
    }

    void successWithoutUidOrToken_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value"); // undefined: left out
        // Each row removes uid or token, or gives it as empty, null or the wrong type; each must
        // end as a failed login.
        QTest::newRow("no uid") << "uid" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("empty uid") << "uid" << QJsonValue("");
        QTest::newRow("null uid") << "uid" << QJsonValue(QJsonValue::Null);
        QTest::newRow("no token") << "token" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("empty token") << "token" << QJsonValue("");
        QTest::newRow("token as a list") << "token" << QJsonValue(QJsonArray{"x"});
    }

    void successWithoutUidOrToken() {
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        QJsonObject activities = memberActivities();
        if (value.isUndefined())
            activities.remove(field);
        else
            activities.insert(field, value);
        loginWith(loginReply(activities), QStringLiteral("登录失败"));
        QCOMPARE(m_hudLook, ProgressHud::Look::Error);
        QVERIFY(!UserDefaults::standard().contains("token"));
        QVERIFY(!UserDefaults::standard().contains("userid"));
        QVERIFY(!UserDefaults::standard().contains("username"));
        QVERIFY(!UserDefaults::standard().contains("issavepw"));
        // No password reaches the keyring either.
        QVERIFY(!m_secrets->peek(Session::kSecretKey));
        QVERIFY(!platform::PushClient::shared().currentInstallation().value("portaluid").isValid());
        QCOMPARE(m_presenter->did, 0);
        QVERIFY(m_presenter->container);
    }

    // A "success" whose user name is not Base64 of UTF-8 text is a failed login: nothing is stored, so no
    // boxes show in the My tab or the login field later.
    void nameThatIsNotTextIsAFailedLogin_data() {
        QTest::addColumn<QJsonValue>("username");
        // The raw bytes are Base64-encoded, so the app's decoder receives exactly these bytes.
        const auto encoded = [](const QByteArray& bytes) { return QJsonValue(QString::fromLatin1(bytes.toBase64())); };
        QTest::newRow("bytes that are not UTF-8") << encoded(QByteArray("\xff\xfe\xfd\x80"));
        QTest::newRow("cut in the middle of a character") << encoded(QStringLiteral("小明").toUtf8().left(4));
        QTest::newRow("control characters") << encoded(QByteArray("\x01\x02name"));
        QTest::newRow("a zero byte") << encoded(QByteArray("ab\0cd", 5));
        QTest::newRow("an encoded replacement character") << encoded(QStringLiteral("小\uFFFD明").toUtf8());
        // Text that is not Base64 at all, and an empty string, fail the same way.
        QTest::newRow("no Base64 at all") << QJsonValue(QStringLiteral("!!!!"));
        QTest::newRow("empty") << QJsonValue(QString(""));
    }

    void nameThatIsNotTextIsAFailedLogin() {
        QFETCH(QJsonValue, username);
        QJsonObject activities = memberActivities();
        activities.insert("username", username);
        loginWith(loginReply(activities), QStringLiteral("登录失败"));
        QCOMPARE(m_hudLook, ProgressHud::Look::Error);
        UserDefaults& defaults = UserDefaults::standard();
        for (const char* key : {"token", "userid", "username", "formhash", "saltkey", "save_account", "issavepw"})
            QVERIFY2(!defaults.contains(key), key);
        QVERIFY(!m_secrets->peek(Session::kSecretKey));
        QVERIFY(!platform::PushClient::shared().currentInstallation().value("portaluname").isValid());
        QCOMPARE(m_presenter->did, 0);
        QVERIFY(m_presenter->container);
    }

    void networkFailure_data() {
        QTest::addColumn<Reply>("reply");
        // A body that says success still fails when the HTTP status is 500.
        QTest::newRow("server error") << Reply::json(QJsonObject{{"status", 1}}, 500);
        // Bodies that are not JSON count as network failures, not as portal answers.
        QTest::newRow("not JSON") << Reply::text("<html>busy</html>", "text/html");
        QTest::newRow("a picture") << Reply::text("PNG", "image/png");
    }

    void networkFailure() {
        QFETCH(Reply, reply);
        loginWith(reply, QStringLiteral("登录失败,请检查网络后重试"));
        QCOMPARE(m_hudLook, ProgressHud::Look::Error);
        QVERIFY(!UserDefaults::standard().contains("token"));
        QVERIFY(!UserDefaults::standard().contains("save_account"));
        QCOMPARE(m_presenter->did, 0);
        QVERIFY(m_presenter->container);
    }

    void silentServerEndsTheHud() {
        // A server that takes the connection and never answers fails the login like any network failure.
        const auto restore = qScopeGuard([] { platform::HttpClient::setTransferTimeout(std::chrono::seconds(30)); });
        // Long enough for the request to reach the server first on a loaded machine.
        platform::HttpClient::setTransferTimeout(std::chrono::seconds(2));
        // The portal accepts the connection and never answers.
        m_portal->reply(kLoginKey, Reply::never());
        fill(QStringLiteral("欧阳小明"), QStringLiteral("123456"));
        tapLogin();
        ProgressHud::Look look = ProgressHud::Look::Spinner;
        QVERIFY(uitest::waitForHudText(QStringLiteral("登录失败,请检查网络后重试"), &look));
        QCOMPARE(look, ProgressHud::Look::Error);
        QCOMPARE(m_portal->count(kLoginKey), 1);
        // After the timeout the connection is closed, so the portal has no request left waiting.
        QTRY_COMPARE(m_portal->openUnanswered(), 0);
        QVERIFY(!UserDefaults::standard().contains("token"));
        QCOMPARE(m_presenter->did, 0);
        QVERIFY(m_presenter->container);
    }

    void rememberedLogin_data() {
        // Rows cover the keyring's availability and the remember switch, and give what the next
        // login screen and the stored flags must show.
        QTest::addColumn<bool>("keyring");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("nextName");
        QTest::addColumn<QString>("nextPassword");
        QTest::addColumn<QString>("issavepw");
        QTest::addColumn<QString>("saveAccount");

        const QString pw = QStringLiteral("s3cr3t-口令");
        QTest::newRow("remembered") << true << true << "欧阳小明" << pw << "1"
                                    << "欧阳小明";
        // With no keyring only the name is remembered.
        QTest::newRow("no keyring: name only") << false << true << "欧阳小明"
                                               << ""
                                               << "1"
                                               << "欧阳小明";
        // Switched off: the next screen shows the logged-in name from the stored login, no password.
        QTest::newRow("switched off") << true << false << "欧阳小明"
                                      << ""
                                      << "0"
                                      << "";
    }

    void rememberedLogin() {
        QFETCH(bool, keyring);
        QFETCH(bool, remember);
        QFETCH(QString, nextName);
        QFETCH(QString, nextPassword);
        QFETCH(QString, issavepw);
        QFETCH(QString, saveAccount);
        const QString password = QStringLiteral("s3cr3t-口令");

        // An unavailable store stands for a missing keyring.
        m_secrets->setAvailable(keyring);
        if (!remember) {
            // An earlier remembered password must go with the switch off.
            m_secrets->write(Session::kSecretKey, QStringLiteral("older"), {});
            // One tap turns remembering off and swaps the button image.
            uitest::tap(find("rememberButton"));
            QVERIFY(!login()->rememberUsernamePassword());
            QCOMPARE(button("rememberButton")->imageName(), QStringLiteral("btn_rempass.png"));
        }
        successfulLogin(password);

        UserDefaults& defaults = UserDefaults::standard();
        QCOMPARE(defaults.stringForKey("issavepw"), issavepw);
        QCOMPARE(defaults.stringForKey("save_account"), saveAccount);
        // save_pass exists but stays empty, before and after reloading from disk.
        QVERIFY(defaults.contains("save_pass"));
        QCOMPARE(defaults.stringForKey("save_pass"), QStringLiteral(""));
        if (keyring && remember)
            QTRY_COMPARE(m_secrets->peek(Session::kSecretKey).value_or(QString()), password);
        else if (keyring)
            QTRY_VERIFY(!m_secrets->peek(Session::kSecretKey));
        // The password text is nowhere in the settings file.
        QVERIFY(!settingsBytes().isEmpty());
        QVERIFY(!settingsBytes().contains(password.toUtf8()));
        defaults.reload();
        QCOMPARE(defaults.stringForKey("save_pass"), QStringLiteral(""));

        // A second login screen, built from what the successful login stored.
        m_presenter->present();
        QCOMPARE(login()->usernameField()->text(), nextName);
        if (nextPassword.isEmpty()) {
            // Whatever the keyring answers, nothing is filled in.
            bool answered = false;
            // The test waits for a read of its own to be answered before checking that the
            // password field stayed empty.
            platform::SecretStore::shared().read(Session::kSecretKey,
                                                 [&answered](std::optional<QString>) { answered = true; });
            QTRY_VERIFY(answered);
            QCOMPARE(login()->passwordField()->text(), QString());
        } else {
            QTRY_COMPARE(login()->passwordField()->text(), nextPassword);
        }
    }

    void typingWinsOverLateKeyring() {
        UserDefaults::standard().setString("issavepw", "1");
        UserDefaults::standard().setString("save_account", "欧阳小明");
        m_secrets->write(Session::kSecretKey, QStringLiteral("from-keyring"), {});
        // The container from init() is closed without animation and waited out, so the next screen
        // reads the values set above.
        m_presenter->dismissModal(false);
        QTRY_VERIFY(!m_presenter->container);
        m_presenter->present();
        // Typed before the keyring answers.
        login()->passwordField()->setText(QStringLiteral("typed"));
        bool answered = false;
        platform::SecretStore::shared().read(Session::kSecretKey,
                                             [&answered](std::optional<QString>) { answered = true; });
        QTRY_VERIFY(answered);
        // The typed password is kept although the keyring answers later, and the remembered name
        // is still filled in.
        QCOMPARE(login()->passwordField()->text(), QStringLiteral("typed"));
        QCOMPARE(login()->usernameField()->text(), QStringLiteral("欧阳小明"));
    }

    void olderPlainPasswordIsWiped() {
        UserDefaults::standard().setString("issavepw", "1");
        UserDefaults::standard().setString("save_account", "alice");
        // A password left in plain text in the settings, as older stored logins kept it.
        UserDefaults::standard().setString("save_pass", "plain-old-secret");
        m_presenter->dismissModal(false);
        QTRY_VERIFY(!m_presenter->container);
        m_presenter->present();
        // Presenting the screen removes it from the file at once, keeps the name, and fills in no
        // password.
        QVERIFY(!settingsBytes().contains("plain-old-secret"));
        QCOMPARE(login()->usernameField()->text(), QStringLiteral("alice"));
        bool answered = false;
        platform::SecretStore::shared().read(Session::kSecretKey,
                                             [&answered](std::optional<QString>) { answered = true; });
        QTRY_VERIFY(answered);
        QCOMPARE(login()->passwordField()->text(), QString());
    }

    void notRememberedShowsStoredName() {
        // With remembering off, save_account is ignored and the stored login's name is shown
        // instead.
        UserDefaults::standard().setString("issavepw", "0");
        UserDefaults::standard().setString("save_account", "someone");
        UserDefaults::standard().setString("username", "上官小红");
        m_presenter->dismissModal(false);
        QTRY_VERIFY(!m_presenter->container);
        m_presenter->present();
        QCOMPARE(login()->usernameField()->text(), QStringLiteral("上官小红"));
        QCOMPARE(login()->passwordField()->text(), QString());
    }

    void questionPicker_data() {
        QTest::addColumn<QList<int>>("rows"); // picked in turn, each closed with Done
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("focused");

        // A real question enables the answer field, uses the question as its placeholder and
        // focuses it; row 0 restores the default placeholder, disables and clears the field, and
        // leaves no field focused.
        QTest::newRow("row 3") << QList<int>{3} << "父亲出生的城市:" << true << true;
        QTest::newRow("row 7") << QList<int>{7} << "驾驶执照最后四位数字:" << true << true;
        QTest::newRow("row 0") << QList<int>{0} << "安全提问" << false << false;
        QTest::newRow("row 2, then 0") << QList<int>{2, 0} << "安全提问" << false << false;
    }

    void questionPicker() {
        QFETCH(QList<int>, rows);
        QFETCH(QString, placeholder);
        QFETCH(bool, enabled);
        QFETCH(bool, focused);
        for (int row : rows) {
            chooseQuestion(row);
            if (row != 0)
                login()->answerField()->setText(QStringLiteral("answer"));
        }
        TextField* answer = login()->answerField();
        // questionId() follows the last row picked.
        QCOMPARE(login()->questionId(), rows.last());
        QCOMPARE(answer->placeholderText(), placeholder);
        QCOMPARE(answer->isEnabled(), enabled);
        if (focused) {
            QTRY_VERIFY(answer->hasFocus());
        } else {
            QCOMPARE(answer->text(), QString());
            QVERIFY(!answer->hasFocus());
            QVERIFY(!login()->usernameField()->hasFocus());
            QVERIFY(!login()->passwordField()->hasFocus());
        }
    }

    void backgroundTapClosesPickerAndEditing() {
        uitest::tap(find("questionButton"));
        QVERIFY(login()->isPickerShown());
        QVERIFY(!login()->usernameField()->hasFocus());
        login()->passwordField()->becomeFirstResponder();
        QTRY_VERIFY(login()->passwordField()->hasFocus());
        // The point is 44 bar + 180 panel top + 20, which lies in the picker's toolbar, so the
        // picker stays open.
        QVERIFY(uitest::tapAt(login(), QPoint(40, 44 + 180 + 20))); // the picker's own toolbar
        QVERIFY(login()->isPickerShown());
        // The panel ends at 44 + 180 + 216 = 440, so y 500 is background: the tap closes the
        // picker and ends editing.
        QVERIFY(uitest::tapAt(login(), QPoint(160, 500))); // below the picker
        QVERIFY(!login()->isPickerShown());
        QTRY_VERIFY(!login()->passwordField()->hasFocus());
    }

    void returnKeys() {
        m_portal->reply(kLoginKey, loginReply({{"status", -1}}));
        TextField* name = login()->usernameField();
        TextField* password = login()->passwordField();
        name->becomeFirstResponder();
        QTRY_VERIFY(name->hasFocus());
        name->setText(QStringLiteral("alice"));
        // Next on the name field moves focus to the password field and sends nothing.
        name->pressReturn();
        QTRY_VERIFY(password->hasFocus());
        QCOMPARE(m_portal->count(kLoginKey), 0);
        password->setText(QStringLiteral("pw"));
        // Done on the password field submits like the login button and drops focus.
        password->pressReturn();
        QVERIFY(uitest::waitForHudText(QStringLiteral("用户不存在")));
        QCOMPARE(m_portal->count(kLoginKey), 1);
        QVERIFY(!password->hasFocus());
    }

    // The screen is lifted just so far that a field's top on screen plus 32 meets the keyboard's top, and
    // goes back down when editing ends.
    void keyboardLift_data() {
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<QStringList>("fields"); // focused in turn
        const QStringList all{"usernameField", "passwordField", "answerField"};
        // At 568 points no field needs lifting; the shorter screens do.
        QTest::newRow("568-point screen") << 568 << all;
        QTest::newRow("short screen, down the form") << 300 << all;
        QTest::newRow("short screen, back up") << 300 << QStringList{"answerField", "passwordField", "usernameField"};
        QTest::newRow("middle screen") << 420 << QStringList{"passwordField", "answerField", "passwordField"};
    }

    void keyboardLift() {
        QFETCH(int, screenHeight);
        QFETCH(QStringList, fields);
        BaseAccontContainer* container = m_presenter->container;
        container->resize(320, screenHeight);
        LoginInterface* screen = login();
        QCOMPARE(screen->height(), screenHeight);
        // The keyboard's frame on this screen: 216 high, at the bottom.
        const QRect keyboard(0, screenHeight - LoginInterface::kKeyboardHeight, 320, LoginInterface::kKeyboardHeight);
        // Also opens and closes the picker, which is why the screen is settled next.
        chooseQuestion(3); // enables the answer field
        // Editing ends and the test waits for y 0, so each run starts unlifted.
        screen->resignTextField();
        QTRY_COMPARE(screen->y(), 0);

        bool lifted = false;
        for (const QString& name : std::as_const(fields)) {
            TextField* field = find<TextField>(qPrintable(name));
            QVERIFY(field->isEnabled());
            field->becomeFirstResponder();
            QTRY_VERIFY(field->hasFocus());
            // A field's top inside the screen does not change with the lift, while its top in the
            // container does.
            const int topOnForm = field->mapTo(screen, QPoint(0, 0)).y();
            const auto topOnScreen = [&] { return field->mapTo(container, QPoint(0, 0)).y(); };
            // No lift is needed when top + 32 fits above the keyboard. On a 300-point screen the
            // keyboard top is 84, and the name field at 74 needs 22: the lifted top becomes 52,
            // and 52 + 32 = 84.
            if (topOnForm + 32 <= keyboard.top()) {
                QTRY_COMPARE(screen->y(), 0);
                continue;
            }
            lifted = true;
            auto* lift = screen->findChild<QPropertyAnimation*>(QStringLiteral("ResizeForKeyBoard"));
            QVERIFY(lift);
            // The lift animates the screen's pos over 300 ms.
            QCOMPARE(lift->duration(), 300);
            QCOMPARE(lift->propertyName(), QByteArray("pos"));
            QTRY_COMPARE(topOnScreen() + 32, keyboard.top());
            // The field's top ends up above the keyboard, never under it.
            QVERIFY(topOnScreen() < keyboard.top());
        }
        // On 420 points only the answer field lifts: 178 + 32 = 210 passes the keyboard top of
        // 204.
        QCOMPARE(lifted, screenHeight < 568);
        // Editing ends: the screen goes back down.
        screen->resignTextField();
        QTRY_COMPARE(screen->y(), 0);
    }

    void pickerDoneReadsComplete() {
        uitest::tap(find("questionButton"));
        QVERIFY(login()->isPickerShown());
        auto* done = find<QAbstractButton>("pickerDone");
        QVERIFY(done);
        // The button text fits its width, and the button lies inside the toolbar.
        QCOMPARE(done->text(), QStringLiteral("完成"));
        QVERIFY(done->isVisible());
        QWidget* toolbar = find("pickerToolbar");
        QVERIFY(toolbar->rect().contains(done->geometry()));
        QVERIFY(QFontMetrics(done->font()).horizontalAdvance(done->text()) <= done->width());
        uitest::tap(done);
        QVERIFY(!login()->isPickerShown());
    }

    void closeReportsCancel() {
        // A HUD shown beforehand checks that closing hides it.
        ProgressHud::show();
        uitest::tap(find("closeButton"));
        QVERIFY(!ProgressHud::isShown());
        QCOMPARE(m_presenter->cancelled, 1);
        QCOMPARE(m_presenter->did, 0);
        QTRY_VERIFY(!m_presenter->container);
    }

    void closingWhileTheRequestRuns_data() {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("login goes through") << true;
        QTest::newRow("network fails") << false;
    }

    void closingWhileTheRequestRuns() {
        QFETCH(bool, succeeds);
        Reply reply = succeeds ? loginReply(memberActivities()) : Reply::json(QJsonObject(), 502);
        // The reply is held back until release().
        m_portal->reply(kLoginKey, reply.held());
        const int saves = platform::PushClient::shared().currentInstallation().saveCount();
        fill(QStringLiteral("欧阳小明"), QStringLiteral("pw-closing"));
        tapLogin();
        // Waits until the request has reached the portal and is being held.
        QTRY_COMPARE(m_portal->heldCount(kLoginKey), 1);
        uitest::tap(find("closeButton"));
        QCOMPARE(m_presenter->cancelled, 1);
        QTRY_VERIFY(!m_presenter->container);
        QCOMPARE(uitest::hudText(), QString()); // the reply is still out

        // Releasing the reply after the container is gone: the reply is still handled, with the
        // HUD and stored login, but the did callback does not run.
        QVERIFY(m_portal->release(kLoginKey));
        QVERIFY(uitest::waitForHudText(succeeds ? QStringLiteral("登录成功")
                                                : QStringLiteral("登录失败,请检查网络后重试")));
        QCOMPARE(m_presenter->did, 0);
        if (!succeeds) {
            QVERIFY(!UserDefaults::standard().contains("token"));
            return;
        }
        QCOMPARE(UserDefaults::standard().stringForKey("token"), QStringLiteral("tok-abc"));
        QCOMPARE(UserDefaults::standard().stringForKey("save_account"), QStringLiteral("欧阳小明"));
        QCOMPARE(UserDefaults::standard().stringForKey("issavepw"), QStringLiteral("1"));
        // The password is still saved to the keyring, since remembering is on by default.
        QTRY_COMPARE(m_secrets->peek(Session::kSecretKey).value_or(QString()), QStringLiteral("pw-closing"));
        QTRY_VERIFY(platform::PushClient::shared().currentInstallation().saveCount() > saves);
        QCOMPARE(platform::PushClient::shared().currentInstallation().value("portaluname").toString(),
                 QStringLiteral("欧阳小明"));
    }

    void registerAndForgotPassword() {
        ProgressHud::show();
        uitest::tap(find("registButton"));
        // Switching to registration hides the HUD and shows the register screen with its title.
        QVERIFY(!ProgressHud::isShown());
        BaseAccontContainer* container = m_presenter->container;
        QVERIFY(container->registInterface());
        QCOMPARE(container->topInterface(), container->registInterface());
        QCOMPARE(container->title(), QStringLiteral("注册"));

        container->showLoginInterface();
        QCOMPARE(container->topInterface(), login());
        uitest::tap(find("forgetButton"));
        // The forgotten-password screen is pushed as a second modal above the container, with no
        // cancel reported.
        QVERIFY(qobject_cast<FindPWVC*>(m_window->topModal()));
        QCOMPARE(m_window->modalStack().size(), 2);
        QCOMPARE(m_presenter->cancelled, 0);
    }

    // The My tab's login banner presents the container; both outcomes dismiss it.
    void myTabPresentsAndDismisses() {
        m_presenter->dismissModal(false);
        QTRY_VERIFY(!m_presenter->container);
        auto* my = new MyVC;
        m_window->setRootScreen(new platform::NavigationController(my));
        // m_presenter is cleared so login() and the later tests' helpers no longer use it.
        m_presenter = nullptr;
        QTRY_VERIFY(my->isViewLoaded());
        // Finds the login banner by its title; null while none is shown.
        const auto loginBanner = [] {
            for (platform::NotificationBanner* banner : platform::NotificationBanner::all())
                if (banner->title() == QStringLiteral("友情提示"))
                    return banner;
            return static_cast<platform::NotificationBanner*>(nullptr);
        };
        QTRY_VERIFY(loginBanner());

        // Closed: dismissed, nothing changes.
        loginBanner()->tap();
        QTRY_VERIFY(my->container());
        QCOMPARE(m_window->topModal(), my->container());
        uitest::tap(uitest::findByName(my->container(), QStringLiteral("closeButton")));
        QTRY_VERIFY(!my->container());
        QTRY_VERIFY(!m_window->topModal());
        // Closing leaves no user id stored.
        QVERIFY(BaseAccount::getInstance().user_id().isNull());

        // Logged in: dismissed, and the login is stored.
        m_portal->reply(kLoginKey, loginReply(memberActivities()));
        // showLogin() presents the container directly, with no banner tap.
        my->showLogin();
        QVERIFY(my->container());
        LoginInterface* screen = my->container()->loginInterface();
        screen->usernameField()->setText(QStringLiteral("欧阳小明"));
        screen->passwordField()->setText(QStringLiteral("123456"));
        uitest::tap(uitest::findByName(screen, QStringLiteral("loginButton")));
        QTRY_VERIFY(!my->container());
        QTRY_VERIFY(!m_window->topModal());
        // The id stored is the portal's 10086.
        QCOMPARE(BaseAccount::getInstance().user_id(), QStringLiteral("10086"));
    }

    // ---- the sample portal's members and its "login"

    void sampleMembersAddAndKeep() {
        // The added-members file lives in a temporary directory that is removed with it.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString seed = QStringLiteral(SAMPLE_PORTAL_DATA_DIR "/members.json");
        QFile seedFile(seed);
        QVERIFY(seedFile.open(QIODevice::ReadOnly));
        const QByteArray seedBytes = seedFile.readAll();
        const QString added = dir.filePath(QStringLiteral("added.json"));

        // The seed file gives the starting members, and the second file keeps additions.
        Members members(seed, added);
        QCOMPARE(members.byName(QStringLiteral("欧阳小明"))->uid, 10086);
        QCOMPARE(members.byName(QStringLiteral("上官小红"))->questionid, 3);
        QVERIFY(!members.byName(QStringLiteral("本城")));
        const std::optional<Member> fresh =
            members.add(QStringLiteral("新来的"), QStringLiteral("pw1"), QStringLiteral("new@example.com"));
        QVERIFY(fresh);
        // The new member gets uid 10088, a 32-character token and a form hash.
        QCOMPARE(fresh->uid, 10088);
        QCOMPARE(fresh->token.size(), 32);
        QVERIFY(!fresh->formhash.isEmpty());
        // Names already taken, whether added or from the seed, and empty names are refused.
        QVERIFY(!members.add(QStringLiteral("新来的"), QStringLiteral("x"), QString()));
        QVERIFY(!members.add(QStringLiteral("欧阳小明"), QStringLiteral("x"), QString()));
        QVERIFY(!members.add(QString(), QStringLiteral("x"), QString()));
        QCOMPARE(members.byUid(10088)->username, QStringLiteral("新来的"));

        // Kept in the added file; the seed is left as it was.
        const Members again(seed, added);
        QCOMPARE(again.byName(QStringLiteral("新来的"))->token, fresh->token);
        QCOMPARE(again.byName(QStringLiteral("新来的"))->password, QStringLiteral("pw1"));
        QVERIFY(seedFile.seek(0));
        // The seed file's bytes are unchanged after the additions.
        QCOMPARE(seedFile.readAll(), seedBytes);

        // Without a file the additions live as long as the store.
        Members inMemory(seed);
        QVERIFY(inMemory.add(QStringLiteral("临时"), QStringLiteral("pw"), QString()));
        // Reloading keeps the in-memory additions, but a new store from the seed alone lacks them.
        inMemory.reload();
        QVERIFY(inMemory.byName(QStringLiteral("临时")));
        QVERIFY(!Members(seed).byName(QStringLiteral("临时")));
    }

    void samplePortalLogin_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("question");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("userid");
        QTest::addColumn<QString>("tguid");

        // Each row is answered by the sample portal's own checks instead of a scripted reply.
        QTest::newRow("member") << "欧阳小明"
                                << "123456" << 0 << ""
                                << "登录成功"
                                << "10086"
                                << "2001";
        QTest::newRow("wrong password") << "欧阳小明"
                                        << "12345" << 0 << ""
                                        << "密码错误"
                                        << ""
                                        << "";
        QTest::newRow("no such member") << "无名氏"
                                        << "123456" << 0 << ""
                                        << "用户不存在"
                                        << ""
                                        << "";
        // A member with a security question fails both without a question and with a wrong answer.
        QTest::newRow("question missing") << "上官小红"
                                          << "abc123" << 0 << ""
                                          << "安全提问回答错误"
                                          << ""
                                          << "";
        QTest::newRow("wrong answer") << "上官小红"
                                      << "abc123" << 3 << "上海"
                                      << "安全提问回答错误"
                                      << ""
                                      << "";
        QTest::newRow("question answered") << "上官小红"
                                           << "abc123" << 3 << "本城"
                                           << "登录成功"
                                           << "10087"
                                           << "";
        // This row succeeds only because the test adds the member before logging in.
        QTest::newRow("registered member") << "新来的"
                                           << "pw1" << 0 << ""
                                           << "登录成功"
                                           << "10088"
                                           << "";
    }

    void samplePortalLogin() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(int, question);
        QFETCH(QString, answer);
        QFETCH(QString, text);
        QFETCH(QString, userid);
        QFETCH(QString, tguid);

        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QVERIFY(sample.start(0));
        QVERIFY(sample.members().add(QStringLiteral("新来的"), QStringLiteral("pw1"), QString()));
        Config::instance().forumBaseUrl = sample.baseUrl();
        // The fake portal's URL comes back at scope end, even when the test fails.
        const auto restore = qScopeGuard([this] { Config::instance().forumBaseUrl = m_portal->baseUrl(); });

        if (question != 0) {
            chooseQuestion(question);
            login()->answerField()->setText(answer);
        }
        fill(name, password);
        tapLogin();
        QVERIFY(uitest::waitForHudText(text));
        // Failures store no user id and leave the container open.
        if (userid.isEmpty()) {
            QVERIFY(!UserDefaults::standard().contains("userid"));
            QCOMPARE(m_presenter->did, 0);
            return;
        }
        QTRY_COMPARE(m_presenter->did, 1);
        QCOMPARE(UserDefaults::standard().stringForKey("userid"), userid);
        QCOMPARE(UserDefaults::standard().stringForKey("username"), name);
        QCOMPARE(UserDefaults::standard().stringForKey("tg_bind_userid"), tguid);
        // tg_bind_userid is stored only when the portal sends a tguid.
        QCOMPARE(UserDefaults::standard().contains("tg_bind_userid"), !tguid.isEmpty());
        QVERIFY(!UserDefaults::standard().stringForKey("token").isEmpty());
    }
};

// QTEST_MAIN builds the application and runs the slots: initTestCase() once, then init(), the test
// and cleanup() around each test and each data row.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
