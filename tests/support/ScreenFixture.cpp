/*
 * Builds and takes down what every screen test starts from: cleared stored settings, the
 * configuration pointed at a new FakePortal, and a window whose root is a navigation stack.
 * setUpWithoutRoot() must run before showAsRoot(), showRootScreen(), bannerTitles() or settle(),
 * because they use the window or portal it makes. tearDown() closes overlays while the window
 * still exists, then drops the window and the portal and resets the configuration. settle() sends
 * a request of its own through the portal and waits until it is answered.
 */
#include "ScreenFixture.h"

#include <QJsonObject>
#include <QtTest>

#include "app/ScreenOpeners.h"
#include "core/Config.h"
#include "platform/net/HttpClient.h"
#include "platform/screens/ActionSheet.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Window.h"
#include "platform/services/Device.h"
#include "platform/services/UserDefaults.h"

// tearDown() resets both pointers, so this runs only when a test left something behind, and a
// cleanup() that already tore down is not repeated.
ScreenFixture::~ScreenFixture() {
    if (m_window || m_portal)
        tearDown();
}

void ScreenFixture::resetSettings() {
    platform::UserDefaults::standard().clear();
    // 7.0 is the version every test starts from; a row of addSystemVersions() changes it through
    // systemVersionOfRow().
    platform::Device::setSystemVersion(7.0);
    Config::instance().reset();
}

void ScreenFixture::setUpWithoutRoot() {
    resetSettings();
    // What the app's start-up sets: the screens open other areas' screens through it.
    registerScreenOpeners();
    // The portal exists before the servers are pointed at it, because its baseUrl() is read from
    // it.
    m_portal = std::make_unique<FakePortal>();
    Config& config = Config::instance();
    config.forumBaseUrl = m_portal->baseUrl();
    config.groupBuyBaseUrl = m_portal->baseUrl();
    config.appKey = kAppKey;
    m_window = std::make_unique<platform::Window>();
}

void ScreenFixture::setUp(platform::Screen* root) {
    setUpWithoutRoot();
    // A null root gets a plain titled screen, so stack() always has a root that a test can push
    // onto.
    showAsRoot(root ? root : titledScreen(QStringLiteral("首页")));
}

void ScreenFixture::tearDown() {
    // Overlays go first, while the window they may sit over still exists.
    closeOverlays();
    m_window.reset();
    m_portal.reset();
    Config::instance().reset();
    platform::Device::setSystemVersion(7.0);
}

platform::NavigationController* ScreenFixture::showAsRoot(platform::Screen* root) {
    // m_stack is a QPointer, so it turns null once the stack is destroyed instead of dangling.
    m_stack = new platform::NavigationController(root);
    showRootScreen(m_stack);
    return m_stack;
}

void ScreenFixture::showRootScreen(platform::Screen* root) {
    m_window->setRootScreen(root);
    m_window->makeKeyAndVisible();
}

platform::Screen* ScreenFixture::titledScreen(const QString& title) {
    auto* screen = new platform::Screen;
    screen->setTitle(title);
    return screen;
}

void ScreenFixture::closeOverlays() {
    // Alerts take their first button and sheets their cancel button, so each one closes through a
    // button, as a person would close it.
    for (platform::AlertView* alert : platform::AlertView::visibleAlerts())
        alert->tapButton(0);
    for (platform::ActionSheet* sheet : platform::ActionSheet::visibleSheets())
        sheet->tapButton(sheet->cancelButtonIndex());
    for (platform::NotificationBanner* banner : platform::NotificationBanner::all())
        banner->close();
    platform::ProgressHud::reset();
}

QStringList ScreenFixture::bannerTitles() const {
    QStringList titles;
    // Only the banners over this window count here, unlike closeOverlays(), which closes every
    // banner.
    for (platform::NotificationBanner* banner : platform::NotificationBanner::all(m_window.get()))
        titles << banner->title();
    return titles;
}

bool ScreenFixture::settle(int delayMs) {
    // The reply to /settle is scripted with the delay, so the request below is answered only after
    // delayMs.
    m_portal->reply(QStringLiteral("/settle"), FakePortal::Reply::json(QJsonObject{}).withDelay(delayMs));
    // Held in a shared_ptr so that each callback's copy points at the same flag.
    auto done = std::make_shared<bool>(false);
    platform::HttpRequest request;
    request.path = QStringLiteral("/settle");
    platform::HttpClient(m_portal->baseUrl())
        .startJson(
            request, nullptr, [done](const platform::HttpResponse&, const QJsonValue&) { *done = true; },
            [done](const platform::HttpResponse&, const platform::HttpError&, const QJsonValue&) { *done = true; });
    // False when testwait's limit passed before the answer came.
    return testwait::until([done] { return *done; });
}

void ScreenFixture::addSystemVersions() {
    // Called from a test's _data function; systemVersionOfRow() then reads this column in the test
    // function.
    QTest::addColumn<double>("systemVersion");
    QTest::newRow("iOS 6") << 6.1;
    QTest::newRow("iOS 7") << 7.0;
}

double ScreenFixture::systemVersionOfRow() {
    QFETCH(double, systemVersion);
    // The version holds for the rest of the row; tearDown() puts it back to 7.0.
    platform::Device::setSystemVersion(systemVersion);
    return systemVersion;
}

void ScreenFixture::logInTestMember() {
    auto& defaults = platform::UserDefaults::standard();
    // Written straight into stored settings; resetSettings() clears them again at the next setUp.
    defaults.setString(QStringLiteral("userid"), QStringLiteral("12"));
    defaults.setString(QStringLiteral("username"), QStringLiteral("张 三"));
    defaults.setString(QStringLiteral("token"), QStringLiteral("tok+en"));
}

QStringList ScreenFixture::formOf(const FakePortal::Recorded& recorded) {
    QStringList fields;
    // One "name=value" line per pair, in the order recorded.form holds them.
    for (const auto& [name, value] : recorded.form)
        fields << name + QLatin1Char('=') + value;
    return fields;
}
