#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

// The member's session on this device, and its one writer: starting it from a login or a registration
// reply, the remembered login, the end at a logout or when the server no longer takes the login, and the
// remembered password after a password change. What it stores is read back through BaseAccount.
class Session : public QObject {
    Q_OBJECT
public:
    // Posted on the default notification centre when the login ends: a logout, or a login the server
    // no longer takes. What shows the member's own data empties.
    static inline const QString kLoginEndedNotification = QStringLiteral("loginEnded");
    // The keyring entry that holds the remembered password; the settings file never holds it.
    static constexpr const char* kSecretKey = "save_pass";

    static Session& shared();

    // A login reply's activities (status already checked): stores the login and the group-buy binding id,
    // and the remembered login (with `password` when `remember`, else none), then emits started(). False,
    // with nothing stored, when the reply holds no login to keep: no user id, no token, or a user name that
    // is not Base64 of UTF-8 text.
    bool startFromLogin(const QJsonValue& activities, const QString& password, bool remember);
    // A registration reply's activities: the same login keys (its group id under another name); the binding
    // and the remembered login are left as they are. The server took the account, so a name it echoes
    // missing, empty or unreadable is no reason to refuse: `registeredName`, the name sent, is stored instead.
    bool startFromRegistration(const QJsonValue& activities, const QString& registeredName);

    // The remembered user name when the last login was remembered. Wipes a password an older version left
    // in the settings file.
    std::optional<QString> rememberedName();
    // The remembered password from the keyring; nothing when absent or when there is no keyring.
    void readRememberedPassword(std::function<void(std::optional<QString>)> done);

    // The server took the member's new password: a remembered login of that member keeps the new one, so
    // the next login screen does not offer the old.
    void passwordChanged(const QString& name, const QString& newPassword);

    // The member logs out: the login and the group-buy binding go, the logout time is stored; the
    // remembered login, the first-run flag and the forum refresh flag stay. Emits loggedOut() and posts
    // kLoginEndedNotification.
    void logout();
    // The server no longer takes the stored login: posts kLoginEndedNotification; the stored login stays.
    void loginEnded();

Q_SIGNALS:
    // A session started; `uid` is the reply's value as received, `name` null when the reply named none.
    void started(const QVariant& uid, const QString& name);
    void loggedOut();

private:
    Session() = default;
};
