#pragma once

#include "platform/screens/Screen.h"

class QPropertyAnimation;
class QPushButton;

namespace platform {
class TextField;
}

// The password change: the member's name (read only), the current password and the new one twice.
class MoreEditUserVC : public platform::Screen {
    Q_OBJECT
public:
    enum Tag { TagUsername = 0, TagOldPassword = 1, TagPassword = 2, TagPasswordRe = 3, TagSubmit = 4 };
    // Height the keyboard takes from the bottom of the screen.
    static constexpr int kKeyboardHeight = 216;
    static constexpr int kLiftMs = 300;

    explicit MoreEditUserVC(QWidget* parent = nullptr);
    ~MoreEditUserVC() override;

    void viewDidLoad() override;

    platform::TextField* username() const { return m_username; }
    platform::TextField* oldpassword() const { return m_oldpassword; }
    platform::TextField* password() const { return m_password; }
    platform::TextField* passwordre() const { return m_passwordre; }
    QPushButton* submit() const { return m_submit; }

    // The checks in order, then the change request.
    void buttonPressed();

    // Where the view is moving to while a field is above the keyboard (0 when it is not lifted).
    int liftTarget() const { return m_liftTarget; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    platform::TextField* addField(int y, const QString& placeholder, int tag, const QString& objectName);
    bool textFieldShouldReturn(platform::TextField* field);
    void textFieldDidBeginEditing(platform::TextField* field);
    void textFieldDidEndEditing(platform::TextField* field);
    void moveViewTo(int y);
    void sendChange();

    platform::TextField* m_username = nullptr;
    platform::TextField* m_oldpassword = nullptr;
    platform::TextField* m_password = nullptr;
    platform::TextField* m_passwordre = nullptr;
    QPushButton* m_submit = nullptr;
    QPropertyAnimation* m_lift = nullptr;
    int m_liftTarget = 0;
};
