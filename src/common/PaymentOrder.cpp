#include "common/PaymentOrder.h"

#include <QRegularExpression>
#include <QUrl>
#include <cmath>

#include "core/Money.h"
#include "platform/outside/PaymentClient.h"
#include "platform/services/Base64.h"
#include "platform/services/Json.h"
#include "platform/services/Rsa.h"

namespace payment {

QString Order::spec() const {
    const auto field = [](const char* key, const QString& value) -> QString {
        return QLatin1String(key) + QStringLiteral("=\"") + value + QLatin1Char('"');
    };
    return QStringList{field("partner", partner),     field("seller", seller), field("out_trade_no", tradeNo),
                       field("subject", subject),     field("body", body),     field("total_fee", totalFee),
                       field("notify_url", notifyUrl)}
        .join(QLatin1Char('&'));
}

QString quoteFree(const QString& title) {
    QString out = title;
    out.remove(QLatin1Char('"'));
    return out;
}

std::optional<QString> totalFee(const QJsonValue& amount) {
    if (amount.isDouble()) {
        const double value = amount.toDouble();
        if (!std::isfinite(value) || value <= 0 || value >= 1e13)
            return std::nullopt;
        // A number with more than two decimals is not an amount of money.
        const QString shortest = platform::json::decimal(value);
        const qsizetype point = shortest.indexOf(QLatin1Char('.'));
        if (point >= 0 && shortest.size() - point - 1 > 2)
            return std::nullopt;
        const std::optional<qint64> cents = money::toCents(shortest);
        if (!cents || *cents <= 0)
            return std::nullopt;
        return money::format(*cents);
    }
    if (!amount.isString())
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,13}(\\.\\d{1,2})?$"));
    const QString text = amount.toString();
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const std::optional<qint64> cents = money::toCents(text);
    if (!cents || *cents <= 0)
        return std::nullopt;
    return text;
}

bool isUsableTradeNo(const QString& tradeNo) {
    return !tradeNo.isEmpty() && !tradeNo.contains(QLatin1Char('"'));
}

QString escapedSignature(const QByteArray& base64) {
    // Everything but letters, digits and "-._~" is escaped, "!*'();:@&=+$,/?%#[]" among them.
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(base64)));
}

std::optional<QString> orderString(const QString& spec, const QString& privateKeyBase64) {
    const std::optional<QByteArray> signature = platform::rsa::sign(spec.toUtf8(), privateKeyBase64);
    if (!signature)
        return std::nullopt;
    return spec + QStringLiteral("&sign=\"") + escapedSignature(platform::base64::encode(*signature)) +
           QStringLiteral("\"&sign_type=\"RSA\"");
}

PendingPayments& PendingPayments::shared() {
    static PendingPayments pending;
    return pending;
}

void PendingPayments::handedOff(const QString& tradeNo) {
    m_pending.insert(tradeNo);
}

PendingPayments::Verdict PendingPayments::settle(const QString& signedResult) {
    const std::optional<QMap<QString, QString>> fields = platform::PaymentClient::orderFields(signedResult);
    if (!fields)
        return Verdict::NotPending;
    const QString tradeNo = fields->value(QStringLiteral("out_trade_no"));
    if (tradeNo.isEmpty() || !m_pending.contains(tradeNo))
        return Verdict::NotPending;
    if (fields->value(QStringLiteral("success")) != QLatin1String("true"))
        return Verdict::NotSuccess;
    m_pending.remove(tradeNo);
    return Verdict::Paid;
}

} // namespace payment
