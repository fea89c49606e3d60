#pragma once

#include <functional>

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;
class QTextBrowser;

namespace platform {

// A web view for HTML fragments and pages of the portal's mobile site. It runs no script and opens
// no local file: only http and https addresses are fetched, pictures included; anything else is left
// out. A page fetch has the app's transfer timeout, an 8 MiB cap and redirects only on its own server.
// Links are followed inside the view when asked to, else reported.
class WebView : public QWidget {
    Q_OBJECT
public:
    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    // Shows an HTML string at once (script blocks removed); didStartLoad and didFinishLoad follow on the
    // next turn of the event loop. Relative links and pictures resolve against `baseUrl` when it is
    // http(s); with any other base they are left out.
    void loadHtmlString(const QString& html, const QUrl& baseUrl = {});
    // Fetches and shows a page (http and https only; anything else fails on the next turn of the event
    // loop). The body is decoded by the charset of its Content-Type, else of its meta tag, else as UTF-8.
    void loadRequest(const QUrl& url);
    // Drops the page being fetched (no signal follows for it).
    void stopLoading();

    QUrl url() const { return m_url; }
    // The HTML shown (script blocks removed).
    QString html() const { return m_html; }
    // The text a person reads (tags and styles gone).
    QString plainText() const;
    bool isLoading() const { return m_loading; }

    // The size of text a page does not size itself, and what its headings are sized from (h3 a fifth
    // larger), as a browser's default text size.
    void setTextPixelSize(int pixels);

    // Follow http(s) links inside the view (web channels); linkActivated is emitted either way.
    void setFollowsLinks(bool follow) { m_followLinks = follow; }
    bool followsLinks() const { return m_followLinks; }

    // Asked first about every activated link with its absolute address and the words it is written on;
    // true means the owner took it (nothing is loaded, linkActivated is not emitted).
    using LinkHandler = std::function<bool(const QUrl& target, const QString& text)>;
    void setLinkHandler(LinkHandler handler) { m_linkHandler = std::move(handler); }

    // The HTML string with every <script> block (and an unclosed one up to the end) removed.
    static QString withoutScripts(const QString& html);

    QTextBrowser* browser() const { return m_browser; }

Q_SIGNALS:
    void didStartLoad();
    void didFinishLoad();
    void didFailLoad(const QString& error);
    void linkActivated(const QUrl& url);

private:
    void showPage(const QString& html, const QUrl& baseUrl);
    void requestFinished(QNetworkReply* reply, quint64 generation);
    void linkClicked(const QUrl& link);
    // The text of the first link in the page written with this address.
    QString anchorText(const QUrl& link) const;

    QTextBrowser* m_browser = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QUrl m_url;
    QString m_html;
    bool m_loading = false;
    bool m_followLinks = false;
    LinkHandler m_linkHandler;
    // Each load gets a number; answers for an earlier one are dropped.
    quint64 m_generation = 0;
};

} // namespace platform
