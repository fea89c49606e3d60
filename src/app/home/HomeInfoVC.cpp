#include "app/home/HomeInfoVC.h"

#include <QLabel>

#include "common/FailureDisplay.h"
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
    web->setAttribute(Qt::WA_OpaquePaintEvent);
    m_webView = web;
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

void HomeInfoVC::viewDidDisappear(bool animated) {
    Screen::viewDidDisappear(animated);
    // Left while a page was still coming: the load is dropped (its HUD went with the screen).
    if (m_webView && m_webView->isLoading())
        m_webView->stopLoading();
}

void HomeInfoVC::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    if (m_webView)
        m_webView->setGeometry(rect());
    if (m_failureLabel)
        m_failureLabel->setGeometry(rect());
}
