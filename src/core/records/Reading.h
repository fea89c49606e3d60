#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include "platform/services/Json.h"

// What the records of a reply share: how a list of them is read, and how an encoded text is.
namespace records {

// What a list makes of an element that is no object: nothing, or a record with every field missing.
enum class NonObjects { Skip, AsEmpty };

// The records `make` reads from the elements of a JSON list, the first `maxRecords` of them when that is
// not negative; anything but a list gives none.
template <typename Record, typename Make>
QList<Record> listOf(const QJsonValue& list, NonObjects nonObjects, Make make, qsizetype maxRecords = -1) {
    const QJsonArray elements = platform::json::list(list);
    const qsizetype limit = maxRecords < 0 ? elements.size() : qMin(maxRecords, elements.size());
    QList<Record> out;
    out.reserve(limit);
    for (const QJsonValue& element : elements) {
        if (out.size() >= limit)
            break;
        if (element.isObject() || nonObjects == NonObjects::AsEmpty)
            out.append(make(element));
    }
    return out;
}

// A field only a string carries (a Base64 text): any other kind reads as missing, so that the digits of a
// number are never decoded as if they were such a text.
inline QJsonValue stringOnly(const QJsonValue& value) {
    return value.isString() ? value : QJsonValue(QJsonValue::Undefined);
}

// An encoded text as it is shown: a string decoded by `decode`; a number in its text form, as the server
// sent it (its digits are no Base64); anything else missing (null).
template <typename Decode> QString encodedText(const QJsonValue& value, Decode decode) {
    if (value.isDouble())
        return platform::json::text(value);
    return decode(platform::json::text(stringOnly(value)));
}

} // namespace records
