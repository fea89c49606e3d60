#pragma once

#include <QJsonValue>
#include <QPointer>

#include "platform/screens/Screen.h"

class QPushButton;

namespace platform {
class TextField;
}
namespace tg {
class ContentLift;
}

// The binding of a group-buy account (its user name and password on the group-buy server) to the
// logged-in forum account. The bound account is kept in the stored settings; a binding pops the screen.
class MoreBindTgVC : public platform::Screen {
    Q_OBJECT
public:
    static inline const QString kNotLoggedIn = QStringLiteral("请登录后再绑定");
    static inline const QString kNoUserName = QStringLiteral("团购用户名不能为空");
    static inline const QString kNoPassword = QStringLiteral("团购密码不能为空");
    static inline const QString kNetworkFailure = QStringLiteral("登录失败,请检查网络后重试");
    // Shown when the server gives no text of its own.
    static inline const QString kBound = QStringLiteral("绑定成功");
    static inline const QString kRefused = QStringLiteral("绑定失败");

    explicit MoreBindTgVC(QWidget* parent = nullptr);
    ~MoreBindTgVC() override;

    void viewDidLoad() override;

    platform::TextField* username() const { return m_username; }
    platform::TextField* password() const { return m_password; }
    QPushButton* loginButton() const { return m_loginButton; }
    // A binding request is under way.
    bool isBinding() const { return m_binding; }

    // "登录并绑定": checks the login and the fields, then sends the binding.
    void buttonPressed();
    // Return key of either field: the user name field moves on (false), the password field submits (true).
    bool textFieldShouldReturn(platform::TextField* field);
    // Lifts the view above the keyboard when the field needs it.
    void textFieldDidBeginEditing(platform::TextField* field);
    // Ends editing of both fields.
    void resignTextField();

    // The view's lift for a field at `fieldY` on a view `viewHeight` high.
    static int keyboardLift(int fieldY, int viewHeight);
    int currentLift() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Stores what the binding gives also when the screen went before the reply.
    static void handleReply(const QPointer<MoreBindTgVC>& self, const QJsonValue& reply);

    QWidget* m_content = nullptr;
    platform::TextField* m_username = nullptr;
    platform::TextField* m_password = nullptr;
    QPushButton* m_loginButton = nullptr;
    tg::ContentLift* m_lift = nullptr;
    bool m_binding = false;
};
