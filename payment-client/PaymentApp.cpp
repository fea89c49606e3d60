/*
 * Plays both the payment client and the service behind it: keys live in a JSON state file, `open`
 * takes a hand-off and shows the order on a reused sheet, and `pay` or `cancel` ends it through
 * `answer`. An order is shown as payable only when its signature checks against the partner key
 * that `issueAppKeys` last stored, so registration comes before any hand-off. Paying first posts a
 * signed notice to the order's notify_url, then returns a result signed with the service's private
 * key. `m_open`, `m_busy`, `m_signedOrder` and `m_order` describe the one open order, and `answer`
 * resets them all.
 */
#include "PaymentApp.h"

#include "SignedOrder.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/net/HttpClient.h"
#include "platform/services/Base64.h"
#include "platform/services/Log.h"
#include "platform/services/PrivateFiles.h"
#include "platform/services/Rsa.h"

namespace rsa = platform::rsa;
using platform::PaymentClient;

namespace {

// Plain text keeps a subject from the hand-off from being read as rich text; the label is parented
// to the sheet, which owns and deletes it.
QLabel* sheetLabel(QWidget* parent, const QString& name, int pixelSize) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    return label;
}

// Signs the UTF-8 bytes and gives the signature in Base64, or an empty string when signing fails;
// `pay` treats that empty string as failure.
QString signatureOf(const QString& text, const QString& privateKey) {
    const std::optional<QByteArray> signature = rsa::sign(text.toUtf8(), privateKey);
    return signature ? QString::fromLatin1(platform::base64::encode(*signature)) : QString();
}

} // namespace

// The widgets stack top to bottom in this order; their object names let them be found with
// findChild.
PaymentSheet::PaymentSheet(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("paymentSheet"));
    setWindowTitle(QStringLiteral("付款"));
    setFixedSize(320, 260);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    m_subject = sheetLabel(this, QStringLiteral("paySubject"), 15);
    m_amount = sheetLabel(this, QStringLiteral("payAmount"), 28);
    m_message = sheetLabel(this, QStringLiteral("payMessage"), 14);
    m_pay = new QPushButton(QStringLiteral("付款"), this);
    m_pay->setObjectName(QStringLiteral("payButton"));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    for (QWidget* widget : std::initializer_list<QWidget*>{m_subject, m_amount, m_message, m_pay, m_cancel})
        layout->addWidget(widget);
}

// The same sheet is reused after a refusal, so Pay is shown again, the message cleared and the
// Cancel text put back.
void PaymentSheet::showOrder(const QString& subject, const QString& amount) {
    m_subject->setText(subject);
    m_amount->setText(QStringLiteral("¥") + amount);
    m_message->clear();
    m_pay->setVisible(true);
    m_cancel->setText(QStringLiteral("取消"));
}

// With Pay hidden only the back button is left; the app's cancel then answers kBadOrder because no
// signed order is kept.
void PaymentSheet::showRefusal(const QString& reason) {
    m_subject->clear();
    m_amount->clear();
    m_message->setText(reason);
    m_pay->setVisible(false);
    m_cancel->setText(QStringLiteral("返回"));
}

// PaymentApp connects `closed` to `cancel`, so closing the window answers the app like the Cancel
// button.
void PaymentSheet::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    Q_EMIT closed();
}

QString PaymentSheet::subject() const {
    return m_subject->text();
}

// The text includes the "¥" that `showOrder` puts in front of the amount.
QString PaymentSheet::amount() const {
    return m_amount->text();
}

QString PaymentSheet::message() const {
    return m_message->text();
}

// Nothing is read here; the service keys are loaded on first need by `ensureServiceKeys`.
PaymentApp::PaymentApp(QString stateFile, QObject* parent)
    : QObject(parent)
    , m_stateFile(std::move(stateFile)) {}

// The sheet is made without a parent, so it is deleted here; the QPointer is null if the sheet was
// already destroyed.
PaymentApp::~PaymentApp() {
    delete m_sheet.data();
}

