#include "platform/services/Json.h"

#include <QLocale>
#include <limits>

namespace platform::json {

QJsonArray list(const QJsonValue& value) { return value.isArray() ? value.toArray() : QJsonArray(); }

QJsonObject object(const QJsonValue& value) { return value.isObject() ? value.toObject() : QJsonObject(); }

QJsonValue member(const QJsonValue& value, QLatin1StringView key)
{
    if (!value.isObject())
        return QJsonValue(QJsonValue::Undefined);
    return value.toObject().value(key);
}

QJsonValue path(const QJsonValue& value, QLatin1StringView dottedPath)
{
    QJsonValue current = value;
    qsizetype start = 0;
    while (start <= dottedPath.size()) {
        qsizetype dot = dottedPath.indexOf(QLatin1Char('.'), start);
        if (dot < 0)
            dot = dottedPath.size();
        current = member(current, dottedPath.sliced(start, dot - start));
        if (current.isUndefined())
            return current;
        start = dot + 1;
    }
    return current;
}

QString decimal(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // also folds -0
    QString s = QString::number(value, 'f', QLocale::FloatingPointShortest);
    return s;
}

QString text(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers within the exact range print without going through floating point formatting.
        if (d >= -9007199254740992.0 && d <= 9007199254740992.0 && d == static_cast<double>(static_cast<qint64>(d)))
            return QString::number(static_cast<qint64>(d));
        return decimal(d);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return QString();
    }
}

QString textOrEmpty(const QJsonValue& value)
{
    const QString t = text(value);
    return t.isNull() ? QStringLiteral("") : t;
}

qint64 integerOfText(QStringView text)
{
    qsizetype i = 0;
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
            if (result > (max - digit) / 10)
                return max;
            result = result * 10 + digit;
        } else {
            if (result < (min + digit) / 10)
                return min;
            result = result * 10 - digit;
        }
    }
    return result;
}

qint64 integer(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return integerOfText(value.toString());
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (d != d)
            return 0;
        if (d >= 9223372036854775807.0)
            return std::numeric_limits<qint64>::max();
        if (d <= -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(d);
    }
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return 0;
    }
}

} // namespace platform::json
