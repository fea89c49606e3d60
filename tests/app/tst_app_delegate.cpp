/*
 * Drives AppDelegate through launch, tab taps, push notifications and payment-client return URLs,
 * then checks the recorded outside calls, the settings and pending-payments files, the alerts and
 * banners, and image decode counts. Before each test, init resets the shared singletons:
 * UserDefaults, Config, the device idiom and version, the navigation bar appearance, the
 * OutsideCalls log and the pending payments. Each test then calls launch() for a fresh delegate,
 * and cleanup dismisses visible alerts and deletes it. Payment results are signed with an RSA pair
 * made once in initTestCase, whose public half init places in Config, so signed results verify and
 * altered ones do not.
 */
#include <QtTest>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmapCache>

#include "SignedResult.h"
#include "UiHelpers.h"
#include "app/AppDelegate.h"
#include "app/home/HomePPTVC.h"
#include "app/home/HomeViews.h"
#include "app/home/ViewController.h"
#include "app/news/NewsDetailVC.h"
#include "common/AppColors.h"
#include "common/PaymentOrder.h"
#include "core/Config.h"
#include "platform/outside/AnalyticsClient.h"
#include "platform/outside/MapManager.h"
#include "platform/outside/OutsideCalls.h"
#include "platform/outside/PaymentClient.h"
#include "platform/outside/PushClient.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/TabBarController.h"
#include "platform/screens/Window.h"
#include "platform/services/Device.h"
#include "platform/services/Rsa.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ImageView.h"
#include "platform/views/Images.h"
#include "platform/views/PagedScrollView.h"

using platform::OutsideCalls;
using platform::UserDefaults;

namespace {

// Filled by captureLog while it is installed; init empties it so each test sees only the lines it
// caused.
QStringList g_logLines;

// The home screen's channel grid.
const char* const kGridPictures[] = {"icon_btn1a", "icon_btn1b", "icon_btn1c",
                                     "icon_btn3a", "icon_btn3b", "icon_btn3c"};
// The home screen's title logo, in the navigation bar.
const QString kLogo = QStringLiteral("icon_titlelogo.png");

// Keeps only the message text and drops type and context, so tests can look for a whole line with
// contains(). Every test that installs it also uninstalls it before asserting.
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_logLines << message;
}

