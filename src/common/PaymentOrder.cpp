/*
 * Builds the signed order string handed to the payment client and keeps the app's record of orders
 * handed to it. Order::spec joins the seven quoted fields, orderString signs that text with the
 * partner's key and appends the escaped Base64 signature, and totalFee, quoteFree and
 * isUsableTradeNo vet values that go between the quotes. PendingPayments holds its entries oldest
 * first in memory and mirrors them to a private JSON file: load reads it at construction, and
 * changes are written back with save. refresh ages the entries before each lookup through find;
 * handOff records an order only after the client takes it, and settle removes it when its verified
 * return comes, keeping it as paid on success.
 */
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

// Values go in unescaped between double quotes, so a quote inside one would end its field early;
// quoteFree and isUsableTradeNo rule such values out. The field order is fixed because orderString
// signs this exact text.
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

// A JSON number is checked and rewritten through cents; a string must already have the right form
// and comes back unchanged. Example: the number 12.5 passes with one decimal, becomes 1250 cents
// and is formatted with two decimals, while 12.345 gives nothing.
std::optional<QString> totalFee(const QJsonValue& amount) {
    if (amount.isDouble()) {
        const double value = amount.toDouble();
        // NaN, infinities, zero and negatives give nothing, and 1e13 keeps a number within the 13
        // integer digits the string pattern allows.
        if (!std::isfinite(value) || value <= 0 || value >= 1e13)
            return std::nullopt;
        // A number with more than two decimals is not an amount of money.
        const QString shortest = platform::json::decimal(value);
        const qsizetype point = shortest.indexOf(QLatin1Char('.'));
        // Example: 0.125 prints as "0.125", so the point is at 1 and the size is 5, giving 3
        // decimals and no fee; 0.1 has 1 decimal and passes.
        if (point >= 0 && shortest.size() - point - 1 > 2)
            return std::nullopt;
        const std::optional<qint64> cents = money::toCents(shortest);
        if (!cents || *cents <= 0)
            return std::nullopt;
        return money::format(*cents);
    }
    if (!amount.isString())
        return std::nullopt;
    // Allows 1 to 13 integer digits and optionally 1 or 2 decimals: "12", "12.5" and "12.50" pass,
    // while ".5", "1e3", "-1" and "12.345" do not.
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,13}(\\.\\d{1,2})?$"));
    const QString text = amount.toString();
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const std::optional<qint64> cents = money::toCents(text);
    // The pattern admits "0" and "0.00"; this check turns them away.
    if (!cents || *cents <= 0)
        return std::nullopt;
    // Returned as written, so "12.5" stays "12.5" rather than gaining a second decimal.
    return text;
}

bool isUsableTradeNo(const QString& tradeNo) {
    return !tradeNo.isEmpty() && !tradeNo.contains(QLatin1Char('"'));
}

QString escapedSignature(const QByteArray& base64) {
    // Everything but letters, digits and "-._~" is escaped, "!*'();:@&=+$,/?%#[]" among them.
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(base64)));
}

// Signs the UTF-8 bytes of spec exactly as given; a key that cannot sign yields nothing rather
// than an unsigned string.
std::optional<QString> orderString(const QString& spec, const QString& privateKeyBase64) {
    const std::optional<QByteArray> signature = platform::rsa::sign(spec.toUtf8(), privateKeyBase64);
    if (!signature)
        return std::nullopt;
    return spec + QStringLiteral("&sign=\"") + escapedSignature(platform::base64::encode(*signature)) +
           QStringLiteral("\"&sign_type=\"RSA\"");
}

// A function-local static: it is built on the first call, reads the default file then, and lives
// until the program ends.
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
    // Loading here means a record holds its file's contents from construction on.
    load();
}

