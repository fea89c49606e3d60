/*
 * Reads a category's classified items: each value goes through textOrEmpty, so a missing one reads
 * as empty text. The list goes through records::listOf, which leaves out elements that are not
 * objects.
 */
#include "core/records/Classified.h"

#include <QJsonObject>

#include "core/records/Reading.h"
#include "platform/services/Json.h"

namespace json = platform::json;

ClassifiedItem ClassifiedItem::fromJson(const QJsonValue& value) {
    const QJsonObject record = json::object(value);
    return ClassifiedItem{json::textOrEmpty(record.value(QLatin1String("img_path"))),
                          json::textOrEmpty(record.value(QLatin1String("title"))),
                          json::textOrEmpty(record.value(QLatin1String("poster"))),
                          json::textOrEmpty(record.value(QLatin1String("addtime")))};
}

QList<ClassifiedItem> ClassifiedItem::listFromJson(const QJsonValue& list) {
    return records::listOf<ClassifiedItem>(list, records::NonObjects::Skip, &ClassifiedItem::fromJson);
}
