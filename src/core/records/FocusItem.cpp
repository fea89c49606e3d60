/*
 * Reads the home slideshow's pictures from JSON, each field as text and empty when missing,
 * keeping at most kMaxItems of a list.
 */
#include "core/records/FocusItem.h"

#include "core/records/Reading.h"
#include "platform/services/Json.h"

namespace json = platform::json;

FocusItem FocusItem::fromJson(const QJsonValue& value) {
    const auto field = [&value](const char* name) {
        return json::textOrEmpty(json::member(value, QLatin1String(name)));
    };
    // Aggregate order follows the struct: picurl, title, id, fid.
    return FocusItem{field("picurl"), field("title"), field("id"), field("fid")};
}

QList<FocusItem> FocusItem::listFromJson(const QJsonValue& list) {
    return records::listOf<FocusItem>(list, records::NonObjects::AsEmpty, &FocusItem::fromJson, kMaxItems);
}
