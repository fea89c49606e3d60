#pragma once

#include <QString>

#include "platform/screens/Screen.h"

namespace platform {
class WebView;
}

// An information page of the portal (1 customer hotline, 2 terms, 3 help, 4 about us) in a web view
// that runs no script and opens no local file.
class MoreShowInfoVC : public platform::Screen {
    Q_OBJECT
public:
    explicit MoreShowInfoVC(QWidget* parent = nullptr);
    ~MoreShowInfoVC() override;

    int typeId() const { return m_typeid; }
    void setTypeid(int typeId) { m_typeid = typeId; }

    // The HTML fragment of the last reply (empty before, and when the reply has none).
    QString webinfo() const { return m_webinfo; }
    platform::WebView* mywebview() const { return m_mywebview; }

    void viewDidLoad() override;

private:
    void showInfo(const QString& webinfo);

    int m_typeid = 0;
    QString m_webinfo;
    platform::WebView* m_mywebview = nullptr;
};
