/*
 * Shows one portal information page. viewDidLoad builds a web view that fills the screen, stops
 * with an alert for a type id below 1, and otherwise sends the info page request with a progress
 * display. The reply's data string, or an empty string when that member is not text, goes to
 * showInfo, which renders it through infopage::html and dismisses the progress display. A failed
 * request only logs and dismisses.
 */
#include "app/more/MoreShowInfoVC.h"

#include <QVBoxLayout>

#include "common/FailureDisplay.h"
#include "core/InfoPage.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/WebView.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"

using platform::ProgressHud;

namespace {
constexpr int kInfoFontPixels = 16;
} // namespace

MoreShowInfoVC::MoreShowInfoVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("MoreShowInfoVC"));
}

MoreShowInfoVC::~MoreShowInfoVC() = default;

void MoreShowInfoVC::viewDidLoad() {
    m_mywebview = new platform::WebView(this);
    m_mywebview->setObjectName(QStringLiteral("mywebview"));
    // The page's headings are sized from its text.
    m_mywebview->setTextPixelSize(kInfoFontPixels);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mywebview);
    // A finished page load also dismisses the progress display.
    connect(m_mywebview, &platform::WebView::didFinishLoad, this, [] { ProgressHud::dismiss(); });

    // Cleared before the checks, so webinfo() stays empty while a request is out or when the type
    // id is refused.
    m_webinfo.clear();
    // setTypeid must run before the load; the default 0 ends here and sends no request.
    if (m_typeid < 1) {
        platform::AlertView::alert(QStringLiteral("参数错误"));
        return;
    }
    const portal::Request request = infopage::request(m_typeid);
    portal::sendWithHud(
        request, this,
        [this, form = request.form](const QJsonValue& reply) {
            platform::log::line(QStringLiteral("section JSON:") + platform::log::describe(form));
            const QJsonValue info = platform::json::member(reply, QLatin1StringView("data"));
            showInfo(info.isString() ? info.toString() : QString());
        },
        [](const portal::Failure& failure) {
            platform::log::line(QStringLiteral("section error:") + failure.error.message);
            ProgressHud::dismiss();
        });
}

// Only text is a page fragment; anything else shows an empty page.
void MoreShowInfoVC::showInfo(const QString& webinfo) {
    m_webinfo = webinfo;
    // No base address: the fragment may fetch web pictures but never reaches a local file.
    m_mywebview->loadHtmlString(infopage::html(m_webinfo, kInfoFontPixels), QUrl());
    ProgressHud::dismiss();
}
