#pragma once

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/outside/PaymentClient.h"

class QLabel;
class QPushButton;

// The payment sheet: what is paid, for how much, and the two buttons.
class PaymentSheet : public QWidget {
    Q_OBJECT
public:
    explicit PaymentSheet(QWidget* parent = nullptr);

    // A payable order: subject, amount, Pay and Cancel.
    void showOrder(const QString& subject, const QString& amount);
    // An order that cannot be paid: the reason and a button back.
    void showRefusal(const QString& reason);

    QPushButton* payButton() const { return m_pay; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString subject() const;
    QString amount() const;
    QString message() const;

Q_SIGNALS:
    // The person closed the sheet's window.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_subject = nullptr;
    QLabel* m_amount = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_pay = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Stand-in for the payment client app and the payment service behind it. It takes the app's hand-off,
// checks the order's signature with the partner's public key, shows subject and amount with Pay and
// Cancel, tells the group-buy server's notify address of a payment, and returns to the app with a
// result signed by the service's own key. Its keys live in one 0600 file under its data location,
// made on first use; none is built in.
class PaymentApp : public QObject {
    Q_OBJECT
public:
    static constexpr int kBadOrder = platform::PaymentClient::kRefused;
    static inline const QString kBadOrderMemo = QStringLiteral("订单信息验证失败");
    static inline const QString kCancelledMemo = QStringLiteral("用户中途取消");

    // What the app's configuration needs to pay through this stand-in.
    struct AppKeys {
        QString partner;
        QString partnerPrivateKey; // the app signs its orders with it
        QString servicePublicKey;  // the app checks the results with it
    };

    // The keys are kept in `stateFile`: by default the file the app names in $CITYPORTAL_PAYMENT_KEYS (the
    // one its config records), else "payment-service.json" under the data location.
    explicit PaymentApp(QString stateFile = defaultStateFile(), QObject* parent = nullptr);
    ~PaymentApp() override;

    static QString defaultStateFile();
    QString stateFile() const { return m_stateFile; }

    // Registers a partner with a fresh key pair and answers what its app needs; the service's own key
    // pair is made on first use and kept. Empty keys when a key cannot be made or kept.
    AppKeys issueAppKeys(const QString& partner);
    QString servicePublicKey();
    // Registers `partner` and puts its keys, `program` and the absolute path of this key file into the app's
    // JSON config file (0600), keeping what else it holds; false with `error` set when that fails.
    bool writeAppConfig(const QString& configFile, const QString& partner, const QString& program,
                        QString* error = nullptr);

    // Where the answer goes: the app's return URL is handed to this (in the program: to the running app).
    void setReturnToApp(std::function<void(const QUrl&)> returnToApp) { m_returnToApp = std::move(returnToApp); }

    // Takes a hand-off address; false (and nothing shown) when it is not one or another order is open.
    bool open(const QUrl& handOff);

    PaymentSheet* sheet() const { return m_sheet; }
    // The sheet's buttons.
    void pay();
    void cancel();

    // Fields of the order shown now.
    QMap<QString, QString> order() const { return m_order; }

Q_SIGNALS:
    // The app was answered with this URL.
    void returned(const QUrl& url);
    // The group-buy server answered the payment notice (its HTTP status; 0 when none came).
    void notified(int statusCode);

private:
    QJsonObject readState() const;
    bool writeState(const QJsonObject& state) const;
    bool ensureServiceKeys();
    // The order's text before its signature when the signature is the registered partner's; else nothing.
    std::optional<QString> verifiedOrder(const QString& orderString);
    void notifyServer(std::function<void()> then);
    void answer(int status, const QString& memo, const QString& result);

    QString m_stateFile;
    QString m_servicePublicKey;
    QString m_servicePrivateKey;
    std::function<void(const QUrl&)> m_returnToApp;
    QPointer<PaymentSheet> m_sheet;
    QString m_returnScheme;
    QString m_signedOrder;
    QMap<QString, QString> m_order;
    bool m_open = false; // an order is shown and not yet answered
    bool m_busy = false; // paying: the notice is on its way
};
