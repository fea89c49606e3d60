#pragma once

#include <QString>

#include "platform/screens/Screen.h"

class QLabel;
class QPushButton;

namespace platform {
class WebView;
}

// The terms page, presented by the registration screen: the portal's terms ("showinfo" of type 2) in a
// web view that runs no script and opens no local file, under a bar with the title and a close button.
class RegXYVC : public platform::Screen {
    Q_OBJECT
public:
    // The page's own wrapping: a style for pictures and text around the portal's HTML fragment.
    static QString pageHtml(const QString& webinfo);

    explicit RegXYVC(QWidget* parent = nullptr);
    ~RegXYVC() override;

    // The info page's type; the terms page always asks for type 2 whatever is set here.
    int typeId() const { return m_typeid; }
    void setTypeid(int typeId) { m_typeid = typeId; }

    // The HTML fragment of the last reply (empty before, and when the reply has none).
    QString webinfo() const { return m_webinfo; }
    platform::WebView* mywebview() const { return m_mywebview; }

    void viewDidLoad() override;

    // The close control: the HUD goes and the page is dismissed.
    void closevc();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadTerms();
    void showTerms(const QString& webinfo);

    int m_typeid = 2;
    QString m_webinfo;
    QWidget* m_bar = nullptr;
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_closeButton = nullptr;
    platform::WebView* m_mywebview = nullptr;
};
