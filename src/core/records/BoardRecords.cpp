/*
 * Builds the board list's sections and boards and a board's thread types from a reply's JSON. Each
 * fromJson reads one object field by field; each listFromJson hands the reply's elements to
 * records::listOf. The NonObjects mode given there decides whether an element that is no object is
 * dropped or kept as a record with no values.
 */
#include "core/records/BoardRecords.h"

#include <QJsonObject>

#include "core/records/Reading.h"
#include "platform/services/Json.h"

namespace json = platform::json;

// Ids go through json::text so a missing one stays null, apart from an empty id; the shown texts
// use textOrEmpty.
BoardRecord BoardRecord::fromJson(const QJsonValue& value) {
    const QJsonObject record = json::object(value);
    return BoardRecord{
        json::textOrEmpty(record.value(QLatin1String("name"))),
        json::text(record.value(QLatin1String("fid"))),
        json::text(record.value(QLatin1String("fup"))),
        json::text(record.value(QLatin1String("styleid"))),
        json::textOrEmpty(record.value(QLatin1String("todayposts"))),
    };
}

BoardSection BoardSection::fromJson(const QJsonValue& value) {
    const QJsonObject object = json::object(value);
    BoardSection section;
    section.name = json::textOrEmpty(object.value(QLatin1String("name")));
    // Skip: a stray element that is no object drops out of the section instead of showing as a
    // nameless board.
    section.forum = records::listOf<BoardRecord>(object.value(QLatin1String("forum")), records::NonObjects::Skip,
                                                 &BoardRecord::fromJson);
    return section;
}

QList<BoardSection> BoardSection::listFromJson(const QJsonValue& activities) {
    return records::listOf<BoardSection>(activities, records::NonObjects::Skip, &BoardSection::fromJson);
}

ThreadType ThreadType::fromJson(const QJsonValue& value) {
    const QJsonObject type = json::object(value);
    return ThreadType{
        json::text(type.value(QLatin1String("id"))),
        json::textOrEmpty(type.value(QLatin1String("name"))),
    };
}

QList<ThreadType> ThreadType::listFromJson(const QJsonValue& activities) {
    // AsEmpty, unlike the board lists: the menu keeps one entry for each element of the reply.
    return records::listOf<ThreadType>(activities, records::NonObjects::AsEmpty, &ThreadType::fromJson);
}
