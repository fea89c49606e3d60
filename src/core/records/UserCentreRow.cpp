/*
 * Reads the rows of a user centre list tab: a friend's fields on the friends tab and a thread's on
 * any other tab. List elements that are no objects are skipped.
 */
#include "core/records/UserCentreRow.h"

#include <QJsonObject>

#include "core/records/Reading.h"
#include "platform/services/Json.h"

namespace json = platform::json;

UserCentreRow UserCentreRow::fromJson(const QJsonValue& value, int tabtype) {
    UserCentreRow row;
    // On a thread tab only `thread` is filled, so fuid, fusername and dateline stay null; on the
    // friends tab `thread` keeps its default values.
    if (tabtype != kFriendsTab) {
        row.thread = ThreadListItem::fromJson(value, ThreadListItem::Source::Thread);
        return row;
    }
    const QJsonObject o = json::object(value);
    row.fuid = json::text(o.value(QLatin1String("fuid")));
    row.fusername = json::text(o.value(QLatin1String("fusername")));
    row.dateline = json::text(o.value(QLatin1String("dateline")));
    return row;
}

QList<UserCentreRow> UserCentreRow::listFromJson(const QJsonValue& activities, int tabtype) {
    return records::listOf<UserCentreRow>(activities, records::NonObjects::Skip,
                                          [tabtype](const QJsonValue& value) { return fromJson(value, tabtype); });
}
