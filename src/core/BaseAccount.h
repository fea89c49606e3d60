#pragma once

#include <QPointer>
#include <QString>

class QObject;

// A snapshot of the stored login, taken anew by every getInstance(): a record once taken does not
// follow later logins or logouts. Every field is a null QString when its key is not stored.
class BaseAccount {
public:
    // Posted on the default notification centre when the login ends: a logout, or a login the server
    // no longer takes. What shows the member's own data empties.
    static inline const QString kLoginEndedNotification = QStringLiteral("loginEnded");

    static BaseAccount getInstance();

    // Removes the login and group-buy binding keys from the stored settings, then clears this record and
    // posts kLoginEndedNotification. The remembered login, the first-run flag, the forum refresh flag and
    // the logout time stay.
    void logout();
    // Posts kLoginEndedNotification for a login the server no longer takes; the stored login stays.
    static void loginEnded();

    QString usertoken() const { return m_usertoken; }
    QString username() const { return m_username; }
    QString user_id() const { return m_user_id; }
    QString formhash() const { return m_formhash; }
    QString auth() const { return m_auth; }
    QString cookepre() const { return m_cookepre; }
    QString groupid() const { return m_groupid; }
    QString readaccess() const { return m_readaccess; }
    QString saltsky() const { return m_saltsky; }

    // Fields that callers may fill for their own use; never stored.
    QString account;
    QString nickname;
    QPointer<QObject> delegate;

private:
    BaseAccount() = default;
    void init();

    QString m_usertoken;
    QString m_username;
    QString m_user_id;
    QString m_formhash;
    QString m_auth;
    QString m_cookepre;
    QString m_groupid;
    QString m_readaccess;
    QString m_saltsky;
};
