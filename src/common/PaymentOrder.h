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

// The orders this app handed to the payment client and whose return has not come: one record for the
// whole app, whatever screen shows, kept in a private file so that a return after a restart is still
// recognised. At most kMaxOrders are kept, each for kKeepSeconds at most.
class PendingPayments : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxOrders = 32;
    static constexpr qint64 kKeepSeconds = 24 * 60 * 60;

    // The app's record, in defaultFilePath().
    static PendingPayments& shared();
    // "pending-payments.json" under the data location.
    static QString defaultFilePath();
    // A record kept in `filePath` (tests).
    explicit PendingPayments(const QString& filePath, QObject* parent = nullptr);

    enum class Verdict {
        Paid,       // the signed result names a pending order and its success; it is pending no more
        NotSuccess, // it names a pending order without success; that order may be paid again
        NotPending, // it names no order of ours, or one already settled (a replay)
    };

    enum class HandOff {
        HandedOver,     // the payment client has it; it is pending until its return
        AlreadyPending, // the order (or its trade number) is with the payment client already: nothing sent
        NotInstalled,   // no payment client took it
    };

    // Hands the signed order string of order `orderId` (trade number `tradeNo`) to the payment client,
    // unless that order is with it already.
    HandOff handOff(const QString& orderId, const QString& tradeNo, const QString& orderString);

    void handedOff(const QString& orderId, const QString& tradeNo);
    bool isPending(const QString& tradeNo) const;
    bool isOrderPending(const QString& orderId) const;
    // Judges a verified result text (the signed part of the payment client's answer).
    Verdict settle(const QString& signedResult);
    // The payment client came back without paying (cancelled, failed): the order it showed, the latest
    // handed off, is pending no more.
    void releaseLatest();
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
        QString orderId;
        QString tradeNo;
        QDateTime at;
    };
    QDateTime now() const;
    bool isFresh(const Entry& entry) const;
    void dropStale();
    void save() const;

    QString m_filePath;
    QList<Entry> m_entries; // oldest first
    std::function<QDateTime()> m_now;
};

} // namespace payment
