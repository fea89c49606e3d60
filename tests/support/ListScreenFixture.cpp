#include "ListScreenFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "common/PagedList.h"
#include "core/Config.h"
#include "platform/net/HttpClient.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Window.h"
#include "platform/services/Base64.h"
#include "platform/services/Device.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/TableView.h"

namespace {

class Home : public platform::Screen {
public:
    Home() { setTitle(QStringLiteral("首页")); }
};

} // namespace

void ListScreenFixture::setUp(platform::Screen* root) {
    platform::UserDefaults::standard().clear();
    platform::Device::setSystemVersion(7.0);
    Config::instance().reset();
    m_portal = new FakePortal;
    Config::instance().forumBaseUrl = m_portal->baseUrl();
    Config::instance().groupBuyBaseUrl = m_portal->baseUrl();
    Config::instance().appKey = kAppKey;
    m_window = new platform::Window;
    m_stack = new platform::NavigationController(root ? root : new Home);
    m_window->setRootScreen(m_stack);
    m_window->makeKeyAndVisible();
}

void ListScreenFixture::tearDown() {
    for (platform::AlertView* alert : platform::AlertView::visibleAlerts())
        alert->tapButton(0);
    for (platform::NotificationBanner* banner : platform::NotificationBanner::all())
        banner->close();
    platform::ProgressHud::dismiss();
    delete m_window;
    m_window = nullptr;
    delete m_portal;
    m_portal = nullptr;
    Config::instance().reset();
}

void ListScreenFixture::showAsRoot(platform::Screen* root) {
    m_stack = new platform::NavigationController(root);
    m_window->setRootScreen(m_stack);
    m_window->makeKeyAndVisible();
}

QStringList ListScreenFixture::bannerTitles() const {
    QStringList titles;
    for (platform::NotificationBanner* banner : platform::NotificationBanner::all(m_window))
        titles << banner->title();
    return titles;
}

bool ListScreenFixture::settle(int delayMs) {
    m_portal->reply(QStringLiteral("/settle"), FakePortal::Reply::json(QJsonObject{}).withDelay(delayMs));
    auto done = std::make_shared<bool>(false);
    platform::HttpRequest request;
    request.path = QStringLiteral("/settle");
    platform::HttpClient(m_portal->baseUrl())
        .startJson(
            request, nullptr, [done](const platform::HttpResponse&, const QJsonValue&) { *done = true; },
            [done](const platform::HttpResponse&, const platform::HttpError&, const QJsonValue&) { *done = true; });
    return QTest::qWaitFor([done] { return *done; });
}

void ListScreenFixture::addSystemVersions() {
    QTest::addColumn<double>("systemVersion");
    QTest::newRow("iOS 6") << 6.1;
    QTest::newRow("iOS 7") << 7.0;
}

double ListScreenFixture::systemVersionOfRow() {
    QFETCH(double, systemVersion);
    platform::Device::setSystemVersion(systemVersion);
    return systemVersion;
}

QAbstractButton* ListScreenFixture::moreButton(platform::TableView* table) {
    QWidget* footer = table ? table->tableFooterView() : nullptr;
    return footer ? footer->findChild<QAbstractButton*>(QStringLiteral("loadMoreButton")) : nullptr;
}

void ListScreenFixture::logIn() {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(QStringLiteral("userid"), QStringLiteral("12"));
    defaults.setString(QStringLiteral("username"), QStringLiteral("张 三"));
    defaults.setString(QStringLiteral("token"), QStringLiteral("tok+en"));
}

QStringList ListScreenFixture::idRange(int from, int to) {
    QStringList ids;
    for (int id = from; id <= to; ++id)
        ids << QString::number(id);
    return ids;
}

QString ListScreenFixture::encoded(const QString& text) {
    return QString::fromLatin1(platform::base64::encode(QUrl::toPercentEncoding(text)));
}

QFont ListScreenFixture::systemFont(int pixelSize) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    return font;
}

QStringList ListScreenFixture::formOf(const FakePortal::Recorded& recorded) {
    QStringList fields;
    for (const auto& [name, value] : recorded.form)
        fields << name + QLatin1Char('=') + value;
    return fields;
}

void endLoads(const PagedListCore* list, const std::function<void()>& action, int loads) {
    QSignalSpy ended(list, &PagedListCore::loadEnded);
    action();
    QTRY_VERIFY(ended.count() >= loads && !list->isLoading());
}
