#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

// Money is counted in cents so sums and products stay exact; it is shown with two decimals.
namespace money {

// "12.5" -> 1250, "12345.67" -> 1234567, "-3" -> -300, " 8.999" -> 900 (rounded half up); nullopt when
// the text is not a plain decimal number.
std::optional<qint64> toCents(const QString& text);
// A JSON number or text, read through its shortest decimal form.
std::optional<qint64> toCents(const QJsonValue& value);
// 3750 -> "37.50", -5 -> "-0.05".
QString format(qint64 cents);
// The text with two decimals, or the text as it came when it is not a number.
QString formatText(const QString& text);

} // namespace money