QDateTime PendingPayments::now() const {
    // A clock set through setClock replaces UTC system time, both for stamping and for aging.
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

// Works in three passes in a fixed order: it clamps future stamps, drops invalid or over-age
// entries, then trims from the front. Because m_entries is oldest first and clamped stamps become
// the latest time, the order survives the clamping.
bool PendingPayments::refresh() {
    const QDateTime current = now();
    bool changed = false;
    for (Entry& entry : m_entries) {
        // A clock set back, or a file from a clock set ahead: the entry is kept as if stamped now, and so
        // for a day at most, not for a day and however far ahead it was stamped.
        if (entry.at > current) {
            entry.at = current;
            changed = true;
        }
    }
    changed |= m_entries.removeIf([&](const Entry& entry) {
        // Exactly kKeepSeconds old (86400 s) stays; one second more and the entry goes.
        return !entry.at.isValid() || entry.at.secsTo(current) > kKeepSeconds;
    }) > 0;
    // With 34 entries and kMaxOrders of 32, the two earliest are removed.
    while (m_entries.size() > kMaxOrders) {
        m_entries.removeFirst();
        changed = true;
    }
    return changed;
}

// Ages the record first and saves if that changed anything, so a lookup never reports an expired
// entry. It matches by order id or trade number, each ignored when empty, only among entries of
// the requested paid state, and the first (oldest) match wins. The returned pointer holds only
// until m_entries next changes.
const PendingPayments::Entry* PendingPayments::find(const QString& orderId, const QString& tradeNo, bool paid) {
    if (refresh())
        save();
    for (const Entry& entry : m_entries) {
        const bool named = (!orderId.isEmpty() && entry.order.orderId == orderId) ||
                           (!tradeNo.isEmpty() && entry.order.tradeNo == tradeNo);
        if (named && entry.paid == paid)
            return &entry;
    }
    return nullptr;
}

namespace {

QString textOf(const QJsonValue& record, const char* key) {
    return json::textOrEmpty(json::member(record, QLatin1StringView(key)));
}

} // namespace

void PendingPayments::load() {
    // Starting from empty means that a file which cannot be read within kMaxFileBytes leaves an
    // empty record.
    m_entries.clear();
    // The file holds a few dozen short entries; anything much longer is not ours.
    constexpr qint64 kMaxFileBytes = 64 * 1024;
    const std::optional<QByteArray> bytes = platform::readPrivateFile(m_filePath, kMaxFileBytes);
    if (!bytes)
        return;
    // Malformed JSON or a top level that is not an object gives an empty object, so both lists
    // read as empty.
    const QJsonValue stored = QJsonDocument::fromJson(*bytes).object();
    // "orders" holds the orders with the payment client, as earlier versions kept them (which read no
    // other key); "paid" those a verified return said were paid.
    for (const bool paid : {false, true}) {
        const QJsonArray orders = json::list(json::member(stored, QLatin1StringView(paid ? "paid" : "orders")));
        for (const QJsonValue& order : orders) {
            Entry entry{
                Handed{textOf(order, "order"), textOf(order, "trade_no"), QString(), QString()},
                QDateTime::fromMSecsSinceEpoch(json::integer(json::member(order, QLatin1StringView("at"))), Qt::UTC),
                paid};
            // Paid entries keep only the id and trade number; the fee and subject serve only to
            // hand a pending order again.
            if (!paid) {
                entry.order.totalFee = textOf(order, "total_fee");
                entry.order.subject = textOf(order, "subject");
            }
            // An entry without a trade number is dropped, since settle and isPending look orders
            // up by it.
            if (!entry.order.tradeNo.isEmpty())
                m_entries.append(entry);
        }
    }
    // The two lists are read one after the other, so sorting by stamp restores oldest first across
    // both; stable_sort keeps file order among equal stamps.
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) { return a.at < b.at; });
    // A stamp ahead of the clock is kept as now: written back, so that the next start does not move it on.
    if (refresh())
        save();
}

void PendingPayments::save() const {
    QJsonArray orders;
    QJsonArray paid;
    // Both lists are rebuilt from memory on each save, and the paid flag decides which list a
    // record goes in.
    for (const Entry& entry : m_entries) {
        QJsonObject record{{QStringLiteral("order"), entry.order.orderId},
                           {QStringLiteral("trade_no"), entry.order.tradeNo},
                           {QStringLiteral("at"), double(entry.at.toMSecsSinceEpoch())}};
        if (entry.paid) {
            paid.append(record);
            continue;
        }
        // A title too long to keep within the file's bound is not kept: paying again then asks the server.
        if (!entry.order.totalFee.isEmpty() && entry.order.subject.size() <= kMaxKeptSubject) {
            record.insert(QStringLiteral("total_fee"), entry.order.totalFee);
            record.insert(QStringLiteral("subject"), entry.order.subject);
        }
        orders.append(record);
    }
    QString error;
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{QStringLiteral("orders"), orders}, {QStringLiteral("paid"), paid}}).toJson();
    // A failed write is only logged: memory keeps the change, but a restart reads the older file.
    if (!platform::writePrivateFile(m_filePath, bytes, &error))
        platform::log::line(
            QStringLiteral("payment: cannot keep the orders handed off in %1: %2").arg(m_filePath, error));
}

