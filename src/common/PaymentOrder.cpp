#include "common/PaymentOrder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "core/Money.h"
#include "platform/outside/PaymentClient.h"
#include "platform/services/Base64.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/PrivateFiles.h"
#include "platform/services/Rsa.h"

namespace payment {

namespace json = platform::json;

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
    static PendingPayments pending(defaultFilePath());
    return pending;
}

QString PendingPayments::defaultFilePath() {
    return platform::dataLocation() + QStringLiteral("/pending-payments.json");
}

PendingPayments::PendingPayments(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(filePath) {
    load();
}

QDateTime PendingPayments::now() const {
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

bool PendingPayments::isFresh(const Entry& entry) const {
    // A clock set back keeps an entry as long as one set forward would.
    return entry.at.isValid() && std::abs(entry.at.secsTo(now())) <= kKeepSeconds;
}

void PendingPayments::dropStale() {
    m_entries.removeIf([this](const Entry& entry) { return !isFresh(entry); });
    while (m_entries.size() > kMaxOrders)
        m_entries.removeFirst();
}

void PendingPayments::load() {
    m_entries.clear();
    // The file holds a few dozen short entries; anything much longer is not ours.
    constexpr qint64 kMaxFileBytes = 64 * 1024;
    const std::optional<QByteArray> bytes = platform::readPrivateFile(m_filePath, kMaxFileBytes);
    if (!bytes)
        return;
    const QJsonValue stored = QJsonDocument::fromJson(*bytes).object();
    const QJsonArray orders = json::list(json::member(stored, QLatin1StringView("orders")));
    for (const QJsonValue& order : orders) {
        Entry entry{
            json::textOrEmpty(json::member(order, QLatin1StringView("order"))),
            json::textOrEmpty(json::member(order, QLatin1StringView("trade_no"))),
            QDateTime::fromMSecsSinceEpoch(json::integer(json::member(order, QLatin1StringView("at"))), Qt::UTC)};
        if (!entry.tradeNo.isEmpty())
            m_entries.append(entry);
    }
    // Dropped from the file with its next write.
    dropStale();
}

void PendingPayments::save() const {
    QJsonArray orders;
    for (const Entry& entry : m_entries)
        orders.append(QJsonObject{{QStringLiteral("order"), entry.orderId},
                                  {QStringLiteral("trade_no"), entry.tradeNo},
                                  {QStringLiteral("at"), double(entry.at.toMSecsSinceEpoch())}});
    QString error;
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("orders"), orders}}).toJson();
    if (!platform::writePrivateFile(m_filePath, bytes, &error))
        platform::log::line(
            QStringLiteral("payment: cannot keep the orders handed off in %1: %2").arg(m_filePath, error));
}

void PendingPayments::clear() {
    m_entries.clear();
    QFile::remove(m_filePath);
}

bool PendingPayments::isPending(const QString& tradeNo) const {
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
                       [&](const Entry& entry) { return entry.tradeNo == tradeNo && isFresh(entry); });
}

bool PendingPayments::isOrderPending(const QString& orderId) const {
    return !orderId.isEmpty() && std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const Entry& entry) {
        return entry.orderId == orderId && isFresh(entry);
    });
}

void PendingPayments::handedOff(const QString& orderId, const QString& tradeNo) {
    m_entries.removeIf([&](const Entry& entry) {
        return entry.tradeNo == tradeNo || (!orderId.isEmpty() && entry.orderId == orderId);
    });
    m_entries.append(Entry{orderId, tradeNo, now()});
    dropStale();
    save();
}

PendingPayments::HandOff PendingPayments::handOff(const QString& orderId, const QString& tradeNo,
                                                  const QString& orderString) {
    if (isOrderPending(orderId) || isPending(tradeNo)) {
        platform::log::line(QStringLiteral("payment: order %1 is with the payment client already").arg(orderId));
        return HandOff::AlreadyPending;
    }
    if (platform::PaymentClient::shared().pay(orderString, kAppScheme) != platform::PaymentClient::kHandedOver)
        return HandOff::NotInstalled;
    handedOff(orderId, tradeNo);
    return HandOff::HandedOver;
}

PendingPayments::Verdict PendingPayments::settle(const QString& signedResult) {
    const std::optional<QMap<QString, QString>> fields = platform::PaymentClient::orderFields(signedResult);
    if (!fields)
        return Verdict::NotPending;
    const QString tradeNo = fields->value(QStringLiteral("out_trade_no"));
    if (tradeNo.isEmpty() || !isPending(tradeNo))
        return Verdict::NotPending;
    // Its return has come, paid or not.
    m_entries.removeIf([&](const Entry& entry) { return entry.tradeNo == tradeNo; });
    save();
    return fields->value(QStringLiteral("success")) == QLatin1String("true") ? Verdict::Paid : Verdict::NotSuccess;
}

void PendingPayments::releaseLatest() {
    dropStale();
    if (m_entries.isEmpty())
        return;
    m_entries.removeLast();
    save();
}

} // namespace payment
