#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "app/account/PasswordRecovery.h"
#include "platform/screens/Screen.h"

class QPropertyAnimation;

namespace accountviews {
class ImageButton;
}
namespace platform {
class TextField;
}

// Password recovery, presented by the login screen: a code is sent to the member's phone, then the new
// password is set with that code. Each step is a request of the recovery service; its handling touches
// the screen only while the screen stands.
class FindPWVC : public platform::Screen {
    Q_OBJECT
public:
    // Tags of the four fields.
    enum Tag { TagPhone = 160, TagCode = 161, TagPassword = 162, TagPasswordRe = 163 };

    explicit FindPWVC(QWidget* parent = nullptr);
    ~FindPWVC() override;

    // The service both steps call; shared with the steps under way so it outlives a closed screen.
    void setRecovery(std::shared_ptr<PasswordRecovery> recovery);
    std::shared_ptr<PasswordRecovery> recovery() const { return m_recovery; }
    // What screens created afterwards use (a null pointer restores the portal's service).
    static void setDefaultRecovery(std::shared_ptr<PasswordRecovery> recovery);

    // The recovery id the first step returned (empty before).
    QString vid() const { return m_vid; }

    void viewDidLoad() override;

    // First step (the get-code button): asks for a code for the phone number.
    void getCode();
    // Second step (the submit button, or Return in the last field): sets the new password.
    void postPW();
    // The close button: the HUD goes and the screen is dismissed.
    void buttonClose();
    // An alert with the message (none when empty) and the single button "确定".
    void alert(const QString& text);
    // Ends editing of the four fields.
    void resignFields();

    platform::TextField* phone() const { return m_phone; }
    platform::TextField* vcodeTF() const { return m_vcodeTF; }
    platform::TextField* passwdTF() const { return m_passwdTF; }
    platform::TextField* passwdReTF() const { return m_passwdReTF; }

Q_SIGNALS:
    // A step's result was handled on the main thread.
    void stepHandled();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    using Handler = void (FindPWVC::*)(const QVariantMap&);

    void initInterface();
    platform::TextField* addField(int y, int width, const QString& placeholder, int tag, const QString& objectName);
    // Starts `step` and runs `handler` with its result, as this screen, while it lives. A write's result
    // goes to `withoutScreen` once the screen is gone, so that its outcome still shows.
    void runStep(const std::function<void(PasswordRecovery::Done)>& step, Handler handler,
                 void (*withoutScreen)(const QVariantMap&) = nullptr);
    void handleCodeResult(const QVariantMap& result);
    void handleResetResult(const QVariantMap& result);
    // The HUD and alert of a password change's result; true when it succeeded.
    static bool showResetOutcome(const QVariantMap& result);
    bool textFieldShouldReturn(platform::TextField* field);
    void textFieldDidBeginEditing(platform::TextField* field);
    void textFieldDidEndEditing(platform::TextField* field);
    void moveViewTo(int y);

    std::shared_ptr<PasswordRecovery> m_recovery;
    QString m_vid;
    platform::TextField* m_phone = nullptr;
    platform::TextField* m_vcodeTF = nullptr;
    platform::TextField* m_passwdTF = nullptr;
    platform::TextField* m_passwdReTF = nullptr;
    accountviews::ImageButton* m_getCodeBtn = nullptr;
    accountviews::ImageButton* m_submitok = nullptr;
    accountviews::ImageButton* m_closeButton = nullptr;
    QPropertyAnimation* m_lift = nullptr;
    int m_liftTarget = 0;
};
