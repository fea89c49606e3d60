/*
 * Acts as the payment app for this program. pay() records each order, signs the order's
 * description with an RSA key pair kept on disk and, on the next event-loop turn, hands the caller
 * a return URL whose JSON answer reports success. handleOpenUrl() parses such a URL back into a
 * PaymentResult, splitting the answer at the same sign_type and sign markers pay() writes, so the
 * caller can check the signature against servicePublicKey(). ensureKeyPair() loads or makes the
 * keys before the first signature or public key is needed.
 */
#include "platform/services/PaymentClient.h"

#include "platform/services/Base64.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/OutsideCalls.h"
#include "platform/services/Rsa.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <algorithm>

namespace platform {

namespace {
// Together with kSignMarker this gives the layout pay() writes and splitResult() reads: the signed
// text, then &sign_type="RSA"&sign="<Base64>".
const QString kTypeMarker = QStringLiteral("&sign_type=\"");
const QString kSignMarker = QStringLiteral("sign=\"");

QString servicePath() {
    return outside::statePath(QStringLiteral("payment-service.json"));
}

// Splits a successful answer into the signed part, the sign type and the signature; a part whose
// markers are missing stays empty.
void splitResult(const QString& result, PaymentResult& out) {
    qsizetype cursor = 0;
    // For a="1"&sign_type="RSA"&sign="XYZ" this gives resultString a="1", signType RSA and
    // signString XYZ. Without the type marker, resultString stays empty even if a signature is
    // found.
    const qsizetype typeAt = result.indexOf(kTypeMarker);
    if (typeAt >= 0) {
        out.resultString = result.left(typeAt);
        const qsizetype start = typeAt + kTypeMarker.size();
        const qsizetype end = result.indexOf(QLatin1Char('"'), start);
        if (end >= 0) {
            out.signType = result.mid(start, end - start);
            cursor = end + 1;
        } else {
            cursor = start;
        }
    }
    // When the type marker was found, searching starts after the type value, so a sign=" inside
    // the signed text is never taken for the signature.
    const qsizetype signAt = result.indexOf(kSignMarker, cursor);
    if (signAt >= 0) {
        const qsizetype start = signAt + kSignMarker.size();
        const qsizetype end = result.indexOf(QLatin1Char('"'), start);
        if (end >= 0)
            out.signString = result.mid(start, end - start);
    }
}

// The order description the partner signed: the order string without the partner's own signature fields.
QString orderDescription(const QString& orderString) {
    // The cut falls at the earlier marker: a="1"&sign="s"&sign_type="RSA" gives a="1". With
    // neither marker, the whole string is signed.
    qsizetype cut = orderString.size();
    for (const QString& marker : {QStringLiteral("&sign=\""), kTypeMarker}) {
        const qsizetype at = orderString.indexOf(marker);
        if (at >= 0)
            cut = std::min(cut, at);
    }
    return orderString.left(cut);
}
} // namespace

PaymentClient& PaymentClient::shared() {
    static PaymentClient client;
    return client;
}

PaymentClient::PaymentClient(QObject* parent)
    : QObject(parent) {}

QString PaymentClient::filePath() const {
    return outside::statePath(QStringLiteral("payment.json"));
}

bool PaymentClient::isInstalled() const {
    // Any value other than "1", or no value at all, counts as installed.
    return qEnvironmentVariable("CITYPORTAL_PAYMENT_MISSING") != QLatin1String("1");
}

std::optional<PaymentResult> PaymentClient::handleOpenUrl(const QUrl& url) {
    OutsideCalls::record(QStringLiteral("payment.openUrl"));
    // The host is compared in any letter case. Any other URL yields no result and is logged
    // through log::describe, which masks secret query items.
    if (url.host().compare(QLatin1String("safepay"), Qt::CaseInsensitive) != 0) {
        log::line(QStringLiteral("payment: not a payment return: %1").arg(log::describe(url)));
        return std::nullopt;
    }
    // Reverses pay()'s encoding: the encoded query is decoded once to UTF-8 and parsed. Text that
    // is not a JSON object gives an empty object, and the result keeps its failure defaults.
    const QString text = QString::fromUtf8(QByteArray::fromPercentEncoding(url.query(QUrl::FullyEncoded).toLatin1()));
    const QJsonObject answer = QJsonDocument::fromJson(text.toUtf8()).object();

    PaymentResult result;
    result.statusCode = kFailed;
    result.statusMessage = QStringLiteral("订单支付失败");
    const QJsonValue memo = answer.value(QStringLiteral("memo"));
    if (memo.isObject()) {
        // ResultStatus may be the string "9000" that pay() sends; json::integer reads its digits.
        // The clamp keeps integer()'s 64-bit saturation inside int.
        const qint64 status = json::integer(json::member(memo, QLatin1StringView("ResultStatus")));
        result.statusCode = int(std::clamp<qint64>(status, INT_MIN, INT_MAX));
        result.statusMessage = json::text(json::member(memo, QLatin1StringView("memo")));
        // Only success carries a signed part; for any other status the three result strings stay
        // empty.
        if (result.statusCode == kSucceeded)
            splitResult(json::textOrEmpty(json::member(memo, QLatin1StringView("result"))), result);
    }
    log::line(QStringLiteral("payment: returned with status %1").arg(result.statusCode));
    return result;
}

void PaymentClient::pay(const QString& orderString, const QString& appScheme, std::function<void(QUrl)> openUrl) {
    OutsideCalls::record(QStringLiteral("payment.pay"));
    if (!isInstalled()) {
        log::line(QStringLiteral("payment: no payment app installed, order not handed over"));
        return;
    }
    // The whole list held in memory is rewritten to payment.json on each call, together with the
    // latest app scheme.
    m_orders.append(orderString);
    QJsonArray orders;
    for (const QString& order : std::as_const(m_orders))
        orders.append(order);
    outside::writeState(filePath(),
                        QJsonObject{{QStringLiteral("appScheme"), appScheme}, {QStringLiteral("orders"), orders}});
    log::line(QStringLiteral("payment: order handed over, returning to %1").arg(appScheme));

    // If signing fails, nothing is sent and openUrl is never called, though the order stays
    // recorded.
    ensureKeyPair();
    const QString signedPart = orderDescription(orderString);
    const std::optional<QByteArray> signature = rsa::sign(signedPart.toUtf8(), m_privateKey);
    if (!signature) {
        log::line(QStringLiteral("payment: the service could not sign its answer"));
        return;
    }
    // Produces <description>&sign_type="RSA"&sign="<Base64>", the form splitResult reads back.
    const QString result = signedPart + kTypeMarker + QStringLiteral("RSA\"&") + kSignMarker +
                           QString::fromLatin1(base64::encode(*signature)) + QLatin1Char('"');
    const QJsonObject answer{
        {QStringLiteral("memo"), QJsonObject{{QStringLiteral("ResultStatus"), QStringLiteral("9000")},
                                             {QStringLiteral("memo"), QString()},
                                             {QStringLiteral("result"), result}}},
        {QStringLiteral("requestType"), QStringLiteral("safepay")}};
    // The whole compact JSON is percent-encoded so it travels as one query, and handleOpenUrl
    // decodes it once.
    const QByteArray query =
        QUrl::toPercentEncoding(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
    const QUrl returnUrl(appScheme + QStringLiteral("://safepay/?") + QString::fromLatin1(query));
    // With this client as the context, the callback runs on the next event-loop turn and is
    // dropped if the client is destroyed first. An empty openUrl is skipped.
    QTimer::singleShot(0, this, [openUrl = std::move(openUrl), returnUrl] {
        if (openUrl)
            openUrl(returnUrl);
    });
}

QString PaymentClient::servicePublicKey() {
    ensureKeyPair();
    return m_publicKey;
}

void PaymentClient::ensureKeyPair() {
    // Once a public key is loaded or made, later calls reuse it without reading the file.
    if (!m_publicKey.isEmpty())
        return;
    const QJsonObject stored = outside::readState(servicePath());
    m_publicKey = stored.value(QStringLiteral("publicKey")).toString();
    m_privateKey = stored.value(QStringLiteral("privateKey")).toString();
    // Both keys are needed. If either is missing from the file, a new pair replaces both and is
    // written back.
    if (!m_publicKey.isEmpty() && !m_privateKey.isEmpty())
        return;
    const rsa::KeyPair pair = rsa::generateKeyPair();
    m_publicKey = pair.publicKeyBase64;
    m_privateKey = pair.privateKeyBase64;
    // The stand-in's own key, made on this machine; kept so the public key stays the same across runs.
    outside::writeState(servicePath(), QJsonObject{{QStringLiteral("publicKey"), m_publicKey},
                                                   {QStringLiteral("privateKey"), m_privateKey}});
}

} // namespace platform
