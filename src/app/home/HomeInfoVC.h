#pragma once

#include <QPointer>
#include <QUrl>

#include "platform/screens/Screen.h"
#include "platform/screens/WebView.h"

class QLabel;

// A web channel: one page of the mobile web site or of the classifieds server, in a web view that
// follows the links inside it. The progress HUD shows while a page loads; a page that cannot load says so.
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

    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    platform::WebView* mywebview() const { return m_webView; }
    // The word over the page when it could not be loaded; hidden while a page loads or shows.
    QLabel* failureLabel() const { return m_failureLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_typeid = 0;
    QPointer<platform::WebView> m_webView;
    QPointer<QLabel> m_failureLabel;
};
