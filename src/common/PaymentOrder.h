#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The payment order handed to the payment client: its seven fields, the text the partner signs, the
// signed order string, and the orders handed off and not yet paid.
namespace payment {

// The app's URL scheme, which the payment client returns to.
inline const QString kAppScheme = QStringLiteral("cityportalOnline");

struct Order {
    QString partner;
    QString seller;
    QString tradeNo;  // out_trade_no
    QString subject;  // no double quotes
    QString body;     // no double quotes
    QString totalFee; // a positive amount with at most two decimals
    QString notifyUrl;

    // partner="…"&seller="…"&out_trade_no="…"&subject="…"&body="…"&total_fee="…"&notify_url="…"
    QString spec() const;
};

// The deal title as it may stand between the order's quotes: double quotes removed.
QString quoteFree(const QString& title);

// The amount to pay as total_fee: a text of digits with at most two decimals stays as it came, a number
// is written with two decimals; nothing when the value is not a positive amount of that kind.
std::optional<QString> totalFee(const QJsonValue& amount);

// A trade number the order can carry: not empty and without a double quote.
bool isUsableTradeNo(const QString& tradeNo);

// The Base64 signature escaped for the order string ("+" %2B, "/" %2F, "=" %3D).
QString escapedSignature(const QByteArray& base64);

// `spec&sign="<escaped signature>"&sign_type="RSA"`, signed with SHA-1 and RSA (PKCS #1 v1.5) under the
// partner's private key (one line of Base64 PKCS #8); nothing when the key cannot sign.
std::optional<QString> orderString(const QString& spec, const QString& privateKeyBase64);

// The orders this app handed to the payment client and whose verified return has not come, and those a
// verified return said were paid: one record for the whole app, whatever screen shows, kept in a private
// file so that a return after a restart is still recognised and a paid order is not paid again. Only a
// verified result changes an order's state. At most kMaxOrders are kept, each for kKeepSeconds at most
// from its hand-off or its payment (a time stamped ahead of the clock counts as now).
class PendingPayments : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxOrders = 32;
    static constexpr qint64 kKeepSeconds = 24 * 60 * 60;
    // The longest subject kept in the file with its order (so that kMaxOrders entries stay well inside the
    // size the file is read to).
    static constexpr qsizetype kMaxKeptSubject = 200;

    // The app's record, in defaultFilePath().
    static PendingPayments& shared();
    // "pending-payments.json" under the data location.
    static QString defaultFilePath();
    // A record kept in `filePath` (tests).
    explicit PendingPayments(const QString& filePath, QObject* parent = nullptr);

    // An order as it was handed off: enough to hand the same order, under the same trade number, again.
    struct Handed {
        QString orderId;
        QString tradeNo;
        QString totalFee; // empty when an earlier version kept the entry
        QString subject;
    };

    enum class Verdict {
        Paid,       // the signed result names a pending order and its success; it is remembered as paid
        NotSuccess, // it names a pending order without success; that order may be paid again
        NotPending, // it names no order of ours, or one already settled (a replay)
    };

    enum class HandOff {
        HandedOver,     // the payment client has it; it is pending until its verified return
        AlreadyPending, // the order (or its trade number) is with the payment client already: nothing sent
        AlreadyPaid,    // a verified return said the order is paid: nothing sent
        NotInstalled,   // no payment client took it
    };

    // Hands the signed order string of `order` to the payment client, unless the order is paid, or is with
    // the payment client already and this is not a payment `again` of the same order.
    HandOff handOff(const Handed& order, const QString& orderString, bool again = false);

    void handedOff(const Handed& order);
    void handedOff(const QString& orderId, const QString& tradeNo) { handedOff(Handed{orderId, tradeNo, {}, {}}); }
    bool isPending(const QString& tradeNo);
    bool isOrderPending(const QString& orderId);
    bool isOrderPaid(const QString& orderId);
    // The order handed off for `orderId` and not answered yet.
    std::optional<Handed> pendingOrder(const QString& orderId);
    // Judges a verified result text (the signed part of the payment client's answer).
    Verdict settle(const QString& signedResult);
    // Any payment return arrived, believed or not.
    void announceReturn() { Q_EMIT returnArrived(); }

    // Reads the file again, as a new start of the app does.
    void load();
    void clear();
    QString filePath() const { return m_filePath; }
    // The clock that dates hand-offs and ages them (tests); null restores the system's.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

Q_SIGNALS:
    void returnArrived();

private:
    struct Entry {
        Handed order;
        QDateTime at;
        bool paid = false;
    };
    QDateTime now() const;
    // Ages the entries: a stamp ahead of the clock becomes now, old ones and those over the bound go. True
    // when anything changed.
    bool refresh();
    const Entry* find(const QString& orderId, const QString& tradeNo, bool paid);
    void save() const;

    QString m_filePath;
    QList<Entry> m_entries; // oldest first
    std::function<QDateTime()> m_now;
};

} // namespace payment
