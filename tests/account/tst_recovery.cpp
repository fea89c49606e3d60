/*
 * Exercises the password-recovery screen FindPWVC and the portal-backed PortalPasswordRecovery.
 * The screen tests inject a scripted FakeRecovery and tap buttons found by object name. They then
 * read the alert, the progress HUD, the fake's recorded calls and the stepHandled signal, which
 * marks each finished step. The portal tests send real requests to a FakePortal or a SamplePortal
 * through the platform HTTP client, with Config pointing the base URL at them. init builds a fresh
 * window and fake for each test. cleanup discards held answers, dismisses alerts and resets the
 * HUD, the default recovery and the transfer timeout, so no test sees another's state.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <optional>
#include <utility>

#include "FakePortal.h"
#include "SamplePortal.h"
#include "UiHelpers.h"
#include "app/account/FindPWVC.h"
#include "app/account/PasswordRecovery.h"
#include "core/Config.h"
#include "platform/net/HttpClient.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TextField.h"
#include "platform/screens/Window.h"
#include "platform/services/UserDefaults.h"

using platform::ProgressHud;
using platform::TextField;

namespace {

// A recovery service with scripted results that records every call. Its answers come later from the
// event loop, as a request's do; held, they wait until the test releases them.
class FakeRecovery : public PasswordRecovery {
public:
    // One recorded request: step is "code" or "reset", and args holds the arguments in call order,
    // so tests compare the whole list at once.
    struct Call {
        QString step;
        QStringList args;
    };

    // Answers handed to each step; left default they are empty maps, which the screen treats as a
    // failure (see the "empty result" rows).
    QVariantMap codeResult;
    QVariantMap resetResult;
    // When true, answers queue until release(). When false, each answer is posted with a
    // zero-delay timer, so it arrives only after the caller has returned, never inside the tap.
    bool held = false;

    void requestCode(const QString& phone, Done done) override {
        record({QStringLiteral("code"), {phone}}, codeResult, std::move(done));
    }
    // Records vid, code and password in that order; bothStepsSucceed compares against exactly this
    // order.
    void resetPassword(const QString& vid, const QString& code, const QString& password, Done done) override {
        record({QStringLiteral("reset"), {vid, code, password}}, resetResult, std::move(done));
    }
    QList<Call> calls() const { return m_calls; }
    // Answers the held calls, oldest first.
    void release() {
        // The list is emptied before any callback runs, so a callback that starts another held
        // step queues into a fresh list and is not answered in this pass.
        const auto pending = std::exchange(m_pending, {});
        for (const auto& [answer, done] : pending)
            done(answer);
    }
    // Discards held answers without calling them, so their screens never hear back.
    void drop() { m_pending.clear(); }

private:
    // The call is recorded before its answer is scheduled, so calls() already counts it right
    // after the tap even though the answer comes later.
    void record(const Call& call, const QVariantMap& answer, Done done) {
        m_calls.append(call);
        // The lambda captures the answer map as it is now, so changing codeResult afterwards does
        // not alter an answer already in flight.
        if (held)
            m_pending.append({answer, std::move(done)});
        else
            QTimer::singleShot(0, [answer, done = std::move(done)] { done(answer); });
    }

    QList<Call> m_calls;
    // Held answers paired with their callbacks, in the order the calls arrived.
    QList<QPair<QVariantMap, Done>> m_pending;
};

// Builds a service answer: state is always set, msg only when given a valid QVariant, and vid is
// nested under "data". For example, result(0, "x") gives {state: 0, msg: "x"} with no "data" key.
QVariantMap result(const QVariant& state, const QVariant& msg = {}, const QVariant& vid = {}) {
    QVariantMap map{{QStringLiteral("state"), state}};
    if (msg.isValid())
        map.insert(QStringLiteral("msg"), msg);
    if (vid.isValid())
        map.insert(QStringLiteral("data"), QVariantMap{{QStringLiteral("vid"), vid}});
    return map;
}

// Runs a step of the portal's service and waits for its answer (a marker when none came).
QVariantMap answerOf(const std::function<void(PasswordRecovery::Done)>& step) {
    // Shared so the callback's capture stays alive if it fires after a timed-out return; optional
    // tells "no answer yet" apart from an answer that is an empty map.
    auto answer = std::make_shared<std::optional<QVariantMap>>();
    step([answer](const QVariantMap& result) { *answer = result; });
    // The marker differs from the empty map the failure tests expect, so a step that never answers
    // fails those comparisons instead of passing them.
    if (!testwait::until([answer] { return answer->has_value(); }))
        return QVariantMap{{QStringLiteral("timedOut"), true}};
    return **answer;
}

} // namespace

// Drives the recovery screen and the portal service through QtTest; each private slot is a test
// case, with init and cleanup run around every one.
class TestRecovery : public QObject {
    Q_OBJECT

private:
    platform::Window* m_window = nullptr;
    // QPointer becomes null once the screen is destroyed; tests wait on that to see that the
    // screen has closed.
    QPointer<FindPWVC> m_screen;
    // Shared with the screen through setRecovery, so held callbacks and recorded calls outlive the
    // screen.
    std::shared_ptr<FakeRecovery> m_fake;

    // Finds a child by object name; qobject_cast yields null for a missing widget or one that is
    // not a TextField, which screenIsBuilt checks.
    TextField* field(const char* name) const {
        return qobject_cast<TextField*>(uitest::findByName(m_screen, QString::fromLatin1(name)));
    }
    QWidget* button(const char* name) const { return uitest::findByName(m_screen, QString::fromLatin1(name)); }

    // The fake is injected before presenting, so the screen's very first step already uses it. A
    // failing QVERIFY here returns from open only, but the failure is still recorded for the test.
    void open() {
        m_screen = new FindPWVC;
        m_screen->setRecovery(m_fake);
        m_window->rootScreen()->presentModal(m_screen, false);
        QVERIFY(m_screen->isViewLoaded());
    }

    // Fills the second step's fields: verification code, password, repeated password.
    void fillSecondStep(const QString& code, const QString& password, const QString& again) {
        field("vcodeTF")->setText(code);
        field("passwdTF")->setText(password);
        field("passwdReTF")->setText(again);
    }

    // The "<no alert>" marker lets data rows express "no alert" as an ordinary expected string.
    static QString alertMessage() {
        platform::AlertView* alert = uitest::currentAlert();
        return alert ? alert->message() : QStringLiteral("<no alert>");
    }

private Q_SLOTS:
    // Stored defaults and Config are cleared first, so a base URL or app key set by an earlier
    // test does not leak in.
    void init() {
        platform::UserDefaults::standard().clear();
        Config::instance().reset();
        m_fake = std::make_shared<FakeRecovery>();
        m_window = new platform::Window;
        m_window->setRootScreen(new platform::Screen);
        m_window->makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // Runs after every test, whether it passed or failed, so each step here undoes state that the
    // tests may leave set.
    void cleanup() {
        // A held answer never reaches a screen of another test.
        m_fake->drop();
        // Tapping the first button dismisses each alert still open before the window is deleted.
        for (platform::AlertView* alert : platform::AlertView::visibleAlerts())
            alert->tapButton(0);
        ProgressHud::reset();
        delete m_window;
        m_window = nullptr;
        // Undoes setDefaultRecovery calls from defaultRecoveryIsUsedByNewScreens and the
        // sample-portal test.
        FindPWVC::setDefaultRecovery(nullptr);
        // Resets the transfer timeout so the 300 ms value set by
        // portalRecoveryKeepsTheConfiguredTimeout does not carry over.
        platform::HttpClient::setTransferTimeout(std::chrono::milliseconds(0));
    }

    // Each field must exist with its tag (160 to 163 in screen order) and a placeholder; only the
    // two password fields hide their text.
    void screenIsBuilt() {
        open();
        const QList<QPair<const char*, int>> fields = {
            {"phone", 160}, {"vcodeTF", 161}, {"passwdTF", 162}, {"passwdReTF", 163}};
        for (const auto& [name, tag] : fields) {
            TextField* f = field(name);
            QVERIFY2(f, name);
            QCOMPARE(f->tag(), tag);
            QVERIFY(!f->placeholderText().isEmpty());
        }
        QVERIFY(field("passwdTF")->isSecureTextEntry());
        QVERIFY(field("passwdReTF")->isSecureTextEntry());
        QVERIFY(!field("phone")->isSecureTextEntry());
        for (const char* name : {"getCodeBtn", "submitok", "closeButton"})
            QVERIFY2(button(name), name);
    }

    // With no phone, a single-button alert shows, no spinner appears and the service is never
    // called.
    void emptyPhoneSendsNothing() {
        open();
        uitest::tap(button("getCodeBtn"));
        QCOMPARE(alertMessage(), QStringLiteral("手机号码不能为空!"));
        QCOMPARE(uitest::currentAlert()->buttonTitles(), QStringList{"确定"});
        QVERIFY(!ProgressHud::isShown());
        QVERIFY(m_fake->calls().isEmpty());
    }

    // State counts as success whether it is the number 1 or the text "1", and a numeric vid reads
    // back as text ("88"). State 2 is a failure. An empty map or a blank message such as " " falls
    // back to the screen's own failure text.
    void codeStep_data() {
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<QString>("hud");   // success text, or empty when an alert shows
        QTest::addColumn<QString>("alert"); // alert message, when no success
        QTest::addColumn<QString>("vid");
        QTest::newRow("state 1") << result(1, QString(), "v77") << "已经发送验证码,请收到后输入验证码"
                                 << ""
                                 << "v77";
        QTest::newRow("state \"1\" as text, number vid")
            << result("1", QString(), 88) << "已经发送验证码,请收到后输入验证码"
            << ""
            << "88";
        QTest::newRow("refused with a message") << result(0, "该手机号码没有绑定帐号") << ""
                                                << "该手机号码没有绑定帐号"
                                                << "";
        QTest::newRow("state 2 is no success") << result(2, "稍后再试", "v1") << ""
                                               << "稍后再试"
                                               << "";
        QTest::newRow("empty result") << QVariantMap() << ""
                                      << "无法获取数据,请检查网络或重试"
                                      << "";
        QTest::newRow("blank message") << result(0, " ") << ""
                                       << "无法获取数据,请检查网络或重试"
                                       << "";
    }

    // In every row the screen sends exactly one code request with the typed phone and stays the
    // top modal. Its vid is set only on success.
    void codeStep() {
        QFETCH(QVariantMap, answer);
        QFETCH(QString, hud);
        QFETCH(QString, alert);
        QFETCH(QString, vid);
        m_fake->codeResult = answer;
        open();
        field("phone")->setText(QStringLiteral("13800000001"));
        QSignalSpy handled(m_screen.data(), &FindPWVC::stepHandled);
        uitest::tap(button("getCodeBtn"));
        // The answer comes through the event loop, so the test waits for stepHandled instead of
        // checking right after the tap.
        QTRY_COMPARE(handled.count(), 1);
        QCOMPARE(m_fake->calls().size(), 1);
        QCOMPARE(m_fake->calls().first().step, QStringLiteral("code"));
        QCOMPARE(m_fake->calls().first().args, QStringList{"13800000001"});
        if (!hud.isEmpty()) {
            QCOMPARE(uitest::hudText(), hud);
            QCOMPARE(ProgressHud::look(), ProgressHud::Look::Success);
            QVERIFY(!uitest::currentAlert());
        } else {
            QVERIFY(!ProgressHud::isShown());
            QVERIFY(uitest::currentAlert());
            // A result without a message shows the screen's failure text.
            QCOMPARE(alertMessage(), alert);
        }
        QCOMPARE(m_screen->vid(), vid);
        QVERIFY(m_screen);
        QCOMPARE(m_window->topModal(), m_screen.data());
    }

    // The checks run in a fixed order: password, repeated password, code, then match. In "code
    // empty before mismatch", both passwords are filled but differ and the code is empty, so the
    // code check answers first.
    void secondStepChecksInOrder_data() {
        QTest::addColumn<QStringList>("values"); // code, password, again
        QTest::addColumn<QString>("alert");
        QTest::newRow("all empty") << QStringList{"", "", ""} << "密码不能为空!";
        QTest::newRow("password before code") << QStringList{"", "", "x"} << "密码不能为空!";
        QTest::newRow("repeat empty") << QStringList{"", "pw", ""} << "重复密码不能为空!";
        QTest::newRow("code empty") << QStringList{"", "pw", "pw"} << "验证码不能为空!";
        QTest::newRow("code empty before mismatch") << QStringList{"", "pw", "other"} << "验证码不能为空!";
        QTest::newRow("passwords differ") << QStringList{"1234", "pw1", "pw2"} << "两次输入的密码不一致";
    }

    // A failed check shows its alert only: no spinner and no call to the service.
    void secondStepChecksInOrder() {
        QFETCH(QStringList, values);
        QFETCH(QString, alert);
        open();
        fillSecondStep(values.at(0), values.at(1), values.at(2));
        uitest::tap(button("submitok"));
        QCOMPARE(alertMessage(), alert);
        QVERIFY(!ProgressHud::isShown());
        QVERIFY(m_fake->calls().isEmpty());
    }

    // The full flow: the vid from the code step is kept by the screen and sent with the reset.
    // Success shows the success HUD and closes the screen.
    void bothStepsSucceed() {
        m_fake->codeResult = result(1, QString(), "v77");
        m_fake->resetResult = result(1, "ok");
        open();
        QSignalSpy handled(m_screen.data(), &FindPWVC::stepHandled);
        field("phone")->setText(QStringLiteral("13800000001"));
        uitest::tap(button("getCodeBtn"));
        QTRY_COMPARE(handled.count(), 1);
        QCOMPARE(m_screen->vid(), QStringLiteral("v77"));

        fillSecondStep(QStringLiteral("1234"), QStringLiteral("new pw"), QStringLiteral("new pw"));
        uitest::tap(button("submitok"));
        QTRY_COMPARE(m_fake->calls().size(), 2);
        // The vid of the first step goes with the code and the new password.
        QCOMPARE(m_fake->calls().at(1).step, QStringLiteral("reset"));
        QCOMPARE(m_fake->calls().at(1).args, (QStringList{"v77", "1234", "new pw"}));
        QTRY_COMPARE(uitest::hudText(), QStringLiteral("密码设置成功,请返回重新登录."));
        QCOMPARE(ProgressHud::look(), ProgressHud::Look::Success);
        // The screen is destroyed some time after it closes, so the test waits for the pointer to
        // go null.
        QTRY_VERIFY(!m_screen);
        QVERIFY(!m_window->topModal());
        QVERIFY(!uitest::currentAlert());
    }

    void resetRefusalKeepsTheScreen_data() {
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<QString>("alert");
        QTest::newRow("wrong code") << result(0, "验证码错误") << "验证码错误";
        QTest::newRow("empty result") << QVariantMap() << "无法获取数据,请检查网络或重试";
    }

    // A refused or empty reset answer shows an alert and leaves the screen open for another try.
    void resetRefusalKeepsTheScreen() {
        QFETCH(QVariantMap, answer);
        QFETCH(QString, alert);
        m_fake->resetResult = answer;
        open();
        QSignalSpy handled(m_screen.data(), &FindPWVC::stepHandled);
        fillSecondStep(QStringLiteral("0000"), QStringLiteral("pw"), QStringLiteral("pw"));
        uitest::tap(button("submitok"));
        QTRY_COMPARE(handled.count(), 1);
        QVERIFY(!ProgressHud::isShown());
        QVERIFY(uitest::currentAlert());
        QCOMPARE(alertMessage(), alert);
        QCOMPARE(m_window->topModal(), m_screen.data());
        // No first step was made: the vid goes empty.
        QCOMPARE(m_fake->calls().first().args.first(), QString());
    }

    // The direct connection runs the slot in the emitting thread. handledOn is still null right
    // after the tap, which proves the answer was not delivered inside the tap; it then arrives on
    // the test's own thread.
    void resultIsHandledLaterOnTheMainThread() {
        m_fake->codeResult = result(1, QString(), "v1");
        open();
        QThread* handledOn = nullptr;
        connect(
            m_screen.data(), &FindPWVC::stepHandled, this, [&handledOn] { handledOn = QThread::currentThread(); },
            Qt::DirectConnection);
        field("phone")->setText(QStringLiteral("13800000001"));
        uitest::tap(button("getCodeBtn"));
        QCOMPARE(m_fake->calls().size(), 1);
        QVERIFY(ProgressHud::isShown());
        QVERIFY(handledOn == nullptr);
        QTRY_VERIFY(handledOn != nullptr);
        QCOMPARE(handledOn, QThread::currentThread());
    }

    // While the code step is held, the spinner shows, yet submit still runs its checks and alerts.
    void screenAnswersWhileAStepWaits() {
        m_fake->held = true;
        m_fake->codeResult = result(0, "迟到的答复");
        open();
        QSignalSpy handled(m_screen.data(), &FindPWVC::stepHandled);
        field("phone")->setText(QStringLiteral("13800000001"));
        uitest::tap(button("getCodeBtn"));
        QCOMPARE(m_fake->calls().size(), 1);
        // The step waits for its answer; the screen still answers taps and the spinner shows.
        QVERIFY(ProgressHud::isShown());
        uitest::tap(button("submitok"));
        QCOMPARE(alertMessage(), QStringLiteral("密码不能为空!"));
        // The first alert is dismissed, so the alert read after release is the late answer's.
        QVERIFY(uitest::tapAlertButton(QStringLiteral("确定")));
        m_fake->release();
        // release() calls the callback directly, so the step is handled by the time it returns,
        // without waiting.
        QCOMPARE(handled.count(), 1);
        QCOMPARE(alertMessage(), QStringLiteral("迟到的答复"));
    }

    // Closing hides the spinner. The HUD is then shown by the test itself, so the check can see
    // that the late code answer neither hides it nor raises an alert or a modal.
    void resultAfterTheScreenClosedTouchesNothing() {
        m_fake->held = true;
        m_fake->codeResult = result(1, QString(), "v9");
        open();
        field("phone")->setText(QStringLiteral("13800000001"));
        uitest::tap(button("getCodeBtn"));
        QCOMPARE(m_fake->calls().size(), 1);
        uitest::tap(button("closeButton"));
        QVERIFY(!ProgressHud::isShown());
        QTRY_VERIFY(!m_screen);
        // The late result shows nothing, and leaves alone a spinner the screen did not ask for.
        ProgressHud::show();
        m_fake->release();
        QVERIFY(ProgressHud::isShown());
        QVERIFY(!uitest::currentAlert());
        QVERIFY(!m_window->topModal());
    }

    // A password change is a write: its outcome shows after the screen closed, over whatever shows then.
    void resetOutcomeShowsAfterTheScreenClosed_data() {
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<QString>("hud");
        QTest::addColumn<QString>("alert");
        // "<no alert>" is alertMessage's marker for the case where only the HUD shows.
        QTest::newRow("changed") << result(1, "ok") << "密码设置成功,请返回重新登录."
                                 << "<no alert>";
        QTest::newRow("refused") << result(0, "验证码错误") << ""
                                 << "验证码错误";
    }

    // Unlike the code step, the held reset answer still shows after the screen is gone: success as
    // the success HUD, refusal as an alert.
    void resetOutcomeShowsAfterTheScreenClosed() {
        QFETCH(QVariantMap, answer);
        QFETCH(QString, hud);
        QFETCH(QString, alert);
        m_fake->held = true;
        m_fake->resetResult = answer;
        open();
        fillSecondStep(QStringLiteral("1234"), QStringLiteral("pw"), QStringLiteral("pw"));
        uitest::tap(button("submitok"));
        QCOMPARE(m_fake->calls().size(), 1);
        uitest::tap(button("closeButton"));
        QTRY_VERIFY(!m_screen);
        m_fake->release();
        QCOMPARE(alertMessage(), alert);
        if (hud.isEmpty()) {
            QVERIFY(!ProgressHud::isShown());
        } else {
            QVERIFY(ProgressHud::isShown());
            QCOMPARE(uitest::hudText(), hud);
            QCOMPARE(ProgressHud::look(), ProgressHud::Look::Success);
        }
    }

    // Focus needs an active window. Each return key moves focus to the next field, and the one on
    // the last field submits.
    void returnKeysMoveAlongAndSubmit() {
        open();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        field("phone")->becomeFirstResponder();
        QTRY_VERIFY(field("phone")->hasFocus());
        field("phone")->pressReturn();
        QTRY_VERIFY(field("vcodeTF")->hasFocus());
        field("vcodeTF")->pressReturn();
        QTRY_VERIFY(field("passwdTF")->hasFocus());
        field("passwdTF")->pressReturn();
        QTRY_VERIFY(field("passwdReTF")->hasFocus());
        field("passwdReTF")->pressReturn();
        // The last field submits: with nothing typed, the first check answers.
        QCOMPARE(alertMessage(), QStringLiteral("密码不能为空!"));
    }

    // New screens take the default set through setDefaultRecovery; with a null default they build
    // a PortalPasswordRecovery.
    void defaultRecoveryIsUsedByNewScreens() {
        auto other = std::make_shared<FakeRecovery>();
        FindPWVC::setDefaultRecovery(other);
        FindPWVC screen;
        QCOMPARE(screen.recovery().get(), other.get());
        FindPWVC::setDefaultRecovery(nullptr);
        FindPWVC portalScreen;
        QVERIFY(dynamic_cast<PortalPasswordRecovery*>(portalScreen.recovery().get()));
    }

    // The portal's service: both plugin functions, sent by the platform HTTP client.
    void portalRecoverySteps() {
        FakePortal portal;
        Config::instance().forumBaseUrl = portal.baseUrl();
        Config::instance().appKey = QStringLiteral("testappkey0000000000000000000000"); // test key
        // Served as text/html, yet the body is still read as JSON; its numeric vid 88 comes back
        // as a number the test reads as "88".
        portal.reply(QStringLiteral("plugin:findpwcode"),
                     FakePortal::Reply::json(QJsonObject{{"state", 1}, {"msg", ""}, {"data", QJsonObject{{"vid", 88}}}})
                         .withContentType("text/html"));
        // State is the text "0" here; stateOf still yields 0 for it.
        portal.reply(QStringLiteral("plugin:findpwreset"),
                     FakePortal::Reply::json(QJsonObject{{"state", "0"}, {"msg", "验证码错误"}}));
        PortalPasswordRecovery recovery;

        const QVariantMap code = answerOf([&recovery](PasswordRecovery::Done done) {
            recovery.requestCode(QStringLiteral("138 0000"), std::move(done));
        });
        QCOMPARE(PasswordRecovery::stateOf(code), 1);
        QCOMPARE(code.value("data").toMap().value("vid").toString(), QStringLiteral("88"));
        const FakePortal::Recorded first = portal.last(QStringLiteral("plugin:findpwcode"));
        QCOMPARE(first.method, QStringLiteral("POST"));
        QCOMPARE(first.formMap.value("phone"), QStringLiteral("138 0000"));
        QCOMPARE(first.formMap.value("appkey"), QStringLiteral("testappkey0000000000000000000000"));
        QCOMPARE(first.formMap.value("nowos"), QStringLiteral("iOS"));
        QCOMPARE(first.formMap.value("nowversion"), QStringLiteral("1.4"));
        // The space in the phone is sent percent-encoded as %20 in the raw form body.
        QVERIFY(first.rawForm.contains(QStringLiteral("phone=138%200000")));
        // The platform client's own headers: the request went the way every other one goes.
        QCOMPARE(first.headers.value("user-agent").toUtf8(), platform::HttpClient::defaultUserAgent());
        QCOMPARE(first.headers.value("accept-language").toUtf8(), platform::HttpClient::defaultAcceptLanguage());

        const QVariantMap reset = answerOf([&recovery](PasswordRecovery::Done done) {
            recovery.resetPassword(QStringLiteral("88"), QStringLiteral("1234"), QStringLiteral("n&w"),
                                   std::move(done));
        });
        QCOMPARE(PasswordRecovery::stateOf(reset), 0);
        QCOMPARE(reset.value("msg").toString(), QStringLiteral("验证码错误"));
        QVERIFY(!reset.contains("data"));
        const FakePortal::Recorded second = portal.last(QStringLiteral("plugin:findpwreset"));
        QCOMPARE(second.formMap.value("vid"), QStringLiteral("88"));
        QCOMPARE(second.formMap.value("code"), QStringLiteral("1234"));
        // "n&w" arrives whole, so the ampersand was encoded and did not split the form into
        // another field.
        QCOMPARE(second.formMap.value("password"), QStringLiteral("n&w"));
        QCOMPARE(second.formMap.value("appkey"), QStringLiteral("testappkey0000000000000000000000"));
    }

    // A 500 status with a valid body, a body that is not JSON, and a JSON array instead of an
    // object all end as an empty answer.
    void portalRecoveryFailuresAreEmpty_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray(R"({"state":1})");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>oops</html>");
        QTest::newRow("a list") << 200 << QByteArray("[1]");
    }

    void portalRecoveryFailuresAreEmpty() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakePortal portal;
        Config::instance().forumBaseUrl = portal.baseUrl();
        portal.reply(QStringLiteral("plugin:findpwcode"), FakePortal::Reply::json(body, status));
        PortalPasswordRecovery recovery;
        const QVariantMap answer = answerOf(
            [&recovery](PasswordRecovery::Done done) { recovery.requestCode(QStringLiteral("1"), std::move(done)); });
        QCOMPARE(answer, QVariantMap());
    }

    // The configured timeout holds for recovery as for every request.
    void portalRecoveryKeepsTheConfiguredTimeout() {
        FakePortal portal;
        Config::instance().forumBaseUrl = portal.baseUrl();
        // The portal never answers, so only the 300 ms transfer timeout can end the request.
        portal.reply(QStringLiteral("plugin:findpwcode"), FakePortal::Reply::never());
        platform::HttpClient::setTransferTimeout(std::chrono::milliseconds(300));
        PortalPasswordRecovery recovery;
        const QVariantMap answer = answerOf(
            [&recovery](PasswordRecovery::Done done) { recovery.requestCode(QStringLiteral("1"), std::move(done)); });
        QCOMPARE(answer, QVariantMap());
        // Exactly one request is sent, and the open connection is later closed, so no unanswered
        // request remains.
        QCOMPARE(portal.count(QStringLiteral("plugin:findpwcode")), 1);
        QTRY_COMPARE(portal.openUnanswered(), 0);
    }

    void portalRecoveryWithNoServerIsEmpty() {
        // A port nobody listens on.
        quint16 port = 0;
        {
            // The server takes a port and frees it when the block ends, leaving a port with
            // nothing listening.
            FakePortal gone;
            port = gone.port();
        }
        Config::instance().forumBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        PortalPasswordRecovery recovery;
        QCOMPARE(answerOf([&recovery](PasswordRecovery::Done done) {
                     recovery.requestCode(QStringLiteral("1"), std::move(done));
                 }),
                 QVariantMap());
    }

    // The sample portal's recovery flow: code "1234" for a member's phone, then the new password holds.
    void samplePortalRecoversAPassword() {
        // start(0) lets the sample portal pick a free port and returns 0 when it could not start.
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        const quint16 port = sample.start(0);
        QVERIFY(port != 0);
        Config::instance().forumBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        // With no default set, the screen builds the portal service, which reaches the sample
        // portal through the configured URL.
        FindPWVC::setDefaultRecovery(nullptr);
        m_screen = new FindPWVC;
        m_window->rootScreen()->presentModal(m_screen, false);
        QSignalSpy handled(m_screen.data(), &FindPWVC::stepHandled);

        // A phone with no bound member is refused with the portal's message.
        field("phone")->setText(QStringLiteral("13900000000"));
        uitest::tap(button("getCodeBtn"));
        QTRY_COMPARE(handled.count(), 1);
        QCOMPARE(alertMessage(), QStringLiteral("该手机号码没有绑定帐号"));
        QVERIFY(uitest::tapAlertButton(QStringLiteral("确定")));

        // A bound phone yields a vid, which the reset below sends with the code.
        field("phone")->setText(QStringLiteral("13800000001"));
        uitest::tap(button("getCodeBtn"));
        QTRY_COMPARE(handled.count(), 2);
        QVERIFY(!m_screen->vid().isEmpty());

        // The code "0000" is refused and the screen stays open.
        fillSecondStep(QStringLiteral("0000"), QStringLiteral("newpass"), QStringLiteral("newpass"));
        uitest::tap(button("submitok"));
        QTRY_COMPARE(handled.count(), 3);
        QCOMPARE(alertMessage(), QStringLiteral("验证码错误"));
        QVERIFY(uitest::tapAlertButton(QStringLiteral("确定")));

        // With code "1234" the reset succeeds, the screen closes and the member's stored password
        // changes.
        fillSecondStep(QStringLiteral("1234"), QStringLiteral("newpass"), QStringLiteral("newpass"));
        uitest::tap(button("submitok"));
        QTRY_VERIFY(!m_screen);
        QCOMPARE(sample.members().byName(QStringLiteral("欧阳小明"))->password, QStringLiteral("newpass"));
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
