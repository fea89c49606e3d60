#pragma once

#include <QPointer>
#include <QUrl>

#include "platform/screens/Screen.h"
#include "platform/screens/WebView.h"

class QLabel;

// A web channel: one page of the mobile web site or of the classifieds server, in a web view that
// follows the links inside it; in the classifieds channel a category page opens as the app's own list
// of that category. The progress HUD shows while a page loads; a page that cannot load says so.
class HomeInfoVC : public platform::Screen {
    Q_OBJECT
public:
    explicit HomeInfoVC(QWidget* parent = nullptr);

    // Input, set before the push: 1 "/house/", 2 "/message/" on the web site, 3 the classifieds
    // server's "/wap/", anything else the web site's root.
    void setTypeid(int typeId) { m_typeid = typeId; }
    int typeId() const { return m_typeid; }

    // The page a channel opens with.
    static QUrl addressFor(int typeId);
    // The category id of a category page on the classifieds server ("/wap/list.php?catid=N"), which
    // the classifieds channel shows as the app's own list; empty for any other address.
    static QString categoryOf(const QUrl& link);

    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    platform::WebView* mywebview() const { return m_webView; }
    // The word over the page when it could not be loaded; hidden while a page loads or shows.
    QLabel* failureLabel() const { return m_failureLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool openCategory(const QUrl& link, const QString& text);

    int m_typeid = 0;
    QPointer<platform::WebView> m_webView;
    QPointer<QLabel> m_failureLabel;
};
