#pragma once

#include "platform/screens/Screen.h"

namespace platform {
class WebView;
}

// The deal's HTML description in a web view, wrapped in a fixed style block.
class TgInfoVC : public platform::Screen {
    Q_OBJECT
public:
    explicit TgInfoVC(QWidget* parent = nullptr);

    // The HTML description to show.
    void setInfo(const QString& info) { m_info = info; }
    QString info() const { return m_info; }

    platform::WebView* webview() const { return m_webview; }

    void viewDidLoad() override;

    // The page shown for a description: the style block and the text, or "暂无介绍内容" for none.
    static QString pageFor(const QString& info);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_info;
    platform::WebView* m_webview = nullptr;
};
