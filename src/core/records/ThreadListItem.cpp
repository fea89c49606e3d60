/*
 * Reads thread-list rows from either of two reply shapes, choosing each field's key by the Source.
 * The summary is decoded here, and the measured heights are left at 0.
 */
#include "core/records/ThreadListItem.h"

#include <QJsonObject>

#include "core/records/Reading.h"
#include "core/sysconfig.h"
#include "platform/services/Json.h"

namespace json = platform::json;

ThreadListItem ThreadListItem::fromJson(const QJsonValue& value, Source source) {
    const QJsonObject record = json::object(value);
    const bool hot = source == Source::HotThread;
    const auto field = [&record](const char* name) { return json::text(record.value(QLatin1String(name))); };

    ThreadListItem item;
    item.id = field(hot ? "tid" : "id");
    item.title = field(hot ? "subject" : "title");
    // encodedText decodes a string with decodeBase64String but shows a number as its digits, so a
    // numeric summary is never Base64-decoded.
    item.summary =
        records::encodedText(record.value(QLatin1String(hot ? "lastpost" : "text")), &sysconfig::decodeBase64String);
    item.author = field("author");
    item.authorid = field("authorid");
    item.createdAt = field(hot ? "dbdateline" : "createdAt");
    item.views = field("views");
    item.replies = field("replies");
    return item;
}

// Elements that are no objects are skipped instead of becoming empty rows, unlike in the news and
// slideshow lists.
QList<ThreadListItem> ThreadListItem::listFromJson(const QJsonValue& list, Source source) {
    // An element that is no record is no thread.
    return records::listOf<ThreadListItem>(list, records::NonObjects::Skip,
                                           [source](const QJsonValue& element) { return fromJson(element, source); });
}