// A non-empty variable wins; otherwise the file is "payment-service.json" in the data location,
// e.g. "<data>/payment-service.json".
QString PaymentApp::defaultStateFile() {
    const QString named = qEnvironmentVariable(PaymentClient::kKeyFileVariable);
    return named.isEmpty() ? platform::dataLocation() + QStringLiteral("/payment-service.json") : named;
}

// Issues the keys first, which also records the partner in the state file; an empty private key
// means no key could be made or stored.
bool PaymentApp::writeAppConfig(const QString& configFile, const QString& partner, const QString& program,
                                QString* error) {
    const AppKeys keys = issueAppKeys(partner);
    if (keys.partnerPrivateKey.isEmpty()) {
        if (error)
            *error = QStringLiteral("cannot make the payment keys in %1").arg(m_stateFile);
        return false;
    }
    QJsonObject config;
    QFile existing(configFile);
    // A missing or unparsable config gives an empty object, so the file is then written with only
    // these entries; otherwise its other entries are kept.
    if (existing.open(QIODevice::ReadOnly))
        config = QJsonDocument::fromJson(existing.readAll()).object();
    existing.close();
    QJsonObject configKeys = config.value(QStringLiteral("keys")).toObject();
    configKeys.insert(QStringLiteral("payment_partner"), keys.partner);
    // The seller entry gets the same value as the partner.
    configKeys.insert(QStringLiteral("payment_seller"), keys.partner);
    configKeys.insert(QStringLiteral("payment_private_key"), keys.partnerPrivateKey);
    configKeys.insert(QStringLiteral("payment_public_key"), keys.servicePublicKey);
    config.insert(QStringLiteral("keys"), configKeys);
    config.insert(QStringLiteral("payment_client"), program);
    // The app hands this path back when it starts the program, whatever data folder either runs with.
    config.insert(QStringLiteral("payment_client_keys"), QFileInfo(m_stateFile).absoluteFilePath());
    // It holds a private key: the owner's alone.
    return platform::writePrivateFile(configFile, QJsonDocument(config).toJson(QJsonDocument::Indented), error);
}

