#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace platform {

// What the payment client reports when it returns to the app.
struct PaymentResult {
    int statusCode = 0;
    QString statusMessage;
    QString resultString; // the signed part of the service's answer
    QString signType;
    QString signString; // Base64 signature of resultString
};

// Stand-in for the payment client library and the payment app behind it. pay() completes every order
// at once: it answers with the app's return URL carrying status 9000 and a result signed with the
// stand-in's own key pair, so the app's signature check runs for real. Orders and the key pair are kept
// in "payment.json" and "payment-service.json" under the data location.
class PaymentClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kSucceeded = 9000;
    static constexpr int kFailed = 4006;

    static PaymentClient& shared();

    // A client of its own (tests); the app uses shared().
    explicit PaymentClient(QObject* parent = nullptr);

    // The payment result carried by a return URL of host "safepay" (any letter case), or nothing for any
    // other URL. Journal: "payment.openUrl".
    std::optional<PaymentResult> handleOpenUrl(const QUrl& url);

    // Hands the signed order string to the payment app; its answer, the URL
    // "<appScheme>://safepay/?<percent-escaped JSON>", goes to `openUrl` on the next event-loop turn.
    // Does nothing more when the payment app is missing. Journal: "payment.pay".
    void pay(const QString& orderString, const QString& appScheme, std::function<void(QUrl)> openUrl);

    // False when the environment sets CITYPORTAL_PAYMENT_MISSING=1.
    bool isInstalled() const;

    // The public key (Base64 DER) that verifies the stand-in's answers; made once and kept across runs.
    QString servicePublicKey();

    // Order strings handed to pay(), oldest first.
    QStringList orders() const { return m_orders; }

    QString filePath() const;

private:
    void ensureKeyPair();

    QStringList m_orders;
    QString m_publicKey;
    QString m_privateKey;
};

} // namespace platform