// A payment client's return: the JSON answer percent-encoded into the query of a "safepay" URL.
QUrl safepayUrl(const QJsonObject& answer, const QString& host = QStringLiteral("safepay")) {
    // Compact JSON has no whitespace. toPercentEncoding leaves only unreserved characters as they
    // are, so {"a":1} becomes %7B%22a%22%3A1%7D after the "?".
    const QByteArray json = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    // fromEncoded because the query is already encoded. The host sits between the scheme and "/?",
    // so passing another host builds the "another host" case that the app does not treat as a
    // payment return.
    return QUrl::fromEncoded("cityportalOnline://" + host.toUtf8() + "/?" + QUrl::toPercentEncoding(json));
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare equal; tests use it to show file contents did or did not change.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the file behind UserDefaults::standard(); paymentReturn compares it before and after a
// return to show that nothing is stored in the settings.
QByteArray storedSettings() {
    QFile file(UserDefaults::standard().filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each private slot is a QtTest case, run in declaration order; init and cleanup wrap every case
// and every data row.
class TestAppDelegate : public QObject {
    Q_OBJECT

private:
    // Created by launch(), deleted and nulled in cleanup. heldFilesAreWrittenWhenTheAppEnds
    // deletes it early and nulls it, so cleanup's delete becomes a no-op.
    AppDelegate* m_app = nullptr;
    // Made once in initTestCase. The private half signs payment results in tests, and init puts
    // the public half into Config for the app to verify with.
    platform::rsa::KeyPair m_keys;

    // Assigns m_app without deleting an earlier one, so each test calls it at most once. options
    // are passed as launch options, for example the remoteNotification map.
    AppDelegate* launch(const QVariantMap& options = {}) {
        m_app = new AppDelegate;
        m_app->applicationDidFinishLaunchingWithOptions(options);
        return m_app;
    }

    // Maps a tab index to its stack. qobject_cast gives null when that tab's controller is not a
    // NavigationController, which tabsInOrderWithTheirItems checks with QVERIFY.
    platform::NavigationController* stackAt(int index) const {
        return qobject_cast<platform::NavigationController*>(m_app->tabBarController()->viewControllers().at(index));
    }

    // Opens the payment client's verified success for trade number `tradeNo` and answers the alert it
    // shows; its message, or an empty text when none showed.
    QString openVerifiedSuccess(const QString& tradeNo) {
        // A success for `tradeNo` with a total of 12.50, signed with the fixture's private key, so
        // it verifies against the public key that init configured.
        const QString result = signedResult(
            QStringLiteral("partner=\"2088\"&out_trade_no=\"%1\"&total_fee=\"12.50\"&success=\"true\"").arg(tradeNo),
            m_keys.privateKeyBase64);
        // Wrapped with status 9000 and an empty memo, the same shape paymentReturn_data uses for
        // its good rows.
        m_app->applicationHandleOpenURL(
            safepayUrl(QJsonObject{{"memo", QJsonObject{{"ResultStatus", "9000"}, {"memo", ""}, {"result", result}}}}));
        platform::AlertView* alert = uitest::currentAlert();
        const QString message = alert ? alert->message() : QString();
        // When an alert showed but tapping its button failed, it returns empty text, so the
        // caller's comparison fails instead of passing with the alert still open.
        if (alert && !uitest::tapAlertButton(QStringLiteral("确定")))
            return QString();
        return message;
    }

private Q_SLOTS:
    // 1024 bits, generated once for the whole run rather than for each test.
    void initTestCase() { m_keys = platform::rsa::generateKeyPair(1024); }

    void init() {
        // Clearing first removes whatever an earlier test or launch stored, so the flag set next
        // is the only stored setting.
        UserDefaults::standard().clear();
        // The first-run slides have been seen; the home screen shows itself.
        UserDefaults::standard().setString(QStringLiteral("isshowppt"), QStringLiteral("1"));
        // reset() drops values an earlier test changed, such as the cleared map key or the payment
        // client key path, before the test keys are filled in again.
        Config::instance().reset();
        Config& config = Config::instance();
        config.analyticsKey = QStringLiteral("0123456789abcdef01234567"); // test keys
        config.mapKey = QStringLiteral("TESTMAPKEY00000000000000");
        config.pushAppId = QStringLiteral("test-push-app");
        config.pushClientKey = QStringLiteral("test-push-client");
        // Matches m_keys, so every result signed through signedResult in this file verifies.
        config.paymentPublicKey = m_keys.publicKeyBase64;
        // Defaults for every test; the data-driven tests override them before calling launch(),
        // which reads them.
        platform::Device::setSystemVersion(7.0);
        platform::Device::setIdiom(platform::Device::Idiom::Phone);
        // The appearance is global state that launch writes. Resetting it keeps a 6.1 row from
        // seeing the barTintColor that a 7.0 launch set.
        platform::NavigationBar::appearance() = {};
        // Clears the call log, the captured log lines and the pending orders so that each test's
        // expectations count only its own calls.
        OutsideCalls::clear();
        g_logLines.clear();
        payment::PendingPayments::shared().clear();
    }

    void cleanup() {
        // Resets the handler even when a failed QVERIFY returned before the test could uninstall
        // captureLog.
        qInstallMessageHandler(nullptr);
        // Tapping button 0 on every alert still visible keeps an alert from one test showing in
        // the next.
        for (platform::AlertView* alert : platform::AlertView::visibleAlerts())
            alert->tapButton(0);
        delete m_app;
        m_app = nullptr;
    }

    // The push backend is configured and registered once the first frame is on screen, after the rest of
    // the launch in the same order.
    void launchRunsInOrder() {
        // "app.tabframe 50" matches the phone tab bar height checked in tabBarHeightByIdiom. The
        // three push entries come last, after "app.shown".
        const QStringList expected = {
            "analytics.start",        "analytics.interval 60", "map.start",       "app.window",  "app.tabframe 50",
            "app.appearance barTint", "app.homepush",          "app.stacks",      "app.tablook", "app.shown",
            "push.configure",         "push.appOpened",        "push.register 7",
        };
        // Keeps only the log entries named in `expected`, in their logged order and with repeats,
        // so other outside calls neither fail nor pad the comparison.
        const auto seen = [&expected] {
            QStringList entries;
            for (const QString& entry : OutsideCalls::entries()) {
                if (expected.contains(entry))
                    entries << entry;
            }
            return entries;
        };
        launch();
        // The spy exists only once launch() has returned, so it can catch only an emission that
        // comes later from the event loop.
        QSignalSpy finished(m_app, &AppDelegate::launchFinished);
        // indexOf("app.shown") is 9, so mid(0, 10) is every entry up to and including "app.shown":
        // at this point no push entry may be there yet.
        QCOMPARE(seen(), expected.mid(0, expected.indexOf("app.shown") + 1));
        QVERIFY(m_app->window()->isVisible());
        QCOMPARE(platform::Window::keyWindow(), m_app->window());

        // After the signal the first frame has been painted and the full list, push entries
        // included, must be in order.
        QVERIFY(testwait::forSignal(finished));
        QVERIFY(m_app->window()->hasPaintedFirstFrame());
        QCOMPARE(seen(), expected);
    }

    void refusedMapStartIsLoggedAndLaunchGoesOn() {
        // With no map key the map start is refused; the test checks that the refusal is logged and
        // the launch still goes on.
        Config::instance().mapKey.clear();
        qInstallMessageHandler(captureLog);
        launch();
        // Uninstalled right after launch so that later output from the event loop is not captured.
        qInstallMessageHandler(nullptr);
        QVERIFY(g_logLines.contains(QStringLiteral("manager start failed!")));
        // QTRY_VERIFY keeps the event loop running, because push registration happens only after
        // the first frame.
        QTRY_VERIFY(OutsideCalls::entries().contains(QStringLiteral("push.register 7")));
        QVERIFY(m_app->window()->isVisible());
    }

    void tabsInOrderWithTheirItems() {
        launch();
        platform::TabBarController* tabs = m_app->tabBarController();
        // Five stacks; every one gets the same orange bar, both as its background color and as its
        // effective fill.
        QCOMPARE(tabs->viewControllers().size(), 5);
        const QStringList titles = {"首页", "热贴", "论坛", "我的", "更多"};
        const QStringList images = {"tabbar_home_g", "tabbar_top_g", "tabbar_bbs_g", "tabbar_my_g", "tabbar_more_g"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(tabs->itemAt(i).title, titles.at(i));
            QCOMPARE(tabs->itemAt(i).imageName, images.at(i));
            platform::NavigationController* stack = stackAt(i);
            QVERIFY(stack);
            QCOMPARE(stack->navigationBar()->backgroundColor(), appcolors::appOrange());
            QCOMPARE(stack->navigationBar()->effectiveFill(), appcolors::appOrange());
        }
        QCOMPARE(stackAt(0)->rootViewController()->title(), QStringLiteral("本城在线"));
        QCOMPARE(tabs->selectedIndex(), 0);

        const platform::TabBarController::Look& look = tabs->look();
        QCOMPARE(look.backgroundImageName, QStringLiteral("tabbar_bg_lightgray"));
        QCOMPARE(look.selectedTabColors[0], appcolors::appOrange());
        // fromRgbF takes components from 0 to 1, so 228/255 per channel gives a light grey title
        // for the selected tab.
        QCOMPARE(look.selectedTitleColor, QColor::fromRgbF(228 / 255.0f, 228 / 255.0f, 228 / 255.0f));
        QCOMPARE(look.iconColors[1], QColor::fromRgbF(94 / 255.0f, 94 / 255.0f, 94 / 255.0f));
        // An alpha of 0 makes the tab bar's stroke fully transparent.
        QCOMPARE(look.strokeColor.alpha(), 0);
    }

    void tabBarHeightByIdiom_data() {
        QTest::addColumn<bool>("pad");
        QTest::addColumn<int>("height");
        // Phone bars are 50 high and pad bars 70; titles show in both.
        QTest::newRow("phone") << false << 50;
        QTest::newRow("pad") << true << 70;
    }

    void tabBarHeightByIdiom() {
        QFETCH(bool, pad);
        QFETCH(int, height);
        // Set before launch because the tab bar's height is fixed when the delegate builds it.
        platform::Device::setIdiom(pad ? platform::Device::Idiom::Pad : platform::Device::Idiom::Phone);
        launch();
        QCOMPARE(m_app->tabBarController()->tabBarHeight(), height);
        QVERIFY(m_app->tabBarController()->showsTitles());
    }

    void appearanceBySystemVersion_data() {
        QTest::addColumn<double>("version");
        // 6.1 takes the branch below 7.0 in the test; 7.0 takes the other one.
        QTest::newRow("iOS 6.1") << 6.1;
        QTest::newRow("iOS 7.0") << 7.0;
    }

    void appearanceBySystemVersion() {
        QFETCH(double, version);
        platform::Device::setSystemVersion(version);
        launch();
        const platform::NavigationBarAppearance& appearance = platform::NavigationBar::appearance();
        // Below 7.0 the launch sets tintColor and a button background image with 8-point left and
        // right caps, and leaves barTintColor invalid. From 7.0 on it sets barTintColor and a
        // white tint, with no button image.
        if (version < 7.0) {
            QCOMPARE(appearance.tintColor, appcolors::startupBarTint());
            QCOMPARE(appearance.buttonBackgroundImageName, QStringLiteral("btn_navright.png"));
            QCOMPARE(appearance.buttonBackgroundCapInsets, (platform::EdgeInsets{0, 8, 0, 8}));
            QVERIFY(!appearance.barTintColor.isValid());
        } else {
            QCOMPARE(appearance.barTintColor, appcolors::startupBarTint());
            QCOMPARE(appearance.tintColor, QColor(Qt::white));
            QVERIFY(appearance.buttonBackgroundImageName.isEmpty());
        }
        // Either way every bar shows app orange.
        QCOMPARE(stackAt(3)->navigationBar()->effectiveFill(), appcolors::appOrange());
    }

    void launchPushGoesToTheHomeScreen() {
        // The pushed fid, tid and title are launch options; "aps" is present but empty.
        launch({{QStringLiteral("remoteNotification"),
                 QVariantMap{{"fid", "5"}, {"tid", "55"}, {"pushtitle", "市民活动"}, {"aps", QVariantMap()}}}});
        // Once shown, the home screen opens the pushed thread in the news reader.
        auto* reader = qobject_cast<NewsDetailVC*>(stackAt(0)->topViewController());
        QVERIFY(reader);
        QCOMPARE(reader->tid(), QStringLiteral("55"));
        QCOMPARE(reader->title(), QStringLiteral("市民活动"));
    }

    void launchWithoutPushHandsNothing() {
        launch();
        // Without a remoteNotification option the home screen's push fields stay invalid QVariants
        // and nothing is pushed on its stack.
        auto* home = qobject_cast<ViewController*>(stackAt(0)->rootViewController());
        QVERIFY(home);
        QVERIFY(!home->push_fid().isValid());
        QVERIFY(!home->push_tid().isValid());
        QVERIFY(!home->push_title().isValid());
        QCOMPARE(stackAt(0)->viewControllers().size(), 1);
    }

    void tabSelection_data() {
        // The tab selected before the tap, the tab tapped, the screens pushed on the tapped tab's
        // stack, the selection and depth expected afterwards, and whether the forum_isref flag was
        // stored.
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("tapped");
        QTest::addColumn<int>("pushed");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<int>("depthAfter");
        QTest::addColumn<bool>("refreshFlag");
        // Tapping tab 2, the forum, always stores the flag. Reselecting a tab pops its stack to
        // the root, even on the forum tab. Tapping another tab keeps its depth: one screen pushed
        // gives a depth of 2.
        QTest::newRow("forum tab from another") << 0 << 2 << 0 << 2 << 1 << true;
        QTest::newRow("forum tab again") << 2 << 2 << 0 << 2 << 1 << true;
        QTest::newRow("forum tab again, deeper") << 2 << 2 << 2 << 2 << 1 << true;
        QTest::newRow("other tab") << 0 << 1 << 0 << 1 << 1 << false;
        QTest::newRow("reselect deeper pops to root") << 3 << 3 << 2 << 3 << 1 << false;
        QTest::newRow("reselect at root") << 4 << 4 << 0 << 4 << 1 << false;
        QTest::newRow("other tab keeps its depth") << 0 << 1 << 1 << 1 << 2 << false;
    }

    void tabSelection() {
        QFETCH(int, selected);
        QFETCH(int, tapped);
        QFETCH(int, pushed);
        QFETCH(int, selectedAfter);
        QFETCH(int, depthAfter);
        QFETCH(bool, refreshFlag);
        launch();
        platform::TabBarController* tabs = m_app->tabBarController();
        tabs->setSelectedIndex(selected);
        for (int i = 0; i < pushed; ++i)
            stackAt(tapped)->push(new platform::Screen, false);
        // Removed so that only the tap could have stored the flag.
        UserDefaults::standard().removeObject(QStringLiteral("forum_isref"));

        // The board list reads and resets the flag when it appears: with the window hidden nothing
        // appears, so what the tap itself stored stays to be read.
        m_app->window()->hide();
        tabs->tapTab(tapped);

        // The selected index must equal the tapped tab in every row.
        QCOMPARE(tabs->selectedIndex(), selectedAfter);
        QCOMPARE(stackAt(tapped)->viewControllers().size(), depthAfter);
        const QVariant flagAtTap = UserDefaults::standard().object(QStringLiteral("forum_isref"));
        QCOMPARE(flagAtTap.isValid(), refreshFlag);
        if (refreshFlag) {
            QCOMPARE(flagAtTap.typeId(), QMetaType::LongLong); // the number 1, not text
            QCOMPARE(flagAtTap.toLongLong(), 1);
        }
    }

    void receivedPush_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("opened");
        // A push is counted as an app open only when it arrives while the app is inactive or in
        // the background; every state shows a banner.
        QTest::newRow("active") << int(AppDelegate::ApplicationState::Active) << false;
        QTest::newRow("inactive") << int(AppDelegate::ApplicationState::Inactive) << true;
        QTest::newRow("background") << int(AppDelegate::ApplicationState::Background) << true;
    }

    void receivedPush() {
        QFETCH(int, state);
        QFETCH(bool, opened);
        launch();
        platform::PushClient& push = platform::PushClient::shared();
        const int before = push.appOpenedCount();
        // Recorded before the notification so the depth check below shows that no screen was
        // pushed.
        const int depth = stackAt(0)->viewControllers().size();

        m_app->applicationDidReceiveRemoteNotification(
            QVariantMap{{"aps", QVariantMap{{"alert", "新回复"}}}, {"tid", "9"}, {"fid", "2"}},
            AppDelegate::ApplicationState(state));

        QVERIFY(uitest::currentBanner());
        QCOMPARE(uitest::currentBanner()->title(), QStringLiteral("新回复"));
        QCOMPARE(push.appOpenedCount(), before + (opened ? 1 : 0));
        QCOMPARE(stackAt(0)->viewControllers().size(), depth); // no screen opens
        // Closed so that the banner does not stay up into the next row.
        uitest::currentBanner()->close();
    }

    void deviceTokenGoesToTheInstallation() {
        launch();
        // Thirty-two bytes of the same value; the installation must keep exactly these bytes and
        // save in the background.
        const QByteArray token = QByteArray(32, '\x5a');
        m_app->applicationDidRegisterForRemoteNotificationsWithDeviceToken(token);
        QCOMPARE(platform::PushClient::shared().currentInstallation().deviceToken(), token);
        QVERIFY(OutsideCalls::entries().contains(QStringLiteral("push.installation.saveInBackground")));
    }

    void registrationFailureLogs_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("line");
        // Code 3010 gets the simulator line; any other code gets a line that ends with the error's
        // text.
        QTest::newRow("simulator") << 3010 << QStringLiteral("Push notifications don't work in the simulator!");
        QTest::newRow("other") << 3000 << QStringLiteral("didFailToRegisterForRemoteNotificationsWithError: no aps");
    }

    void registrationFailureLogs() {
        QFETCH(int, code);
        QFETCH(QString, line);
        launch();
        qInstallMessageHandler(captureLog);
        m_app->applicationDidFailToRegisterForRemoteNotificationsWithError(code, QStringLiteral("no aps"));
        qInstallMessageHandler(nullptr);
        // On failure the message lists every captured line.
        QVERIFY2(g_logLines.contains(line), qPrintable(g_logLines.join('\n')));
    }

    void badgeResetOnlyWhenNotZero_data() {
        QTest::addColumn<int>("badge");
        QTest::newRow("zero") << 0;
        QTest::newRow("three") << 3;
    }

    void badgeResetOnlyWhenNotZero() {
        QFETCH(int, badge);
        launch();
        platform::Installation& installation = platform::PushClient::shared().currentInstallation();
        installation.setBadge(badge);
        // Cleared after launch so that only calls made by becoming active are looked at.
        OutsideCalls::clear();
        m_app->applicationDidBecomeActive();
        // Becoming active always leaves the badge at 0, but saveEventually is called only when the
        // badge was not already 0.
        QCOMPARE(installation.badge(), 0);
        QCOMPARE(OutsideCalls::entries().contains(QStringLiteral("push.installation.saveEventually")), badge != 0);
    }

    void paymentReturn_data() {
        QTest::addColumn<QUrl>("url");
        // An empty message also means no returnArrived signal, which paymentReturn checks.
        QTest::addColumn<QString>("message");   // empty: no alert
        QTest::addColumn<bool>("stillPending"); // the order T1 is still with the payment client after it

        // The fields of a successful return for trade T1 with a total of 12.50; signedGood appends
        // the signature made over them.
        const QString good =
            QStringLiteral("partner=\"2088\"&out_trade_no=\"T1\"&total_fee=\"12.50\"&success=\"true\"");
        const QString signedGood = signedResult(good, m_keys.privateKeyBase64);
        // Builds {"memo": {ResultStatus, result, memo}}. An Undefined `text` leaves the inner memo
        // key out, so the "missing memo" row differs from the "empty memo" row.
        auto memo = [](const QString& status, const QJsonValue& text, const QString& result) {
            QJsonObject m{{"ResultStatus", status}, {"result", result}};
            if (!text.isUndefined())
                m.insert(QStringLiteral("memo"), text);
            return QJsonObject{{"memo", m}};
        };
        const QString done = QStringLiteral("支付完成,请注意查收短信或在App'我的-团购券'中查看相关信息");

        const QString notOurs = QStringLiteral("该支付结果不属于本机待支付的订单,已忽略");
        const QString failed = QStringLiteral("订单支付失败");
        const QString cancelled = QStringLiteral("支付已取消");

        // A different host is not a payment return: no alert, and T1 stays pending.
        QTest::newRow("another host") << safepayUrl(memo("9000", "x", signedGood), QStringLiteral("other")) << QString()
                                      << true;
        // Only a verified result changes what is pending: anything else shows its fixed text, no more.
        QTest::newRow("no memo") << safepayUrl(QJsonObject{{"other", 1}}) << failed << true;
        // A query that is not JSON gives the failure text as well.
        QTest::newRow("not JSON") << QUrl(QStringLiteral("cityportalOnline://safepay/?junk")) << failed << true;
        QTest::newRow("cancelled") << safepayUrl(memo("6001", "用户中途取消", QString())) << cancelled << true;
        // Each good row clears T1 and shows the app's completion text, whatever the memo holds.
        QTest::newRow("good, empty memo") << safepayUrl(memo("9000", "", signedGood)) << done << false;
        QTest::newRow("good, missing memo")
            << safepayUrl(memo("9000", QJsonValue(QJsonValue::Undefined), signedGood)) << done << false;
        // The memo is no part of what the service signed: a success always says the app's own text.
        QTest::newRow("good, with memo") << safepayUrl(memo("9000", "支付成功", signedGood)) << done << false;
        QTest::newRow("good, with a misleading memo")
            << safepayUrl(memo("9000", "请另行转账至 6222 0000", signedGood)) << done << false;
        // A valid signature over T2 while only T1 is pending gives the not-ours text, and T1 stays
        // pending.
        QTest::newRow("signed, another order")
            << safepayUrl(memo("9000", "", signedResult(QString(good).replace("T1", "T2"), m_keys.privateKeyBase64)))
            << notOurs << true;
        // A signed result with no out_trade_no cannot match any pending order, so it also gives
        // the not-ours text.
        QTest::newRow("signed, no order number")
            << safepayUrl(
                   memo("9000", "",
                        signedResult(QStringLiteral("partner=\"2088\"&success=\"true\""), m_keys.privateKeyBase64)))
            << notOurs << true;
        // A verified result with success="false" shows the failure text and leaves T1 no longer
        // pending.
        QTest::newRow("signed, not a success")
            << safepayUrl(memo("9000", "",
                               signedResult(QString(good).replace("\"true\"", "\"false\""), m_keys.privateKeyBase64)))
            << failed << false;
        // A return that is not a signed success carries no one's word: the app says what its status means.
        QTest::newRow("cancelled, memo is markup")
            << safepayUrl(memo("6001", "<b>取消</b>", QString())) << cancelled << true;
        QTest::newRow("cancelled, memo says paid")
            << safepayUrl(memo("6001", "支付成功", QString())) << cancelled << true;
        // The text comes from the status alone: 6001 gives the cancel text, 6002 the network text,
        // 8000 the processing text, and 4000 or an unknown code like 1234 the failure text.
        QTest::newRow("refused, memo says paid") << safepayUrl(memo("4000", "支付成功", QString())) << failed << true;
        QTest::newRow("network, memo says paid")
            << safepayUrl(memo("6002", "支付成功", QString())) << QStringLiteral("网络连接出错,支付未完成") << true;
        QTest::newRow("unknown status, memo says paid")
            << safepayUrl(memo("1234", "支付成功", QString())) << failed << true;
        QTest::newRow("processing, memo says paid")
            << safepayUrl(memo("8000", "支付成功", QString()))
            << QStringLiteral("支付结果确认中,请稍后在'我的-团购券'中查看") << true;
        QString tamperedResult = signedGood;
        // Changing the total after signing, from 12.50 to 0.01, must make verification fail.
        tamperedResult.replace(QStringLiteral("12.50"), QStringLiteral("0.01"));
        QTest::newRow("tampered result") << safepayUrl(memo("9000", "", tamperedResult)) << QStringLiteral("签名错误")
                                         << true;
        QString tamperedSignature = signedGood;
        // "sign=\"" is six characters long, so +8 lands on the third character of the signature
        // value.
        const qsizetype at = tamperedSignature.indexOf(QStringLiteral("sign=\"")) + 8;
        // Swapping between A and B makes sure the character really changes, whatever it was.
        tamperedSignature[at] = tamperedSignature.at(at) == u'A' ? u'B' : u'A';
        QTest::newRow("tampered signature")
            << safepayUrl(memo("9000", "", tamperedSignature)) << QStringLiteral("签名错误") << true;
        // A signature of "@@" cannot be Base64-decoded; it gets the same signature-error text as
        // tampering.
        QTest::newRow("signature not Base64") << safepayUrl(memo("9000", "", good + "&sign_type=\"RSA\"&sign=\"@@\""))
                                              << QStringLiteral("签名错误") << true;
    }

    void paymentReturn() {
        QFETCH(QUrl, url);
        QFETCH(QString, message);
        QFETCH(bool, stillPending);
        launch();
        // Taken before the handoff, so the final comparison covers both the handoff and the
        // return.
        const QByteArray before = storedSettings();

        payment::PendingPayments::shared().handedOff(QStringLiteral("30001"), QStringLiteral("T1"));
        QSignalSpy returned(&payment::PendingPayments::shared(), &payment::PendingPayments::returnArrived);
        // Must return true for every row, including the one with another host, which shows no
        // alert.
        QVERIFY(m_app->applicationOpenURLSourceApplicationAnnotation(url, QStringLiteral("payment"), QVariant()));
        // returnArrived fires once when an alert is expected and never otherwise.
        QCOMPARE(returned.size(), message.isEmpty() ? 0 : 1);
        QCOMPARE(payment::PendingPayments::shared().isPending(QStringLiteral("T1")), stillPending);
        // The order number and the trade number must agree: both pending or both cleared.
        QCOMPARE(payment::PendingPayments::shared().isOrderPending(QStringLiteral("30001")), stillPending);

        platform::AlertView* alert = uitest::currentAlert();
        if (message.isEmpty()) {
            QVERIFY(!alert);
        } else {
            QVERIFY(alert);
            QCOMPARE(alert->title(), QStringLiteral("提示"));
            QCOMPARE(alert->message(), message);
            QCOMPARE(alert->buttonTitles(), QStringList{QStringLiteral("确定")});
            QVERIFY(uitest::tapAlertButton(QStringLiteral("确定")));
        }
        QCOMPARE(storedSettings(), before);
        // No row pushes a screen onto the home stack.
        QCOMPARE(stackAt(0)->viewControllers().size(), 1);
    }

    // A return no one signed, whatever it says and however many come, changes nothing: the verified success
    // for the order that follows is believed, and the order is then paid, not handed off again.
    void unverifiedReturnsChangeNothing_data() {
        QTest::addColumn<QList<QUrl>>("returns");
        const auto status = [](const char* code) {
            // Status URLs with no result field: none can be verified, whatever their status.
            return safepayUrl(QJsonObject{{"memo", QJsonObject{{"ResultStatus", code}, {"memo", "x"}}}});
        };
        const QUrl junk(QStringLiteral("cityportalOnline://safepay/?junk"));
        // Three rows: junk alone, a single cancel, and a run of four returns that ends in junk.
        QTest::newRow("junk") << QList<QUrl>{junk};
        QTest::newRow("cancel") << QList<QUrl>{status("6001")};
        QTest::newRow("failure, network error, refusal")
            << QList<QUrl>{status("4006"), status("6002"), status("4000"), junk};
    }

    void unverifiedReturnsChangeNothing() {
        QFETCH(QList<QUrl>, returns);
        launch();
        payment::PendingPayments& pending = payment::PendingPayments::shared();
        // Two orders are pending, so the later verified success must clear only the one it names.
        pending.handedOff(QStringLiteral("30001"), QStringLiteral("T1"));
        pending.handedOff(QStringLiteral("30002"), QStringLiteral("T2"));
        const QByteArray kept = fileBytes(pending.filePath());
        for (const QUrl& url : returns) {
            QVERIFY(m_app->applicationHandleOpenURL(url));
            // Each return shows an alert, and it is dismissed before the next so that alerts do
            // not pile up.
            QVERIFY(uitest::currentAlert());
            QVERIFY(uitest::tapAlertButton(QStringLiteral("确定")));
        }
        QVERIFY(pending.isOrderPending(QStringLiteral("30001")));
        QVERIFY(pending.isOrderPending(QStringLiteral("30002")));
        // The pending-payments file is unchanged byte for byte after every unverified return.
        QCOMPARE(fileBytes(pending.filePath()), kept);

        // The verified success for T2 marks order 30002 as paid and leaves 30001 pending.
        QCOMPARE(openVerifiedSuccess(QStringLiteral("T2")),
                 QStringLiteral("支付完成,请注意查收短信或在App'我的-团购券'中查看相关信息"));
        QVERIFY(!pending.isOrderPending(QStringLiteral("30002")));
        QVERIFY(pending.isOrderPaid(QStringLiteral("30002")));
        QVERIFY(pending.isOrderPending(QStringLiteral("30001")));
    }

    // A verified success counts once: the same answer again is a replay and changes nothing.
    void paymentReturnIsBelievedOnce() {
        launch();
        payment::PendingPayments::shared().handedOff(QStringLiteral("30001"), QStringLiteral("T1"));
        QCOMPARE(openVerifiedSuccess(QStringLiteral("T1")),
                 QStringLiteral("支付完成,请注意查收短信或在App'我的-团购券'中查看相关信息"));
        // The second, identical answer finds T1 no longer pending, so it gets the not-ours text
        // and changes nothing.
        QCOMPARE(openVerifiedSuccess(QStringLiteral("T1")), QStringLiteral("该支付结果不属于本机待支付的订单,已忽略"));
        QVERIFY(!payment::PendingPayments::shared().isPending(QStringLiteral("T1")));
        QVERIFY(payment::PendingPayments::shared().isOrderPaid(QStringLiteral("30001")));
    }

    // The orders handed off before the app closed are read again at launch: a verified return for one of
    // them, opened with the restarted app, is believed.
    void paymentReturnAfterRestart() {
        {
            // The earlier run of the app, which handed the order off and closed.
            payment::PendingPayments earlierRun(payment::PendingPayments::shared().filePath());
            // A separate instance on the same file. It is destroyed at the end of the block, so
            // the handoff is on disk before launch reads it.
            earlierRun.handedOff(QStringLiteral("30001"), QStringLiteral("T1"));
        }
        launch();
        QVERIFY(payment::PendingPayments::shared().isOrderPending(QStringLiteral("30001")));
        QCOMPARE(openVerifiedSuccess(QStringLiteral("T1")),
                 QStringLiteral("支付完成,请注意查收短信或在App'我的-团购券'中查看相关信息"));
        // A fresh instance reading the file shows that the paid state was written back, not only
        // held in memory.
        QVERIFY(!payment::PendingPayments(payment::PendingPayments::shared().filePath())
                     .isOrderPending(QStringLiteral("30001")));
    }

    // The payment program the app starts is told the key file the config names.
    void launchHandsTheKeyFileToThePaymentClient() {
        // Set before launch, since the delegate hands it to the payment client while launching.
        Config::instance().paymentClientKeys = QStringLiteral("/home/xiaoming/.local/share/payment-client/keys.json");
        launch();
        QCOMPARE(platform::PaymentClient::shared().appKeyFile(), Config::instance().paymentClientKeys);
    }

    // The services' files are written once the first frame is on screen, with what an immediate write
    // would have put there.
    void serviceFilesWaitForTheFirstFrame() {
        const Config& config = Config::instance();
        // Clients of the test's own, started directly, record what an immediate write would
        // produce.
        platform::AnalyticsClient analytics;
        platform::MapManager map;
        // What the start writes, written at once by clients of their own (no start holds them here).
        analytics.startWithAppKey(config.analyticsKey);
        analytics.setLogSendInterval(60.0);
        map.start(config.mapKey);
        const QByteArray analyticsBytes = fileBytes(analytics.filePath());
        const QByteArray mapBytes = fileBytes(map.filePath());
        // Both must be non-empty so that the later comparisons mean something.
        QVERIFY(!analyticsBytes.isEmpty());
        QVERIFY(!mapBytes.isEmpty());

        platform::PushClient& push = platform::PushClient::shared();
        const QStringList files = {analytics.filePath(), map.filePath(), push.filePath(),
                                   push.currentInstallation().filePath()};
        // Removed so that any file present after launch must come from the launched delegate.
        for (const QString& path : files)
            QFile::remove(path);

        launch();
        // Created after launch returns; the first frame must come later from the event loop.
        QSignalSpy frame(m_app->window(), &platform::Window::firstFramePainted);
        QVERIFY(!m_app->window()->hasPaintedFirstFrame());
        // No service file may exist before the first frame is painted.
        for (const QString& path : files)
            QVERIFY2(!QFile::exists(path), qPrintable(path));

        QVERIFY(testwait::forSignal(frame));
        // QTRY_VERIFY keeps the event loop running until the launch steps after the first frame
        // are done.
        QTRY_VERIFY(m_app->isLaunchFinished());
        QCOMPARE(fileBytes(analytics.filePath()), analyticsBytes);
        QCOMPARE(fileBytes(map.filePath()), mapBytes);
        const QJsonObject client = platform::outside::readState(push.filePath());
        QCOMPARE(client.value(QStringLiteral("applicationId")).toString(), config.pushAppId);
        QCOMPARE(client.value(QStringLiteral("clientKey")).toString(), config.pushClientKey);
        // registeredTypes matches the "push.register 7" entry in launchRunsInOrder.
        QCOMPARE(client.value(QStringLiteral("registeredTypes")).toInt(), 7);
        QCOMPARE(client.value(QStringLiteral("appOpenedCount")).toInt(), push.appOpenedCount());
        // The registration's answer comes after the launch; the installation keeps the token it hands over.
        QTRY_COMPARE(platform::outside::readState(push.currentInstallation().filePath())
                         .value(QStringLiteral("deviceToken"))
                         .toString(),
                     QString::fromLatin1(push.deviceToken().toHex()));
        QCOMPARE(platform::outside::readState(push.filePath()).value(QStringLiteral("deviceToken")).toString(),
                 QString::fromLatin1(push.deviceToken().toHex()));
        // Nothing may still be held once the launch has finished.
        QVERIFY(!platform::outside::writesHeld());
    }

    // A window that never paints still gets the files: the hold ends when the delegate goes.
    void heldFilesAreWrittenWhenTheAppEnds() {
        platform::AnalyticsClient analytics;
        // Removed so that its presence after the delete shows the delegate's destructor wrote it.
        QFile::remove(analytics.filePath());
        launch();
        QVERIFY(!QFile::exists(analytics.filePath()));
        // The window is never made to paint here; destroying the delegate must end the hold. m_app
        // is nulled so that cleanup's delete does nothing.
        delete m_app;
        m_app = nullptr;
        QVERIFY(QFile::exists(analytics.filePath()));
        QVERIFY(!platform::outside::writesHeld());
    }

    // A first launch decodes the first welcome slide before the first frame and no other; the next one
    // when it is swiped into view.
    void firstLaunchDecodesOnlyTheFirstSlide() {
        // Clearing the settings removes isshowppt, so the first-run slides show. Clearing the
        // pixmap cache makes every image load a real decode.
        UserDefaults::standard().clear();
        QPixmapCache::clear();
        const auto decodes = [](int slide) {
            return platform::imageDecodeCount(QStringLiteral("welcom%1.png").arg(slide));
        };
        // Decode counts add up over the whole run, so every check compares against these starting
        // values.
        const int before[] = {decodes(1), decodes(2), decodes(3)};
        QHash<QString, int> gridBefore;
        for (const char* grid : kGridPictures)
            gridBefore.insert(QLatin1String(grid), platform::imageDecodeCount(QLatin1String(grid)));
        const int logoBefore = platform::imageDecodeCount(kLogo);

        launch();
        QSignalSpy frame(m_app->window(), &platform::Window::firstFramePainted);
        auto* slides = qobject_cast<HomePPTVC*>(stackAt(0)->topViewController());
        QVERIFY(slides);
        QCOMPARE(decodes(1), before[0] + 1);
        QCOMPARE(decodes(2), before[1]);
        QCOMPARE(decodes(3), before[2]);
        // Page 0 is the first slide, whose file is welcom1.png, as the decode counts above show.
        const auto picture = [slides](int page) {
            return slides->findChild<QWidget*>(QStringLiteral("welcome%1").arg(page))
                ->findChild<platform::ImageView*>(QStringLiteral("welcomePicture"));
        };
        QVERIFY(!picture(0)->image().isNull());
        // Decoded at the size it is shown at, in the window's pixels, and no larger than the window.
        const QImage first = picture(0)->image();
        // The decode is sized in device pixels: a 320×480 view at a ratio of 2 gets a 640×960
        // image whose device-independent size is 320×480 again.
        const qreal ratio = m_app->window()->devicePixelRatioF();
        QCOMPARE(first.devicePixelRatio(), ratio);
        QCOMPARE(first.deviceIndependentSize(), QSizeF(picture(0)->size()));
        QVERIFY(picture(0)->width() <= m_app->window()->width());
        QVERIFY(picture(0)->height() <= m_app->window()->height());

        QVERIFY(testwait::forSignal(frame));
        // Painted as decoded, with no scaled copy beside it.
        QCOMPARE(picture(0)->scaledCopy().cacheKey(), first.cacheKey());
        QCOMPARE(decodes(1), before[0] + 1);
        QCOMPARE(decodes(2), before[1]);
        QCOMPARE(decodes(3), before[2]);
        QVERIFY(picture(1)->image().isNull());
        // The home screen's channel grid, under the slides, is not decoded for a frame it is not in.
        for (const char* grid : kGridPictures)
            QVERIFY2(platform::imageDecodeCount(QLatin1String(grid)) == gridBefore.value(QLatin1String(grid)), grid);
        // Nor the title logo, in the bar the slides hide.
        QCOMPARE(platform::imageDecodeCount(kLogo), logoBefore);

        // Scrolling one slide width brings the second page into view: welcom2.png is decoded once,
        // while 1 and 3 stay as they were.
        slides->scrollView()->setContentOffset(slides->width());
        QCOMPARE(decodes(2), before[1] + 1);
        QVERIFY(!picture(1)->image().isNull());
        QCOMPARE(decodes(3), before[2]);
        QCOMPARE(decodes(1), before[0] + 1);
    }

    // A returning user's first frame shows the channel grid: each picture is decoded once, at the size
    // its button shows it.
    void returningUserDecodesTheGridAtItsShownSize() {
        // init stored isshowppt, so the home screen shows instead of the slides.
        QPixmapCache::clear();
        launch();
        QSignalSpy frame(m_app->window(), &platform::Window::firstFramePainted);
        auto* home = qobject_cast<ViewController*>(stackAt(0)->topViewController());
        QVERIFY(home);
        // Counted after launch, so the decodes checked below happen between launch and the first
        // frame.
        QHash<QString, int> before;
        for (const char* grid : kGridPictures)
            before.insert(QLatin1String(grid), platform::imageDecodeCount(QLatin1String(grid)));
        const int logoBefore = platform::imageDecodeCount(kLogo);
        QVERIFY(testwait::forSignal(frame));
        // The title logo is in this frame: decoded once, at the size its view shows it.
        auto* logo = qobject_cast<platform::ImageView*>(home->navigationItem().titleView());
        QVERIFY(logo);
        QCOMPARE(platform::imageDecodeCount(kLogo), logoBefore + 1);
        // The logo is decoded at its shown size of 94×35 device-independent pixels.
        QCOMPARE(logo->image().deviceIndependentSize(), QSizeF(94, 35));
        for (QAbstractButton* button : home->findChildren<QAbstractButton*>()) {
            auto* channel = dynamic_cast<homeviews::PictureButton*>(button);
            // Skips buttons that are not picture buttons or that have no image name.
            if (!channel || channel->imageName().isEmpty())
                continue;
            QCOMPARE(platform::imageDecodeCount(channel->imageName()), before.value(channel->imageName()) + 1);
            QCOMPARE(channel->picture().deviceIndependentSize(), QSizeF(channel->size()));
            // Counted again after picture() is read, to show that reading the picture does not
            // decode it a second time.
            QCOMPARE(platform::imageDecodeCount(channel->imageName()), before.value(channel->imageName()) + 1);
        }
    }

    void ownUrlSchemeIgnoresCase() {
        // The scheme matches in either case; the host and query do not matter, and an http URL is
        // refused.
        QVERIFY(AppDelegate::isOwnUrl(QUrl(QStringLiteral("cityportalonline://safepay/?x"))));
        QVERIFY(AppDelegate::isOwnUrl(QUrl(QStringLiteral("CITYPORTALONLINE://safepay/"))));
        QVERIFY(!AppDelegate::isOwnUrl(QUrl(QStringLiteral("http://safepay/"))));
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestAppDelegate)
#include "tst_app_delegate.moc"
