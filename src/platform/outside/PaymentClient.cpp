/*
 * Hands a payment order to an outside payment app through a URL and reads that app's answer back.
 * pay() builds a hand-off address with handOffUrl() for each scheme of appSchemes() in turn and
 * passes it to openApp(). openApp() uses the injected opener, or else starts the configured
 * program with the return channel and key file in its environment. On the first address that
 * opens, the order joins m_orders and the whole list is rewritten to the state file. The payment
 * side reads the order with readHandOff() and answers with returnUrl(), and handleOpenUrl() turns
 * that answer into a PaymentResult.
 */
#include "platform/outside/PaymentClient.h"

#include "platform/outside/OutsideCalls.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>

namespace platform {

namespace {
// The type marker holds the leading "&", so the signed part ends just before it; both markers
// include the opening quote of their value.
const QString kTypeMarker = QStringLiteral("&sign_type=\"");
const QString kSignMarker = QStringLiteral("sign=\"");

// Characters the phone's URL escaping of the hand-off leaves as they are.
const QByteArray kHandOffUnescaped = QByteArrayLiteral("!$&'()*+,-./:;=?@_~");

// Percent-decodes the encoded query itself and parses the whole of it as one JSON document; text
// that is not a JSON object gives an empty object, so every lookup by the callers then finds
// nothing.
QJsonObject jsonOfQuery(const QUrl& url) {
    const QByteArray text = QByteArray::fromPercentEncoding(url.query(QUrl::FullyEncoded).toLatin1());
    return QJsonDocument::fromJson(text).object();
}

// Splits a successful answer into the signed part, the sign type and the signature; a part whose
// markers are missing stays empty.
void splitResult(const QString& result, PaymentResult& out) {
    // Example: a="1"&sign_type="RSA"&sign="XYZ" gives resultString a="1", signType RSA, then the
    // sign search starts after the closing quote of RSA and finds XYZ. Searching from the cursor
    // keeps a sign=" inside the signed part from being taken.
    qsizetype cursor = 0;
    const qsizetype typeAt = result.indexOf(kTypeMarker);
    if (typeAt >= 0) {
        out.resultString = result.left(typeAt);
        const qsizetype start = typeAt + kTypeMarker.size();
        const qsizetype end = result.indexOf(QLatin1Char('"'), start);
        if (end >= 0) {
            out.signType = result.mid(start, end - start);
            cursor = end + 1;
        } else {
            // With no closing quote for the type, the sign is searched from just after the type
            // marker.
            cursor = start;
        }
    }
    // Without a type marker the cursor stays 0 and resultString stays empty, but a signature can
    // still be found.
    const qsizetype signAt = result.indexOf(kSignMarker, cursor);
    if (signAt >= 0) {
        const qsizetype start = signAt + kSignMarker.size();
        const qsizetype end = result.indexOf(QLatin1Char('"'), start);
        if (end >= 0)
            out.signString = result.mid(start, end - start);
    }
}

} // namespace

// Function-local static, made on the first call and shared by every later one.
PaymentClient& PaymentClient::shared() {
    static PaymentClient client;
    return client;
}

std::optional<PaymentResult> PaymentClient::handleOpenUrl(const QUrl& url) {
    OutsideCalls::record(QStringLiteral("payment.openUrl"));
    // Only the host is checked, in any letter case; the scheme may be anything.
    if (url.host().compare(QLatin1String("safepay"), Qt::CaseInsensitive) != 0) {
        log::line(QStringLiteral("payment: not a payment return: %1").arg(log::describe(url)));
        return std::nullopt;
    }
    const QJsonObject answer = jsonOfQuery(url);

    PaymentResult result;
    // The failure code and its fixed message stand when the answer has no memo object.
    result.statusCode = kFailed;
    result.statusMessage = QStringLiteral("订单支付失败");
    const QJsonValue memo = answer.value(QStringLiteral("memo"));
    if (memo.isObject()) {
        const qint64 status = json::integer(json::member(memo, QLatin1StringView("ResultStatus")));
        // Clamped so a status outside int range cannot wrap; 9000 passes through unchanged.
        result.statusCode = int(std::clamp<qint64>(status, INT_MIN, INT_MAX));
        result.statusMessage = json::text(json::member(memo, QLatin1StringView("memo")));
        // Only a success carries a result to split; for any other status the result fields stay
        // empty.
        if (result.statusCode == kSucceeded)
            splitResult(json::textOrEmpty(json::member(memo, QLatin1StringView("result"))), result);
    }
    log::line(QStringLiteral("payment: returned with status %1").arg(result.statusCode));
    return result;
}

PaymentClient::PaymentClient(QObject* parent)
    : QObject(parent) {}

QString PaymentClient::filePath() const {
    return outside::statePath(QStringLiteral("payment.json"));
}

// pay() tries these in this order, and the default opener answers only the first.
QStringList PaymentClient::appSchemes() {
    return {QStringLiteral("safepayclient"), QStringLiteral("safepayclient-lite")};
}

QUrl PaymentClient::handOffUrl(const QString& paymentAppScheme, const PaymentHandOff& handOff) {
    const QJsonObject object{{QStringLiteral("dataString"), handOff.dataString},
                             {QStringLiteral("fromAppUrlScheme"), handOff.fromAppUrlScheme},
                             {QStringLiteral("requestType"), handOff.requestType}};
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // The characters of kHandOffUnescaped stay as they are, while quotes, braces and spaces are
    // escaped; fromEncoded takes the bytes as already encoded.
    return QUrl::fromEncoded(paymentAppScheme.toLatin1() + "://pay/?" + json.toPercentEncoding(kHandOffUnescaped));
}

std::optional<PaymentHandOff> PaymentClient::readHandOff(const QUrl& url) {
    // Both the scheme (one of appSchemes()) and the host "pay" are compared in any letter case.
    if (!appSchemes().contains(url.scheme(), Qt::CaseInsensitive) ||
        url.host().compare(QLatin1String("pay"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QJsonObject object = jsonOfQuery(url);
    PaymentHandOff handOff;
    handOff.dataString = json::textOrEmpty(object.value(QStringLiteral("dataString")));
    handOff.fromAppUrlScheme = json::textOrEmpty(object.value(QStringLiteral("fromAppUrlScheme")));
    handOff.requestType = json::textOrEmpty(object.value(QStringLiteral("requestType")));
    // The scheme becomes the start of the return address: a letter, then letters, digits, "+", "-", ".".
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
    // An empty order string or a return scheme outside that pattern rejects the whole hand-off.
    if (handOff.dataString.isEmpty() || !scheme.match(handOff.fromAppUrlScheme).hasMatch())
        return std::nullopt;
    return handOff;
}

QUrl PaymentClient::returnUrl(const QString& appScheme, int status, const QString& memo, const QString& result) {
    // The status is written as decimal text, not as a JSON number.
    QJsonObject fields{{QStringLiteral("ResultStatus"), QString::number(status)}, {QStringLiteral("result"), result}};
    // A null memo is left out, but an empty non-null one is written as "".
    if (!memo.isNull())
        fields.insert(QStringLiteral("memo"), memo);
    const QJsonObject answer{{QStringLiteral("memo"), fields},
                             {QStringLiteral("requestType"), QStringLiteral("safepay")}};
    const QByteArray json = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    // Default escaping: only letters, digits and -._~ stay unescaped.
    return QUrl::fromEncoded(appScheme.toLatin1() + "://safepay/?" + json.toPercentEncoding());
}

// Example: a="1"&b="x=y" gives {a: 1, b: x=y}; a value runs to the next quote, so it cannot hold
// one. An empty text gives an empty map.
std::optional<QMap<QString, QString>> PaymentClient::orderFields(const QString& text) {
    QMap<QString, QString> fields;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype equals = text.indexOf(QStringLiteral("=\""), at);
        // No =" at all, or one right at the cursor (an empty key), ends the parse as invalid.
        if (equals <= at)
            return std::nullopt;
        const QString key = text.mid(at, equals - at);
        const qsizetype close = text.indexOf(QLatin1Char('"'), equals + 2);
        // Rejects an unclosed value, a key holding "&" or a quote, and a key already seen.
        if (close < 0 || key.contains(QLatin1Char('&')) || key.contains(QLatin1Char('"')) || fields.contains(key))
            return std::nullopt;
        fields.insert(key, text.mid(equals + 2, close - equals - 2));
        at = close + 1;
        if (at == text.size())
            break;
        // Fields are joined by "&", and the text does not end with one.
        if (text.at(at) != QLatin1Char('&') || at + 1 == text.size())
            return std::nullopt;
        ++at;
    }
    return fields;
}

void PaymentClient::setAppOpener(AppOpener opener) {
    // openApp() tests the function itself, so moving in a null opener brings back the default.
    m_opener = std::move(opener);
}

bool PaymentClient::openApp(const QUrl& address) const {
    // An injected opener takes every address, with no scheme check.
    if (m_opener)
        return m_opener(address);
    // The payment program answers its first scheme only.
    if (m_program.isEmpty() || address.scheme() != appSchemes().constFirst())
        return false;
    const QFileInfo program(m_program);
    // A missing or non-executable program counts as not installed, and nothing is started.
    if (!program.isFile() || !program.isExecutable())
        return false;
    QProcess process;
    process.setProgram(program.absoluteFilePath());
    // The whole encoded address is the program's single argument.
    process.setArguments({QString::fromLatin1(address.toEncoded())});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Each variable is added only when set; otherwise the program gets the inherited environment.
    if (!m_returnChannel.isEmpty())
        environment.insert(QLatin1String(kReturnChannelVariable), m_returnChannel);
    if (!m_keyFile.isEmpty())
        environment.insert(QLatin1String(kKeyFileVariable), m_keyFile);
    process.setProcessEnvironment(environment);
    // The program runs on its own; true means only that it started, and its answer comes later
    // through handleOpenUrl().
    return process.startDetached();
}

int PaymentClient::pay(const QString& orderString, const QString& appScheme) {
    OutsideCalls::record(QStringLiteral("payment.pay"));
    const PaymentHandOff handOff{orderString, appScheme, QStringLiteral("SafePay")};
    bool opened = false;
    // The first scheme whose address opens wins; later schemes are not tried.
    for (const QString& scheme : appSchemes()) {
        if (openApp(handOffUrl(scheme, handOff))) {
            opened = true;
            break;
        }
    }
    if (!opened) {
        log::line(QStringLiteral("payment: no payment app installed, order not handed over"));
        return kNotInstalled;
    }
    // Only orders actually handed over are kept; the file is rewritten with every order so far and
    // only the latest return scheme.
    m_orders.append(orderString);
    QJsonArray orders;
    for (const QString& order : std::as_const(m_orders))
        orders.append(order);
    outside::writeState(filePath(),
                        QJsonObject{{QStringLiteral("appScheme"), appScheme}, {QStringLiteral("orders"), orders}});
    log::line(QStringLiteral("payment: order handed over, returning to %1").arg(appScheme));
    return kHandedOver;
}

} // namespace platform
