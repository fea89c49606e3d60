/*
 * Turns JSON records into thread-list items. It reads different field names for hot-thread records
 * than for other records and decodes the base64 summary.
 */
#include "app/forum/ThreadListItem.h"

#include <QJsonArray>
#include <QJsonObject>

#include "core/sysconfig.h"
#include "platform/services/Json.h"

namespace json = platform::json;

ThreadListItem ThreadListItem::fromJson(const QJsonValue& value, Source source) {
    const QJsonObject record = json::object(value);
    const bool hot = source == Source::HotThread;
    const auto field = [&record](const char* name) { return json::text(record.value(QLatin1String(name))); };

    ThreadListItem item;
    // Hot threads use tid, subject, lastpost and dbdateline. Other sources use id, title, text and
    // createdAt. author, authorid, views and replies are read alike.
    item.id = field(hot ? "tid" : "id");
    item.title = field(hot ? "subject" : "title");
    const QString encoded = field(hot ? "lastpost" : "text");
    // A null field text leaves the summary null instead of being decoded.
    item.summary = encoded.isNull() ? QString() : sysconfig::decodeBase64String(encoded);
    item.author = field("author");
    item.authorid = field("authorid");
    item.createdAt = field(hot ? "dbdateline" : "createdAt");
    item.views = field("views");
    item.replies = field("replies");
    return item;
}

QList<ThreadListItem> ThreadListItem::listFromJson(const QJsonValue& list, Source source) {
    const QJsonArray elements = json::list(list);
    QList<ThreadListItem> items;
    // Space is reserved for every element, but non-record elements are skipped, so the list can
    // come out shorter.
    items.reserve(elements.size());
    for (const QJsonValue& element : elements) {
        // An element that is no record is no thread.
        if (element.isObject())
            items.append(fromJson(element, source));
    }
    return items;
}
