#pragma once

#include <QJsonValue>
#include <QString>

#include "platform/screens/Screen.h"

class QPropertyAnimation;

namespace accountviews {
class ImageButton;
}
namespace platform {
class TextField;
}

// The registration screen inside the login container, over the login screen: user name, password
// twice, e-mail and the terms check box. A registration that succeeds stores the new login as the
// login does, and the container closes.
class RegistInterface : public platform::Screen {
    Q_OBJECT
public:
    // Tags of the fields and buttons.
    enum Tag { TagNickname = 0, TagPassword = 1, TagPasswordRe = 2, TagEmail = 3 };
    enum ButtonTag { TagRegister = 0, TagLogin = 2, TagViewTerms = 4 };

    explicit RegistInterface(QWidget* parent = nullptr);
    ~RegistInterface() override;

    // The terms are accepted (on when the screen is created).
    bool agreenService() const { return m_agreenService; }
    // Toggles the terms check box.
    void agreenservice();

    // What a tap on the button with this tag does (register, back to login, terms page).
    void buttonPressed(int tag);
    // A registration succeeded: editing ends and registered() is emitted.
    void doRegOK();
    // The close button: the HUD goes and closeRequested() is emitted.
    void buttonClose();
    // Ends editing of every field.
    void resignFields();
    // An alert with the message and the single button "确定".
    void alert(const QString& text);

    platform::TextField* nickname() const { return m_nickname; }
    platform::TextField* password() const { return m_password; }
    platform::TextField* passwordre() const { return m_passwordre; }
    platform::TextField* email() const { return m_email; }

Q_SIGNALS:
    // The new member's session has started.
    void registered();
    void closeRequested();
    // The login button: the login screen is wanted back on top.
    void loginRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void initInterface();
    platform::TextField* addField(int y, int width, const QString& placeholder, int tag, const QString& objectName);
    void sendRegister();
    // The e-mail field without the blanks around it.
    QString emailText() const;
    void handleRegisterReply(const QJsonValue& reply);
    bool textFieldShouldReturn(platform::TextField* field);
    void textFieldDidBeginEditing(platform::TextField* field);
    void textFieldDidEndEditing(platform::TextField* field);
    void moveViewTo(int y);

    bool m_agreenService = true;
    platform::TextField* m_nickname = nullptr;
    platform::TextField* m_password = nullptr;
    platform::TextField* m_passwordre = nullptr;
    platform::TextField* m_email = nullptr;
    accountviews::ImageButton* m_agreeButton = nullptr;
    accountviews::ImageButton* m_viewreginfoButton = nullptr;
    accountviews::ImageButton* m_registBtn = nullptr;
    accountviews::ImageButton* m_loginButton = nullptr;
    accountviews::ImageButton* m_closeButton = nullptr;
    QPropertyAnimation* m_lift = nullptr;
    int m_liftTarget = 0;
};
