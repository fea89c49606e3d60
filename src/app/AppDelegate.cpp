#include "app/AppDelegate.h"

#include <QGuiApplication>
#include <QTimer>

#include "app/ScreenOpeners.h"
#include "app/forum/ForumVC.h"
#include "app/forum/ReaderWarmUp.h"
#include "app/forum/TopVC.h"
#include "app/home/ViewController.h"
#include "app/more/MoreVC.h"
#include "app/user/MyVC.h"
#include "common/AppColors.h"
#include "common/PaymentOrder.h"
#include "common/PushMember.h"
#include "core/Config.h"
#include "core/StoredKeys.h"
#include "platform/outside/AnalyticsClient.h"
#include "platform/outside/MapManager.h"
#include "platform/outside/OutsideCalls.h"
#include "platform/outside/PaymentClient.h"
#include "platform/outside/PushClient.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/TabBarController.h"
#include "platform/screens/Window.h"
#include "platform/services/Base64.h"
#include "platform/services/Device.h"
#include "platform/services/Log.h"
#include "platform/services/Rsa.h"
#include "platform/services/UserDefaults.h"

using platform::OutsideCalls;

namespace {

const QString kPaymentDone = QStringLiteral("支付完成,请注意查收短信或在App'我的-团购券'中查看相关信息");
// A signed result for no order of ours, or for one already paid.
const QString kNotOurs = QStringLiteral("该支付结果不属于本机待支付的订单,已忽略");
const QString kPaymentFailed = QStringLiteral("订单支付失败");

// What a return other than a success says: the app's own text for its status, since the memo beside the
// status is signed by no one and anyone can open the app's address.
QString statusText(int status) {
    switch (status) {
    case platform::PaymentClient::kCancelled:
        return QStringLiteral("支付已取消");
    case platform::PaymentClient::kNetworkError:
        return QStringLiteral("网络连接出错,支付未完成");
    case platform::PaymentClient::kProcessing:
        return QStringLiteral("支付结果确认中,请稍后在'我的-团购券'中查看");
    case platform::PaymentClient::kRefused: {
        // With the stand-in client, a refused order mostly means its keys are not the ones the app was given.
        const QString keys = Config::instance().paymentClientKeys;
        if (keys.isEmpty())
            return kPaymentFailed;
        platform::log::line(
            QStringLiteral("payment: the payment client refused the order; its keys should be in %1").arg(keys));
        return kPaymentFailed + QStringLiteral(",请确认支付客户端的密钥文件是 ") + keys;
    }
    default:
        return kPaymentFailed;
    }
}

void showNotice(const QString& message) {
    auto* alert = new platform::AlertView(QStringLiteral("提示"), message);
    alert->addButton(QStringLiteral("确定"), platform::AlertView::Role::Cancel);
    alert->show();
}

} // namespace

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent) {
    registerScreenOpeners();
    // Every navigation bar of the app is filled with app orange, whatever else is set on it.
    platform::NavigationBar::setFillOverride(appcolors::appOrange());
}

AppDelegate::~AppDelegate() {
    // Whatever the start held back is written before the app goes.
    platform::outside::releaseWrites();
    delete m_window;
}

