/*
 * Converts decimal text to whole cents and back. Callers add and multiply integers, and only
 * format() turns cents into two-decimal text.
 */
#include "core/Money.h"

#include <QRegularExpression>
#include <limits>

#include "platform/services/Json.h"

namespace money {

std::optional<qint64> toCents(const QString& text) {
    // The pattern allows at most 15 integer digits, so multiplying by 100 stays inside qint64. A
    // trailing point, as in "7.", is accepted.
    static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?)(\\d{1,15})(?:\\.(\\d*))?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const bool negative = m.captured(1) == QLatin1String("-");
    qint64 cents = m.captured(2).toLongLong() * 100;
    const QString fraction = m.captured(3);
    if (!fraction.isEmpty()) {
        cents += fraction.at(0).digitValue() * 10;
        if (fraction.size() > 1)
            cents += fraction.at(1).digitValue();
        // Only the third decimal decides the rounding: "1.235" gives 124 and "1.2349" gives 123.
        // Any later digits are ignored.
        if (fraction.size() > 2 && fraction.at(2).digitValue() >= 5)
            cents += 1;
    }
    return negative ? -cents : cents;
}

std::optional<qint64> toCents(const QJsonValue& value) {
    const QString text = platform::json::text(value);
    if (text.isNull())
        return std::nullopt;
    return toCents(text);
}

QString format(qint64 cents) {
    const bool negative = cents < 0;
    // Negating in unsigned arithmetic keeps the lowest qint64 in range, where -cents would
    // overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(cents) : quint64(cents);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString formatText(const QString& text) {
    const std::optional<qint64> cents = toCents(text);
    return cents ? format(*cents) : text;
}

} // namespace money
