#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One forum member of the sample portal, in plain text (the portal encodes what the client expects).
struct Member {
    qint64 uid = 0;
    QString username;
    QString password;
    QString email;
    QString token;
    QString formhash;
    qint64 gid = 10; // user group
    qint64 readaccess = 10;
    QString saltkey;
    qint64 tguid = 0;   // bound group-buy account, 0 when none
    int questionid = 0; // security question 1 to 7, 0 when none
    QString answer;
    QString phone;           // where a password-recovery code is sent
    qint64 balanceCents = 0; // the group-buy account's balance ("balance" as a decimal text in the files)

    QJsonObject toJson() const;
    // Missing members read as their defaults; a record without a user name is not a member.
    static std::optional<Member> fromJson(const QJsonObject& object);
};

// The sample portal's member store: the members of a seed file (sample data, read only) plus those
// added since, which are kept in `addedFile` when one is given (else for the store's lifetime only).
// Both files hold {"members": [ ... ]}.
class Members {
public:
    explicit Members(QString seedFile, QString addedFile = {});

    // Names compare exactly, as the portal stores them.
    std::optional<Member> byName(const QString& username) const;
    std::optional<Member> byUid(qint64 uid) const;
    std::optional<Member> byPhone(const QString& phone) const;
    QList<Member> all() const { return m_members; }

    // Adds a member with the next free uid, group 10 and a fresh token, form hash and salt key.
    // Nothing when the name is empty or taken.
    std::optional<Member> add(const QString& username, const QString& password, const QString& email);

    // A new password (password recovery). An added member keeps it in `addedFile`; a seed member keeps
    // it while the store lives. False when there is no such member.
    bool setPassword(const QString& username, const QString& password);

    // Binds a group-buy account to the member / sets the group-buy balance, kept like a new password.
    bool setTguid(qint64 uid, qint64 tguid);
    bool setBalance(qint64 uid, qint64 balanceCents);

    // Reads both files again (an edit of the seed by hand while the portal runs).
    void reload();

private:
    static QList<Member> readFile(const QString& path);
    bool saveAdded() const;

    QString m_seedFile;
    QString m_addedFile;
    QList<Member> m_members;
    QList<Member> m_added;
};