// A missing, unreadable or non-object file gives an empty object, so every lookup then yields an
// empty string.
QJsonObject PaymentApp::readState() const {
    QFile file(m_stateFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool PaymentApp::writeState(const QJsonObject& state) const {
    // Private keys: the file is the owner's alone, in a folder only the owner can enter.
    QString error;
    if (!platform::makePrivateFolder(QFileInfo(m_stateFile).absolutePath()) ||
        !platform::writePrivateFile(m_stateFile, QJsonDocument(state).toJson(QJsonDocument::Indented), &error)) {
        platform::log::line(QStringLiteral("payment service: cannot keep its keys in %1: %2").arg(m_stateFile, error));
        return false;
    }
    return true;
}

// Keys are cached after the first success. A pair is read back only when both halves are in the
// file; a new pair is cached only after it was written, so memory never holds a pair the file
// lacks.
bool PaymentApp::ensureServiceKeys() {
    if (!m_servicePublicKey.isEmpty())
        return true;
    QJsonObject state = readState();
    const QString publicKey = state.value(QStringLiteral("servicePublicKey")).toString();
    const QString privateKey = state.value(QStringLiteral("servicePrivateKey")).toString();
    if (!publicKey.isEmpty() && !privateKey.isEmpty()) {
        m_servicePublicKey = publicKey;
        m_servicePrivateKey = privateKey;
        return true;
    }
    // When either half is missing, a fresh pair replaces both.
    const rsa::KeyPair pair = rsa::generateKeyPair();
    if (pair.publicKeyBase64.isEmpty())
        return false;
    state.insert(QStringLiteral("servicePublicKey"), pair.publicKeyBase64);
    state.insert(QStringLiteral("servicePrivateKey"), pair.privateKeyBase64);
    if (!writeState(state))
        return false;
    m_servicePublicKey = pair.publicKeyBase64;
    m_servicePrivateKey = pair.privateKeyBase64;
    platform::log::line(QStringLiteral("payment service: made its key pair in %1").arg(m_stateFile));
    return true;
}

QString PaymentApp::servicePublicKey() {
    return ensureServiceKeys() ? m_servicePublicKey : QString();
}

// Each call makes a new partner pair and overwrites `partner` and `partnerPublicKey`, so orders
// signed with an earlier private key stop verifying; the partner's private key is only returned,
// never stored.
PaymentApp::AppKeys PaymentApp::issueAppKeys(const QString& partner) {
    if (!ensureServiceKeys())
        return {};
    const rsa::KeyPair pair = rsa::generateKeyPair();
    if (pair.publicKeyBase64.isEmpty())
        return {};
    QJsonObject state = readState();
    state.insert(QStringLiteral("partner"), partner);
    state.insert(QStringLiteral("partnerPublicKey"), pair.publicKeyBase64);
    if (!writeState(state))
        return {};
    return AppKeys{partner, pair.privateKeyBase64, m_servicePublicKey};
}

// The state is read on each call, so a partner registered by another instance is seen. The order
// must be signed "RSA" over its spec with the registered key, and its own partner field must name
// the registered partner.
std::optional<QString> PaymentApp::verifiedOrder(const QString& orderString) {
    const std::optional<signedorder::Parts> parts = signedorder::read(orderString);
    if (!parts)
        return std::nullopt;
    const QJsonObject state = readState();
    const QString partnerKey = state.value(QStringLiteral("partnerPublicKey")).toString();
    if (parts->signType != QLatin1String("RSA") || !rsa::verify(parts->spec.toUtf8(), parts->signature, partnerKey))
        return std::nullopt;
    const std::optional<QMap<QString, QString>> fields = PaymentClient::orderFields(parts->spec);
    if (!fields || fields->value(QStringLiteral("partner")) != state.value(QStringLiteral("partner")).toString())
        return std::nullopt;
    return parts->spec;
}

// A second hand-off is refused while one is open. Even a refused order counts as open until
// answered, so the person must go back before another hand-off is taken.
bool PaymentApp::open(const QUrl& address) {
    const std::optional<platform::PaymentHandOff> handOff = PaymentClient::readHandOff(address);
    if (!handOff || m_open) {
        platform::log::line(QStringLiteral("payment client: not a payment hand-off, or a payment is already open"));
        return false;
    }
    m_open = true;
    m_returnScheme = handOff->fromAppUrlScheme;
    // Created and connected once; a recreated sheet, after the QPointer went null, is connected
    // again.
    if (!m_sheet) {
        m_sheet = new PaymentSheet;
        connect(m_sheet->payButton(), &QPushButton::clicked, this, &PaymentApp::pay);
        connect(m_sheet->cancelButton(), &QPushButton::clicked, this, &PaymentApp::cancel);
        // Closing the window is the same as cancelling, so the app always gets its answer.
        connect(m_sheet, &PaymentSheet::closed, this, &PaymentApp::cancel);
    }
    const std::optional<QString> spec = verifiedOrder(handOff->dataString);
    if (spec) {
        m_signedOrder = *spec;
        // The fields are parsed again from the same spec that `verifiedOrder` accepted.
        m_order = PaymentClient::orderFields(*spec).value_or(QMap<QString, QString>());
        m_sheet->showOrder(m_order.value(QStringLiteral("subject")), m_order.value(QStringLiteral("total_fee")));
        platform::log::line(
            QStringLiteral("payment client: order %1 for %2")
                .arg(m_order.value(QStringLiteral("out_trade_no")), m_order.value(QStringLiteral("total_fee"))));
    } else {
        m_signedOrder.clear();
        m_order.clear();
        m_sheet->showRefusal(kBadOrderMemo);
        platform::log::line(QStringLiteral("payment client: the order's signature is not the partner's"));
    }
    m_sheet->show();
    m_sheet->raise();
    return true;
}

// The `m_busy` guard stops a second click during the notice; an empty signed order means the sheet
// shows a refusal. Pay stays disabled until `answer` enables it again.
void PaymentApp::pay() {
    if (m_busy || !m_open || m_signedOrder.isEmpty())
        return;
    m_busy = true;
    m_sheet->payButton()->setEnabled(false);
    notifyServer([this] {
        // The result names the order as the partner signed it, and its success; the service signs it.
        const QString result = m_signedOrder + QStringLiteral("&success=\"true\"");
        const QString signature = signatureOf(result, m_servicePrivateKey);
        if (signature.isEmpty()) {
            answer(kBadOrder, QStringLiteral("支付服务签名失败"), QString());
            return;
        }
        answer(PaymentClient::kSucceeded, QString(),
               result + QStringLiteral("&sign_type=\"RSA\"&sign=\"") + signature + QLatin1Char('"'));
    });
}

// Ignored while the notice is on its way, so closing the window then does not answer the app.
void PaymentApp::cancel() {
    if (m_busy || !m_open)
        return;
    if (m_signedOrder.isEmpty())
        answer(kBadOrder, kBadOrderMemo, QString());
    else
        answer(PaymentClient::kCancelled, kCancelledMemo, QString());
}

// `then` runs once on each path: at once with notified(0) when the address is unusable or the keys
// cannot be had, otherwise after the server's answer or error.
void PaymentApp::notifyServer(std::function<void()> then) {
    const QUrl address(m_order.value(QStringLiteral("notify_url")), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!ensureServiceKeys() || !address.isValid() || address.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        platform::log::line(QStringLiteral("payment service: no usable notify address"));
        Q_EMIT notified(0);
        then();
        return;
    }
    platform::Form form{{QStringLiteral("notify_type"), QStringLiteral("trade_status_sync")},
                        {QStringLiteral("out_trade_no"), m_order.value(QStringLiteral("out_trade_no"))},
                        {QStringLiteral("partner"), m_order.value(QStringLiteral("partner"))},
                        {QStringLiteral("subject"), m_order.value(QStringLiteral("subject"))},
                        {QStringLiteral("total_fee"), m_order.value(QStringLiteral("total_fee"))},
                        {QStringLiteral("trade_status"), QStringLiteral("TRADE_SUCCESS")}};
    // The notice is signed over its fields in name order, as "name=value" joined by "&".
    QStringList pairs;
    // The form's fields come out in name order: notify_type, out_trade_no, partner, subject,
    // total_fee, trade_status; sign_type and sign are added after the text is joined, so they are
    // not signed.
    for (auto it = form.cbegin(); it != form.cend(); ++it)
        pairs << it.key() + QLatin1Char('=') + it.value().toString();
    form.insert(QStringLiteral("sign_type"), QStringLiteral("RSA"));
    form.insert(QStringLiteral("sign"), signatureOf(pairs.join(QLatin1Char('&')), m_servicePrivateKey));

    platform::HttpClient client(address);
    platform::HttpRequest request;
    request.path = address.toString(QUrl::FullyEncoded);
    request.form = form;
    // Shared so both callbacks call the same function object.
    auto finish = std::make_shared<std::function<void()>>(std::move(then));
    client.startPlain(
        request, this,
        [this, finish](const platform::HttpResponse& response) {
            platform::log::line(QStringLiteral("payment service: notified, %1").arg(response.statusCode));
            Q_EMIT notified(response.statusCode);
            (*finish)();
        },
        [this, finish](const platform::HttpResponse& response, const platform::HttpError& error) {
            platform::log::line(QStringLiteral("payment service: notice not taken: %1").arg(error.message));
            Q_EMIT notified(response.statusCode);
            (*finish)();
        });
}

// The URL is built first; `m_returnScheme` is not cleared, and the reset then lets the next `open`
// be accepted. `returned` is emitted before the URL is handed to the app's callback, when one is
// set.
void PaymentApp::answer(int status, const QString& memo, const QString& result) {
    const QUrl url = PaymentClient::returnUrl(m_returnScheme, status, memo, result);
    m_busy = false;
    m_open = false;
    m_signedOrder.clear();
    m_order.clear();
    if (m_sheet) {
        m_sheet->payButton()->setEnabled(true);
        m_sheet->hide();
    }
    platform::log::line(QStringLiteral("payment client: returning with status %1").arg(status));
    Q_EMIT returned(url);
    if (m_returnToApp)
        m_returnToApp(url);
}
