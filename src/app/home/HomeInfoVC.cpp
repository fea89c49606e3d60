/*
 * Shows one web channel. viewDidLoad builds a web view filling the screen, with a hidden failure
 * label over it, and loads the address addressFor gives for m_typeid. When a load starts, the
 * label hides and the HUD shows; when it finishes, the HUD goes; when it fails, the error is
 * logged and the label and an error HUD show. Only channel 3 installs a link handler, which opens
 * category pages as the app's own list. resizeEvent keeps both views the size of the screen, and
 * leaving the screen stops a load still in progress.
 */
#include "app/home/HomeInfoVC.h"

#include <QLabel>
#include <QRegularExpression>
#include <QUrlQuery>
#include <tuple>

#include "app/home/CategoryListVC.h"
#include "common/FailureDisplay.h"
#include "common/Navigation.h"
#include "core/Request.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/WebView.h"
#include "platform/services/Log.h"

HomeInfoVC::HomeInfoVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("HomeInfoVC"));
}

QUrl HomeInfoVC::addressFor(int typeId) {
    switch (typeId) {
    case 1:
        return portal::endpoint::sitePage(QStringLiteral("/house/"));
    case 2:
        return portal::endpoint::sitePage(QStringLiteral("/message/"));
    case 3:
        return portal::endpoint::classifiedsPage(QStringLiteral("/wap/"));
    default:
        return portal::endpoint::sitePage(QStringLiteral("/"));
    }
}

void HomeInfoVC::viewDidLoad() {
    auto* web = new platform::WebView(this);
    web->setObjectName(QStringLiteral("mywebview"));
    web->setGeometry(rect());
    web->setFollowsLinks(true);
    // The handler gets openCategory's answer: true after it pushed a category list, false for any
    // other link.
    if (m_typeid == 3)
        web->setLinkHandler([this](const QUrl& target, const QString& text) { return openCategory(target, text); });
    web->setAttribute(Qt::WA_OpaquePaintEvent);
    m_webView = web;
    // Created after the web view, so it lies above the page once shown; raise on failure makes
    // sure of it.
    auto* failed = new QLabel(failures::kNoData, this);
    failed->setObjectName(QStringLiteral("failureLabel"));
    failed->setTextFormat(Qt::PlainText);
    failed->setAlignment(Qt::AlignCenter);
    failed->setWordWrap(true);
    failed->setGeometry(rect());
    failed->hide();
    m_failureLabel = failed;
    connect(web, &platform::WebView::didStartLoad, this, [this] {
        m_failureLabel->hide();
        platform::ProgressHud::showFor(this);
    });
    connect(web, &platform::WebView::didFinishLoad, this, [] { platform::ProgressHud::dismiss(); });
    // A page that cannot be loaded says so, instead of leaving a blank page.
    connect(web, &platform::WebView::didFailLoad, this, [this](const QString& error) {
        platform::log::line(QStringLiteral("web channel: %1").arg(error));
        m_failureLabel->show();
        m_failureLabel->raise();
        platform::ProgressHud::showError(failures::kNoData);
    });
    web->show();

    platform::ProgressHud::showFor(this);
    web->loadRequest(addressFor(m_typeid));
}

QString HomeInfoVC::categoryOf(const QUrl& link) {
    const auto origin = [](const QUrl& url) {
        const QString scheme = url.scheme().toLower();
        return std::tuple(scheme, url.host().toLower(), url.port(scheme == QLatin1String("https") ? 443 : 80));
    };
    // Only the exact list page on the classifieds server's origin counts, whatever other query it
    // carries.
    if (origin(link) != origin(portal::endpoint::classifiedsPage(QStringLiteral("/"))) ||
        link.path() != QLatin1String("/wap/list.php"))
        return {};
    // One to nine digits: no sign, no blanks, and the value always fits in a 32-bit int.
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,9}$"));
    const QString catid = QUrlQuery(link).queryItemValue(QStringLiteral("catid"));
    // "catid=12" gives "12"; "catid=12a", an empty catid or a missing one gives empty text.
    return number.match(catid).hasMatch() ? catid : QString();
}

bool HomeInfoVC::openCategory(const QUrl& link, const QString& text) {
    const QString catid = categoryOf(link);
    if (catid.isEmpty())
        return false;
    auto* list = new CategoryListVC;
    list->setCatid(catid);
    // A link without text takes this screen's title instead.
    list->setTitle(text.isEmpty() ? title() : text);
    navigation::push(this, list, navigation::BackItem::None);
    return true;
}

void HomeInfoVC::viewDidDisappear(bool animated) {
    Screen::viewDidDisappear(animated);
    // Left while a page was still coming: the load is dropped (its HUD went with the screen).
    if (m_webView && m_webView->isLoading())
        m_webView->stopLoading();
}

void HomeInfoVC::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    // Both are guarded pointers, so a resize before viewDidLoad, or after either view is gone,
    // does nothing to them.
    if (m_webView)
        m_webView->setGeometry(rect());
    if (m_failureLabel)
        m_failureLabel->setGeometry(rect());
}