void PendingPayments::clear() {
    m_entries.clear();
    // Empties memory and deletes the file instead of writing empty lists.
    QFile::remove(m_filePath);
}

bool PendingPayments::isPending(const QString& tradeNo) {
    return !tradeNo.isEmpty() && find(QString(), tradeNo, false);
}

bool PendingPayments::isOrderPending(const QString& orderId) {
    return !orderId.isEmpty() && find(orderId, QString(), false);
}

bool PendingPayments::isOrderPaid(const QString& orderId) {
    return !orderId.isEmpty() && find(orderId, QString(), true);
}

std::optional<PendingPayments::Handed> PendingPayments::pendingOrder(const QString& orderId) {
    const Entry* entry = orderId.isEmpty() ? nullptr : find(orderId, QString(), false);
    return entry ? std::optional<Handed>(entry->order) : std::nullopt;
}

// Any earlier entry with the same trade number, or the same non-empty order id, is replaced
// whether pending or paid, so one order has one entry. The new entry goes at the end with the
// current stamp, which keeps oldest first.
void PendingPayments::handedOff(const Handed& order) {
    m_entries.removeIf([&](const Entry& entry) {
        return entry.order.tradeNo == order.tradeNo ||
               (!order.orderId.isEmpty() && entry.order.orderId == order.orderId);
    });
    m_entries.append(Entry{order, now(), false});
    // refresh may trim the oldest entry if the append went past kMaxOrders.
    refresh();
    save();
}

// Paid is checked before pending, so an order remembered as paid is never sent again, even with
// again set. The record changes only when the client answers kHandedOver; any other answer leaves
// it as it was.
PendingPayments::HandOff PendingPayments::handOff(const Handed& order, const QString& orderString, bool again) {
    if (find(order.orderId, order.tradeNo, true)) {
        platform::log::line(QStringLiteral("payment: order %1 is paid already").arg(order.orderId));
        return HandOff::AlreadyPaid;
    }
    if (!again && find(order.orderId, order.tradeNo, false)) {
        platform::log::line(QStringLiteral("payment: order %1 is with the payment client already").arg(order.orderId));
        return HandOff::AlreadyPending;
    }
    if (platform::PaymentClient::shared().pay(orderString, kAppScheme) != platform::PaymentClient::kHandedOver)
        return HandOff::NotInstalled;
    handedOff(order);
    return HandOff::HandedOver;
}

PendingPayments::Verdict PendingPayments::settle(const QString& signedResult) {
    // Only the out_trade_no and success fields of the signed result are read; a result naming no
    // pending trade number, including one already settled, gives NotPending and changes nothing.
    const std::optional<QMap<QString, QString>> fields = platform::PaymentClient::orderFields(signedResult);
    if (!fields)
        return Verdict::NotPending;
    const QString tradeNo = fields->value(QStringLiteral("out_trade_no"));
    const Entry* pending = tradeNo.isEmpty() ? nullptr : find(QString(), tradeNo, false);
    if (!pending)
        return Verdict::NotPending;
    // Its return has come: a paid order is remembered, so that it is not paid again; any other may be.
    const bool paid = fields->value(QStringLiteral("success")) == QLatin1String("true");
    // Copied before removeIf, which moves entries and so leaves the pending pointer dangling.
    const QString orderId = pending->order.orderId;
    // Removes entries with that trade number in either state, so a paid order is not listed twice.
    m_entries.removeIf([&](const Entry& entry) { return entry.order.tradeNo == tradeNo; });
    if (paid)
        m_entries.append(Entry{Handed{orderId, tradeNo, QString(), QString()}, now(), true});
    save();
    return paid ? Verdict::Paid : Verdict::NotSuccess;
}

} // namespace payment
