#pragma once

#include <QPointer>
#include <QStringList>

#include "platform/screens/Screen.h"

class QPropertyAnimation;

namespace accountviews {
class ImageButton;
}

namespace platform {
class PickerView;
class TextField;
} // namespace platform

// The login screen inside the login container: user name, password and an optional security question,
// a remember-login switch, and the "login" request that writes the stored login.
class LoginInterface : public platform::Screen {
    Q_OBJECT
public:
    // Tags of the tappable controls, as buttonPressed() reads them.
    enum Tag { TagLogin = 0, TagRegist = 2, TagForget = 5, TagQuestion = 13 };
    // Tags of the text fields.
    enum FieldTag { TagUsername = 0, TagPassword = 1, TagAnswer = 9 };

    // Height of the on-screen keyboard the fields are kept above, and how far below a field's top the
    // keyboard may start.
    static constexpr int kKeyboardHeight = 216;
    static constexpr int kFieldClearance = 32;
    static constexpr int kLiftDurationMs = 300;
    // The screen's own bar; the form sits under it.
    static constexpr int kBarHeight = 44;

    explicit LoginInterface(QWidget* parent = nullptr);
    ~LoginInterface() override;

    // The picker's eight rows; a row's index is the question id sent.
    static const QStringList& questionList();

    // Switches remember on, builds the screen and refills the fields from the remembered login.
    void viewDidLoad() override;

    // What a tapped control does, by its tag.
    void buttonPressed(int tag);
    // Toggles the remember-login switch.
    void remuserpass();
    // The picker toolbar's Done.
    void dismissDatePicker();
    // The picker's selection.
    void pickerViewDidSelectRow(int row);
    // Return in a field: the name moves on to the password, the password logs in.
    bool textFieldShouldReturn(platform::TextField* field);
    // Keeps the field above the keyboard: lifts the screen so the field's top on screen plus 32 meets
    // the keyboard's top.
    void textFieldDidBeginEditing(platform::TextField* field);
    // Editing ended: the screen goes back down.
    void textFieldDidEndEditing(platform::TextField* field);
    // Ends editing of the three fields.
    void resignTextField();
    // A login went through: editing ends and loginSucceeded() is emitted.
    void doLogin();
    // The close button: the HUD goes and closeRequested() is emitted.
    void buttonClose();
    // An alert with no title, the text and the one button "确定".
    void alert(const QString& text);

    bool rememberUsernamePassword() const { return m_remember; }
    int questionId() const { return m_questionId; }
    bool isPickerShown() const;

    platform::TextField* usernameField() const { return m_username; }
    platform::TextField* passwordField() const { return m_password; }
    platform::TextField* answerField() const { return m_question; }
    platform::PickerView* picker() const { return m_picker; }

Q_SIGNALS:
    void loginSucceeded();
    void closeRequested();
    // The register button: the registration screen is wanted.
    void registrationRequested();

protected:
    // A tap on the background ends all editing and hides the picker.
    void mousePressEvent(QMouseEvent* event) override;
    // The user-name field takes the focus when the screen first shows in a window.
    void showEvent(QShowEvent* event) override;

private:
    void initInterface();
    void refillRememberedLogin();
    void sendLogin();
    void showPicker(bool shown);

    bool m_remember = true;
    int m_questionId = 0;
    bool m_shownOnce = false;

    QWidget* m_bar = nullptr;
    QWidget* m_content = nullptr;
    platform::TextField* m_username = nullptr;
    platform::TextField* m_password = nullptr;
    platform::TextField* m_question = nullptr;
    accountviews::ImageButton* m_questionButton = nullptr;
    accountviews::ImageButton* m_rempassButton = nullptr;
    accountviews::ImageButton* m_forgetPassword = nullptr;
    accountviews::ImageButton* m_loginButton = nullptr;
    accountviews::ImageButton* m_registButton = nullptr;
    accountviews::ImageButton* m_closeButton = nullptr;
    QWidget* m_questionView = nullptr;
    QWidget* m_selectDateToolBar = nullptr;
    platform::PickerView* m_picker = nullptr;
    QPointer<QPropertyAnimation> m_lift;

    // Moves the screen to `top` in the keyboard's animation.
    void moveForKeyboard(int top);
};
