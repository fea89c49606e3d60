#pragma once

#include <QString>

// A snapshot of the stored login, taken anew by every getInstance(): a record once taken does not
// follow later logins or logouts. Every field is a null QString when its key is not stored. The Session
// writes what it reads.
class BaseAccount {
public:
    static BaseAccount getInstance();

    QString usertoken() const { return m_usertoken; }
    QString username() const { return m_username; }
    QString user_id() const { return m_user_id; }
    QString formhash() const { return m_formhash; }
    QString auth() const { return m_auth; }
    QString cookepre() const { return m_cookepre; }
    QString groupid() const { return m_groupid; }
    QString readaccess() const { return m_readaccess; }
    QString saltsky() const { return m_saltsky; }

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