bool AppDelegate::applicationDidFinishLaunchingWithOptions(const QVariantMap& launchOptions) {
    const Config& config = Config::instance();
    // The services' files wait until the first frame is on screen (or a window that never shows has had
    // its time); what they hold is the same.
    platform::outside::holdWrites();

    // 1. Analytics.
    platform::AnalyticsClient::shared().startWithAppKey(config.analyticsKey);
    platform::AnalyticsClient::shared().setLogSendInterval(60.0);

    // 2. Map client; a refusal changes nothing else.
    m_mapManager = new platform::MapManager(this);
    if (!m_mapManager->start(config.mapKey, nullptr))
        platform::log::line(QStringLiteral("manager start failed!"));
    platform::PaymentClient::shared().setAppProgram(config.paymentClientProgram);
    platform::PaymentClient::shared().setAppKeyFile(config.paymentClientKeys);
    // The orders handed off before the app last closed may come back now.
    payment::PendingPayments::shared().load();
    // The push record names whoever logs in from now on.
    pushmember::followSession();

    // 3. The window.
    m_window = new platform::Window;
    OutsideCalls::record(QStringLiteral("app.window"));

    // 4. The system version decides the bar appearance.
    const double systemVersion = platform::Device::systemVersion();

    // 5. The tab frame.
    const int barHeight = platform::Device::idiom() == platform::Device::Idiom::Pad ? 70 : 50;
    m_tabBarController = new platform::TabBarController(barHeight);
    m_tabBarController->setTapHandler([this](int index) { tabBarControllerDidTapIndex(index); });
    OutsideCalls::record(QStringLiteral("app.tabframe %1").arg(barHeight));

    // 6. The home screen.
    auto* home = new ViewController;

    // 7. Navigation bar appearance.
    platform::NavigationBarAppearance& appearance = platform::NavigationBar::appearance();
    if (systemVersion < 7.0) {
        appearance.tintColor = appcolors::startupBarTint();
        appearance.buttonBackgroundImageName = QStringLiteral("btn_navright.png");
        appearance.buttonBackgroundCapInsets = platform::EdgeInsets{0, 8, 0, 8};
    } else {
        appearance.barTintColor = appcolors::startupBarTint();
        appearance.tintColor = Qt::white;
    }
    OutsideCalls::record(QStringLiteral("app.appearance %1").arg(systemVersion < 7.0 ? "tint" : "barTint"));

    // 8. The launch push, handed to the home screen.
    const QVariantMap push = launchOptions.value(QStringLiteral("remoteNotification")).toMap();
    home->setPush_fid(push.value(QStringLiteral("fid")));
    home->setPush_tid(push.value(QStringLiteral("tid")));
    home->setPush_title(push.value(QStringLiteral("pushtitle")));
    OutsideCalls::record(QStringLiteral("app.homepush"));

    // 9. The five stacks, each bar given app orange. Only the home tab shows at launch: the other roots
    // are made when their tab is first selected or anything asks its stack for them.
    using RootFactory = platform::NavigationController::RootFactory;
    const QList<std::pair<platform::TabBarItem, RootFactory>> lazyRoots = {
        {TopVC::tabItem(), [] { return new TopVC; }},
        {ForumVC::tabItem(), [] { return new ForumVC; }},
        {MyVC::tabItem(), [] { return new MyVC; }},
        {MoreVC::tabItem(), [] { return new MoreVC; }},
    };
    QList<platform::Screen*> stacks{new platform::NavigationController(home)};
    for (const auto& [item, makeRoot] : lazyRoots)
        stacks << new platform::NavigationController(item, makeRoot);
    for (platform::Screen* stack : std::as_const(stacks))
        static_cast<platform::NavigationController*>(stack)->navigationBar()->setBackgroundColor(
            appcolors::appOrange());
    OutsideCalls::record(QStringLiteral("app.stacks"));

    // 10. Into the tab frame.
    m_tabBarController->setViewControllers(stacks);

    // 11. The tab bar's look.
    setTabBarLook();
    OutsideCalls::record(QStringLiteral("app.tablook"));

    // 12. Shown.
    m_window->setRootScreen(m_tabBarController);
    m_window->makeKeyAndVisible();
    OutsideCalls::record(QStringLiteral("app.shown"));
    // What can wait runs once the first frame is on screen, or after the hold's limit when the window has
    // not painted by then; queued, so the frame's own listeners hear of it first.
    connect(m_window, &platform::Window::firstFramePainted, this,
            [this] { QMetaObject::invokeMethod(this, &AppDelegate::finishLaunching, Qt::QueuedConnection); });
    QTimer::singleShot(kWriteHoldLimitMs, this, &AppDelegate::finishLaunching);
    m_launchOptions = launchOptions;
    return true;
}

void AppDelegate::finishLaunching() {
    if (m_launchFinished)
        return;
    m_launchFinished = true;
    platform::outside::releaseWrites();

    // 13. Push backend, and this opening.
    platform::PushClient& pushClient = platform::PushClient::shared();
    pushClient.setApplicationId(Config::instance().pushAppId, Config::instance().pushClientKey);
    pushClient.trackAppOpened(m_launchOptions);

    // 14. Remote notifications: badge, sound and alert.
    // The answer comes later, through the shared client: it goes to this delegate only while it lives.
    const QPointer<AppDelegate> self(this);
    pushClient.setOnDeviceToken([self](const QByteArray& token) {
        if (self)
            self->applicationDidRegisterForRemoteNotificationsWithDeviceToken(token);
    });
    pushClient.setOnRegistrationFailure([self](int code, const QString& message) {
        if (self)
            self->applicationDidFailToRegisterForRemoteNotificationsWithError(code, message);
    });
    pushClient.registerForRemoteNotifications(platform::PushClient::Badge | platform::PushClient::Sound |
                                              platform::PushClient::Alert);

    // The forum's text workers and the first reader's fonts and pictures, on idle turns from now on.
    readerwarmup::start();
    Q_EMIT launchFinished();
}

