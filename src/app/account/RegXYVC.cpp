/*
 * Shows the portal's terms page in a web view under a bar holding the title and a close button.
 * viewDidLoad builds the bar, the button and the web view, lays them out, then loadTerms asks the
 * portal for info page type 2 under a progress HUD. The string at "activities.data" in the reply
 * goes through showTerms into pageHtml, and the web view loads the result. The HUD is dismissed
 * when the reply is shown, when the request fails, when the web view finishes or fails, and on
 * close.
 */
#include "app/account/RegXYVC.h"

#include <QLabel>

#include "app/account/AccountViews.h"
#include "common/FailureDisplay.h"
#include "core/InfoPage.h"
#include "core/Request.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/WebView.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"

namespace json = platform::json;
using platform::ProgressHud;

namespace {
constexpr int kBarHeight = 44;
constexpr int kTermsType = 2;
constexpr int kTermsFontPixels = 22;
} // namespace

// Static, so the wrapping needs no screen. It uses the same 22-pixel size that viewDidLoad gives
// the web view's text, so the wrapper's style and the view agree.
QString RegXYVC::pageHtml(const QString& webinfo) {
    return infopage::html(webinfo, kTermsFontPixels);
}

RegXYVC::RegXYVC(QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("RegXYVC"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

RegXYVC::~RegXYVC() = default;

void RegXYVC::viewDidLoad() {
    m_bar = accountviews::makeTitleBar(this, title(), &m_titleLabel);
    // Keeps the bar's label in step with any title set after the bar was built.
    connect(this, &Screen::titleChanged, m_titleLabel, &QLabel::setText);

    auto* close = new accountviews::ImageButton(QString(), m_bar);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setImage(QStringLiteral("icon_close.png"));
    // x 272 fits a 320-wide screen; resizeEvent then moves the button to width − 48 and keeps its
    // y.
    close->setGeometry(272, 3, 39, 38);
    connect(close, &QPushButton::clicked, this, [this] { closevc(); });
    m_closeButton = close;

    m_mywebview = new platform::WebView(this);
    m_mywebview->setObjectName(QStringLiteral("mywebview"));
    // The page's headings are sized from its text.
    m_mywebview->setTextPixelSize(kTermsFontPixels);
    // Both outcomes end the HUD that loadTerms started, so a page that renders slowly or fails
    // does not leave it spinning.
    connect(m_mywebview, &platform::WebView::didFinishLoad, this, [] { ProgressHud::dismiss(); });
    connect(m_mywebview, &platform::WebView::didFailLoad, this, [] { ProgressHud::dismiss(); });
    // Called directly with no event, so the new children get their geometry now. resizeEvent never
    // reads its argument.
    resizeEvent(nullptr);

    loadTerms();
}

void RegXYVC::resizeEvent(QResizeEvent*) {
    // The null checks matter because a resize can arrive before viewDidLoad has made the children.
    if (m_bar)
        m_bar->setGeometry(0, 0, width(), kBarHeight);
    if (m_closeButton)
        m_closeButton->move(width() - 48, m_closeButton->y());
    if (m_titleLabel)
        m_titleLabel->setGeometry(60, 0, std::max(0, width() - 120), kBarHeight);
    if (m_mywebview)
        m_mywebview->setGeometry(0, kBarHeight, width(), std::max(0, height() - kBarHeight));
}

void RegXYVC::loadTerms() {
    // Cleared first, so webinfo() stays empty while loading and after a failed request.
    m_webinfo.clear();
    // Whatever the presenter set, the terms are type 2.
    m_typeid = kTermsType;

    portal::sendWithHud(
        infopage::request(m_typeid), this,
        [this](const QJsonValue& reply) {
            platform::log::line(QStringLiteral("section JSON:") + platform::log::describe(reply));
            const QJsonValue terms = json::path(reply, QLatin1StringView("activities.data"));
            // A missing or non-string value becomes an empty fragment.
            showTerms(terms.isString() ? terms.toString() : QString());
        },
        [](const portal::Failure& failure) {
            platform::log::line(QStringLiteral("section error:") + failure.error.message);
            ProgressHud::dismiss();
        });
}

// Only text is a page fragment; anything else arrives here empty and shows an empty page.
void RegXYVC::showTerms(const QString& webinfo) {
    m_webinfo = webinfo;
    // No base address: the fragment may fetch web pictures but never reaches a local file.
    m_mywebview->loadHtmlString(pageHtml(m_webinfo), QUrl());
    ProgressHud::dismiss();
}

void RegXYVC::closevc() {
    // The HUD goes before the dismissal, so a load still running does not leave it over the screen
    // underneath.
    ProgressHud::dismiss();
    dismissModal(true);
}
