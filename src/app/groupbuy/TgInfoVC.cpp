/*
 * Shows a deal's HTML description full-screen. viewDidLoad shows the progress HUD, puts a web view
 * over the whole screen and loads the page that pageFor builds around m_info. The HUD is dismissed
 * when that load either finishes or fails. resizeEvent keeps the web view matching the screen
 * afterwards.
 */
#include "app/groupbuy/TgInfoVC.h"

#include <QResizeEvent>

#include "platform/screens/ProgressHud.h"
#include "platform/screens/WebView.h"

TgInfoVC::TgInfoVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("TgInfoVC"));
}

QString TgInfoVC::pageFor(const QString& info) {
    static const QString style =
        QStringLiteral("<style type=\"text/css\">img{width:300px;}body{background-color:#ffffff;font-size:22px;"
                       "font-weight:normal;color:#404040;}</style>");
    // viewDidLoad has already replaced an empty m_info, so this check serves callers who use
    // pageFor directly.
    const QString body = info.isEmpty() ? QStringLiteral("暂无介绍内容") : info;
    return QStringLiteral("<html><body>") + style + body + QStringLiteral("<br></body></html>");
}

void TgInfoVC::viewDidLoad() {
    platform::ProgressHud::showFor(this);
    if (m_info.isEmpty())
        m_info = QStringLiteral("暂无介绍内容");

    m_webview = new platform::WebView(this);
    m_webview->setObjectName(QStringLiteral("webview"));
    m_webview->setGeometry(rect());
    m_webview->show();
    // The HUD goes however the load ends.
    connect(m_webview, &platform::WebView::didFinishLoad, this, [] { platform::ProgressHud::dismiss(); });
    connect(m_webview, &platform::WebView::didFailLoad, this, [] { platform::ProgressHud::dismiss(); });
    // No base address: the page resolves nothing against the app's own files.
    m_webview->loadHtmlString(pageFor(m_info), QUrl());
}

void TgInfoVC::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    // A resize can arrive before viewDidLoad has made the web view.
    if (m_webview)
        m_webview->setGeometry(rect());
}
