/*
 * Reads news articles from JSON, each listed key as text and empty when missing; a list keeps
 * every element, and an element that is no object becomes an empty item.
 */
#include "core/records/NewsItem.h"

#include <QJsonObject>

#include "core/records/Reading.h"
#include "platform/services/Json.h"

namespace json = platform::json;

NewsItem NewsItem::fromJson(const QJsonValue& value) {
    // Input that is no object ends with every field empty, which listFromJson relies on for its
    // AsEmpty elements.
    const QJsonObject record = json::object(value);
    NewsItem item;
    item.title = json::textOrEmpty(record.value(QLatin1String("title")));
    item.text = json::textOrEmpty(record.value(QLatin1String("text")));
    item.spicurl = json::textOrEmpty(record.value(QLatin1String("spicurl")));
    item.tid = json::textOrEmpty(record.value(QLatin1String("tid")));
    item.fid = json::textOrEmpty(record.value(QLatin1String("fid")));
    item.author = json::textOrEmpty(record.value(QLatin1String("author")));
    item.authorid = json::textOrEmpty(record.value(QLatin1String("authorid")));
    return item;
}

QList<NewsItem> NewsItem::listFromJson(const QJsonValue& list) {
    return records::listOf<NewsItem>(list, records::NonObjects::AsEmpty, &NewsItem::fromJson);
}
