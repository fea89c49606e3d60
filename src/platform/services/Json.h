#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Non-throwing readers for untrusted JSON replies: a value of the wrong shape reads as missing.
namespace platform::json {

// The array, or an empty one for any other value.
QJsonArray list(const QJsonValue& value);

// The object, or an empty one for any other value.
QJsonObject object(const QJsonValue& value);

// Member `key` of `value` when it is an object; undefined otherwise.
QJsonValue member(const QJsonValue& value, QLatin1StringView key);

// Follows a dotted path of object members ("Variables.data"); undefined where a step is missing.
QJsonValue path(const QJsonValue& value, QLatin1StringView dottedPath);

// The text form: a string as it is, a number in shortest decimal without exponent (money keeps its
// digits), a bool as "1" or "0"; a null QString for null, undefined, arrays and objects.
QString text(const QJsonValue& value);

// Like text(), but an empty string where text() would be null.
QString textOrEmpty(const QJsonValue& value);

// The integer value: for a string its leading white space, sign and digits (0 when there are none),
// for a number its whole part; saturating at the 64-bit bounds; 0 for anything else.
qint64 integer(const QJsonValue& value);

// The integer reading of a text, with the same rules as integer().
qint64 integerOfText(QStringView text);

// Shortest decimal form of a double without exponent ("12345.67", "3", "-0.5").
QString decimal(double value);

} // namespace platform::json
