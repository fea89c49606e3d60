#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace platform {

// A web view for HTML fragments and pages of the portal's mobile site. It runs no script and opens
// no local file: only http and https addresses are fetched, pictures included; anything else is left
// out. Links are followed inside the view when asked to, else reported.
class WebView : public QWidget {
    Q_OBJECT
public:
    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    // Shows an HTML string; relative links and pictures resolve against `baseUrl` when it is http(s).
    void loadHtmlString(const QString& html, const QUrl& baseUrl = {});
    // Fetches and shows a page (http and https only; anything else fails at once).
    void loadRequest(const QUrl& url);

    QUrl url() const { return m_url; }
    QString html() const { return m_html; }
    // The text a person reads (tags and styles gone).
    QString plainText() const;
    bool isLoading() const { return m_loading; }

    // Follow links inside the view (web channels); otherwise linkActivated only.
    void setFollowsLinks(bool follow) { m_followLinks = follow; }

    QTextBrowser* browser() const { return m_browser; }

Q_SIGNALS:
    void didStartLoad();
    void didFinishLoad();
    void didFailLoad(const QString& error);
    void linkActivated(const QUrl& url);

private:
    QTextBrowser* m_browser = nullptr;
    QUrl m_url;
    QString m_html;
    bool m_loading = false;
    bool m_followLinks = false;
};

} // namespace platform
