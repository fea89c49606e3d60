#pragma once

#include <QMap>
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

// What the app hands to the payment app: the signed order string and the scheme to return to.
struct PaymentHandOff {
    QString dataString;
    QString fromAppUrlScheme;
    QString requestType;
};

// Stand-in for the payment client library. pay() hands the order to the payment app through one of its
// addresses; the payment app (our own stand-in program, or an in-process one in tests) answers later by
// opening the app's return URL, which handleOpenUrl() reads. The orders handed over are kept in
// "payment.json" under the data location.
class PaymentClient : public QObject {
    Q_OBJECT
public:
    // Its status codes.
    static constexpr int kSucceeded = 9000;
    static constexpr int kProcessing = 8000; // the service has not decided yet
    static constexpr int kRefused = 4000;    // the order was not paid (the stand-in: not signed by the partner)
    static constexpr int kFailed = 4006;
    static constexpr int kCancelled = 6001;
    static constexpr int kNetworkError = 6002;

    // pay()'s answers.
    static constexpr int kHandedOver = 0;
    static constexpr int kNotInstalled = 1;

    static PaymentClient& shared();

    // A client of its own (tests); the app uses shared().
    explicit PaymentClient(QObject* parent = nullptr);

    // The payment app's schemes, tried in this order.
    static QStringList appSchemes();

    // "<scheme>://pay/?<escaped JSON>" for the payment app, and its reading back (nothing when the address
    // is not a hand-off or its JSON does not hold the order string and a return scheme).
    static QUrl handOffUrl(const QString& paymentAppScheme, const PaymentHandOff& handOff);
    static std::optional<PaymentHandOff> readHandOff(const QUrl& url);

    // The payment app's answer: "<appScheme>://safepay/?<escaped JSON>" with memo.ResultStatus, memo.memo
    // and memo.result; a null memo text is left out.
    static QUrl returnUrl(const QString& appScheme, int status, const QString& memo, const QString& result);

    // The fields of an order or result text of the form key="value"&key="value"; nothing when the text is
    // not of that form or a key comes twice.
    static std::optional<QMap<QString, QString>> orderFields(const QString& text);

    // How the system reaches another app by an address: true when an app took it.
    using AppOpener = std::function<bool(const QUrl&)>;
    // Puts `opener` in place of the default, which starts the payment program (when one is set) with the
    // address as its argument. A null opener restores the default.
    void setAppOpener(AppOpener opener);
    void setAppProgram(const QString& program) { m_program = program; }
    QString appProgram() const { return m_program; }
    // Where the started program returns to: the running app's URL channel, handed to it in
    // $CITYPORTAL_RETURN_CHANNEL (the phone knows where the app is; a program started here must be told).
    void setReturnChannel(const QString& channel) { m_returnChannel = channel; }
    static constexpr const char* kReturnChannelVariable = "CITYPORTAL_RETURN_CHANNEL";
    // The file the started program keeps its keys in, handed to it in $CITYPORTAL_PAYMENT_KEYS: the program
    // and the app may run with different data folders, and must still agree on the keys.
    void setAppKeyFile(const QString& file) { m_keyFile = file; }
    QString appKeyFile() const { return m_keyFile; }
    static constexpr const char* kKeyFileVariable = "CITYPORTAL_PAYMENT_KEYS";

    // Hands the signed order string to the payment app, which returns to `appScheme` when done:
    // kHandedOver, or kNotInstalled when none of its addresses opened. Journal: "payment.pay".
    int pay(const QString& orderString, const QString& appScheme);

    // The payment result carried by a return URL of host "safepay" (any letter case), or nothing for any
    // other URL. Journal: "payment.openUrl".
    std::optional<PaymentResult> handleOpenUrl(const QUrl& url);

    // Order strings handed over, oldest first.
    QStringList orders() const { return m_orders; }

    QString filePath() const;

private:
    bool openApp(const QUrl& address) const;

    QStringList m_orders;
    QString m_program;
    QString m_returnChannel;
    QString m_keyFile;
    AppOpener m_opener;
};

} // namespace platform
