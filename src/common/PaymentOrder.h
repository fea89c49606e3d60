#pragma once

#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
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

// The orders this app handed to the payment client and has not yet seen paid, for the run of the app.
class PendingPayments : public QObject {
    Q_OBJECT
public:
    static PendingPayments& shared();

    enum class Verdict {
        Paid,       // the signed result names a pending order and its success; it is pending no more
        NotSuccess, // it names a pending order without success
        NotPending, // it names no order of ours, or one already paid (a replay)
    };

    void handedOff(const QString& tradeNo);
    bool isPending(const QString& tradeNo) const { return m_pending.contains(tradeNo); }
    // Judges a verified result text (the signed part of the payment client's answer).
    Verdict settle(const QString& signedResult);
    // Any payment return arrived, believed or not.
    void announceReturn() { Q_EMIT returnArrived(); }

    void clear() { m_pending.clear(); }

Q_SIGNALS:
    void returnArrived();

private:
    QSet<QString> m_pending;
};

} // namespace payment
