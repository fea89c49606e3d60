#include "app/home/HomeInfoVC.h"

#include "common/Request.h"
#include "platform/services/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/WebView.h"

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
    web->setAttribute(Qt::WA_OpaquePaintEvent);
    m_webView = web;
    connect(web, &platform::WebView::didStartLoad, this, [] { platform::ProgressHud::show(); });
    connect(web, &platform::WebView::didFinishLoad, this, [] { platform::ProgressHud::dismiss(); });
    // A page that cannot be loaded takes the HUD away too, so it does not spin on for nothing.
    connect(web, &platform::WebView::didFailLoad, this, [](const QString& error) {
        platform::log::line(QStringLiteral("web channel: %1").arg(error));
        platform::ProgressHud::dismiss();
    });
    web->show();

    platform::ProgressHud::show();
    web->loadRequest(addressFor(m_typeid));
}

void HomeInfoVC::viewDidDisappear(bool animated) {
    Screen::viewDidDisappear(animated);
    // Left while a page was still coming: the load is dropped, and with it the HUD.
    if (m_webView && m_webView->isLoading()) {
        m_webView->stopLoading();
        platform::ProgressHud::dismiss();
    }
}

void HomeInfoVC::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    if (m_webView)
        m_webView->setGeometry(rect());
}
