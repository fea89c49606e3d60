#pragma once

#include <QString>

// The member the stored login names, as the user centre and the private messages read it: a fresh
// snapshot each time, never kept.
namespace usercentre {

struct StoredMember {
    QString uid;  // null when logged out
    QString name; // null when logged out
    QString token;

    // The user id's integer value (0 when missing or not a number).
    qint64 uidValue() const;
    // The private messages and the friend request need a stored user id above 0.
    bool hasUid() const { return uidValue() > 0; }
};

StoredMember storedMember();

// The diagnostic line of a refused logged-out action: "uid:<id>,uname:<name>".
void logNoLogin(const StoredMember& member);

// Alert text of every action that needs a login.
inline const QString kLoginFirst = QStringLiteral("请登录后操作");

} // namespace usercentre
