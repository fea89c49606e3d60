/*
 * Reads loosely typed JSON values into Qt strings and 64-bit integers without failing: a wrong
 * type gives an empty container, undefined, a null string or zero. path walks dotted member names
 * through member, while text and integer both try wholeNumber first so integers parsed from the
 * JSON text keep every digit.
 */
#include "platform/services/Json.h"

#include <QLocale>
#include <limits>
#include <optional>

namespace platform::json {

namespace {

// The exact value of a number that is whole and within 64 bits, read without a detour through double.
std::optional<qint64> wholeNumber(const QJsonValue& value) {
    // toInteger returns its default when the value is not a whole number within 64 bits; two
    // different defaults expose that case: 2.5 gives 0 and 1, while 7 gives 7 twice.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    if (a != b)
        return std::nullopt; // toInteger() fell back to its default
    return a;
}

} // namespace

QJsonArray list(const QJsonValue& value) {
    return value.isArray() ? value.toArray() : QJsonArray();
}

QJsonObject object(const QJsonValue& value) {
    return value.isObject() ? value.toObject() : QJsonObject();
}

QJsonValue member(const QJsonValue& value, QLatin1StringView key) {
    if (!value.isObject())
        return QJsonValue(QJsonValue::Undefined);
    return value.toObject().value(key);
}

QJsonValue path(const QJsonValue& value, QLatin1StringView dottedPath) {
    QJsonValue current = value;
    qsizetype start = 0;
    // The <= lets the last segment run even when it is empty: "user.name" looks up "user" and then
    // "name", and "" looks up the empty key once.
    while (start <= dottedPath.size()) {
        qsizetype dot = dottedPath.indexOf(QLatin1Char('.'), start);
        if (dot < 0)
            dot = dottedPath.size();
        current = member(current, dottedPath.sliced(start, dot - start));
        // Stops at the first missing member or non-object, so the result is undefined.
        if (current.isUndefined())
            return current;
        start = dot + 1;
    }
    return current;
}

QString decimal(double value) {
    if (value == 0)
        return QStringLiteral("0"); // also folds -0
    // Shortest digits that read back as the same double, in fixed notation and without a locale's
    // separators.
    QString s = QString::number(value, 'f', QLocale::FloatingPointShortest);
    return s;
}

QString text(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        // A whole number that fits 64 bits prints as an integer: a parsed integer keeps all its digits,
        // even beyond the 53 bits of a double.
        if (const std::optional<qint64> whole = wholeNumber(value))
            return QString::number(*whole);
        return decimal(value.toDouble());
    }
    case QJsonValue::Bool:
        // Booleans become "1" and "0"; null, arrays, objects and undefined give a null QString.
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return QString();
    }
}

QString textOrEmpty(const QJsonValue& value) {
    const QString t = text(value);
    // Turns the null string of other types into an empty but non-null one.
    return t.isNull() ? QStringLiteral("") : t;
}

qint64 integerOfText(QStringView text) {
    qsizetype i = 0;
    // Leading space and one sign are taken, then digits until the first other character: "
    // -12abc" gives -12, and text with no digits gives 0.
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    qint64 result = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            break;
        const int digit = c.unicode() - u'0';
        if (!negative) {
            // Saturates instead of overflowing: the check allows result * 10 + digit only while it
            // stays within max, so "99999999999999999999" gives max.
            if (result > (max - digit) / 10)
                return max;
            result = result * 10 + digit;
        } else {
            // The same test mirrored for negatives; the value is built downwards so min itself
            // fits: with digit 8 the limit is -922337203685477580, whose result * 10 - 8 is
            // exactly min.
            if (result < (min + digit) / 10)
                return min;
            result = result * 10 - digit;
        }
    }
    return result;
}

qint64 integer(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return integerOfText(value.toString());
    case QJsonValue::Double: {
        if (const std::optional<qint64> whole = wholeNumber(value))
            return *whole;
        const double d = value.toDouble();
        // Only NaN differs from itself, and it gives 0.
        if (d != d)
            return 0;
        // This literal is 2^63 as a double, the first double too large for qint64, so the check
        // covers every out-of-range value; casting it would be undefined.
        if (d >= 9223372036854775807.0)
            return std::numeric_limits<qint64>::max();
        if (d <= -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        // Within range the cast drops the fraction toward zero: 2.9 gives 2, -2.9 gives -2.
        return static_cast<qint64>(d);
    }
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return 0;
    }
}

} // namespace platform::json