void AppDelegate::setTabBarLook() {
    platform::TabBarController::Look& look = m_tabBarController->look();
    const QColor white = Qt::white;
    const QColor grey = QColor::fromRgbF(94 / 255.0f, 94 / 255.0f, 94 / 255.0f, 1.0f);
    look.backgroundImageName = QStringLiteral("tabbar_bg_lightgray");
    look.edgeColor = white;
    look.tabColors[0] = look.tabColors[1] = white;
    look.selectedTabColors[0] = look.selectedTabColors[1] = appcolors::appOrange();
    look.strokeColor = QColor::fromRgbF(0.98f, 0.98f, 0.98f, 0.0f);
    look.iconColors[0] = look.iconColors[1] = grey;
    look.selectedIconColors[0] = look.selectedIconColors[1] = white;
    look.titleColor = grey;
    look.selectedTitleColor = QColor::fromRgbF(228 / 255.0f, 228 / 255.0f, 228 / 255.0f, 1.0f);
    look.iconGlossHidden = true;
    // The tab frame tiles the selected tab with this pattern of its own.
    look.selectedTabPatternImageName = QStringLiteral("tarbar_bg_gray");
    m_tabBarController->applyLook();
}

void AppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken) {
    platform::Installation& installation = platform::PushClient::shared().currentInstallation();
    installation.setDeviceTokenFromData(deviceToken);
    installation.saveInBackground();
}

void AppDelegate::applicationDidReceiveRemoteNotification(const QVariantMap& payload, ApplicationState state) {
    platform::PushClient& pushClient = platform::PushClient::shared();
    pushClient.handlePush(payload, m_window);
    if (state != ApplicationState::Active)
        pushClient.trackAppOpened(payload);
}

void AppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(int code, const QString& message) {
    if (code == platform::PushClient::kRegistrationUnavailable)
        platform::log::line(QStringLiteral("Push notifications don't work in the simulator!"));
    else
        platform::log::line(QStringLiteral("didFailToRegisterForRemoteNotificationsWithError: %1").arg(message));
}

void AppDelegate::applicationDidBecomeActive() {
    platform::Installation& installation = platform::PushClient::shared().currentInstallation();
    if (installation.badge() != 0) {
        installation.setBadge(0);
        installation.saveEventually();
    }
}

bool AppDelegate::applicationHandleOpenURL(const QUrl& url) {
    parseURLApplication(url);
    return true;
}

bool AppDelegate::applicationOpenURLSourceApplicationAnnotation(const QUrl& url, const QString&, const QVariant&) {
    parseURLApplication(url);
    return true;
}

bool AppDelegate::isOwnUrl(const QUrl& url) {
    return url.scheme().compare(QLatin1String(kUrlScheme), Qt::CaseInsensitive) == 0;
}

void AppDelegate::parseURLApplication(const QUrl& url) {
    const std::optional<platform::PaymentResult> result = platform::PaymentClient::shared().handleOpenUrl(url);
    if (!result)
        return; // not the payment client's return
    payment::PendingPayments& pending = payment::PendingPayments::shared();
    const QString message = paymentReturnMessage(*result, pending);
    platform::log::line(QStringLiteral("payment: the return says \"%1\"").arg(message));
    showNotice(message);
    pending.announceReturn();
}

QString AppDelegate::paymentReturnMessage(const platform::PaymentResult& result, payment::PendingPayments& pending) {
    // A return other than a success carries no signature: anyone may open the app's address with it, so it
    // changes nothing. The order stays with the payment client; a tap for it offers to pay it again.
    if (result.statusCode != platform::PaymentClient::kSucceeded)
        return statusText(result.statusCode);
    const std::optional<QByteArray> signature = platform::base64::decodeStrict(result.signString.toUtf8());
    const bool verified = signature && platform::rsa::verify(result.resultString.toUtf8(), *signature,
                                                             Config::instance().paymentPublicKey);
    if (!verified)
        return QStringLiteral("签名错误");
    // Only the signed part counts: the memo beside it is no one's word.
    switch (pending.settle(result.resultString)) {
    case payment::PendingPayments::Verdict::Paid:
        return kPaymentDone;
    case payment::PendingPayments::Verdict::NotSuccess:
        return kPaymentFailed;
    case payment::PendingPayments::Verdict::NotPending:
        break;
    }
    return kNotOurs;
}

void AppDelegate::tabBarControllerDidTapIndex(int index) {
    const QList<platform::Screen*> stacks = m_tabBarController->viewControllers();
    if (index < 0 || index >= stacks.size())
        return;
    platform::Screen* tapped = stacks.at(index);
    if (index == 2)
        platform::UserDefaults::standard().setInteger(storedkeys::kForumIsRef, 1);
    auto* stack = qobject_cast<platform::NavigationController*>(tapped);
    if (index == m_tabBarController->selectedIndex() && stack) {
        stack->popToRoot(true);
        return;
    }
    m_tabBarController->setSelectedIndex(index);
}
