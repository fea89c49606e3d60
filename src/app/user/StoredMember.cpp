/*
 * Reads the stored login afresh into a StoredMember and writes the diagnostic line of a refused
 * logged-out action.
 */
#include "app/user/StoredMember.h"

#include "core/BaseAccount.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"

namespace usercentre {

qint64 StoredMember::uidValue() const {
    return platform::json::integerOfText(uid);
}

StoredMember storedMember() {
    const BaseAccount account = BaseAccount::getInstance();
    return StoredMember{account.user_id(), account.username(), account.usertoken()};
}

void logNoLogin(const StoredMember& member) {
    // A null field prints as "(null)", so a missing value stays distinguishable from an empty one.
    const auto shown = [](const QString& text) { return text.isNull() ? QStringLiteral("(null)") : text; };
    platform::log::line(QStringLiteral("uid:%1,uname:%2").arg(shown(member.uid), shown(member.name)));
}

} // namespace usercentre
