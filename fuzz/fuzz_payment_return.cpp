// The payment return: any URL through the payment client's reading and the app's signature check, under
// a key pair made for this run (a test key). Nothing verifies that this run's key did not sign: an
// accepted signature is the one signing gives. Every answer, carried in a return URL the way the
// payment app builds it, reads back whole, and verifies only with its own signature; changed, it fails.

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "FuzzCheck.h"
#include "TestKeys.h"
#include "platform/outside/OutsideCalls.h"
#include "platform/outside/PaymentClient.h"
#include "platform/services/Base64.h"
#include "platform/services/Rsa.h"

namespace {

using platform::PaymentClient;
using platform::PaymentResult;
namespace rsa = platform::rsa;

using fuzz::testKeys;

PaymentClient& client() {
    static PaymentClient paymentClient;
    return paymentClient;
}

const QString kOtherAnswer = QStringLiteral("partner=\"2088\"&out_trade_no=\"another order\"");

// The signature of kOtherAnswer.
const std::optional<QByteArray>& otherSignature() {
    static const std::optional<QByteArray> signature = rsa::sign(kOtherAnswer.toUtf8(), testKeys().privateKeyBase64);
    return signature;
}

// As the app decides a return: succeeded and signed by the payment service's key.
bool accepted(const PaymentResult& result, QByteArray* signatureOut = nullptr) {
    if (result.statusCode != PaymentClient::kSucceeded)
        return false;
    const std::optional<QByteArray> signature = platform::base64::decodeStrict(result.signString.toUtf8());
    if (signatureOut && signature)
        *signatureOut = *signature;
    return signature && rsa::verify(result.resultString.toUtf8(), *signature, testKeys().publicKeyBase64);
}

// The return URL the payment app opens for a signed answer, as the command line hands it to the app.
QUrl returnUrl(const QString& signedPart, const QByteArray& signature) {
    const QString result = signedPart + QStringLiteral("&sign_type=\"RSA\"&sign=\"") +
                           QString::fromLatin1(platform::base64::encode(signature)) + QLatin1Char('"');
    const QJsonObject answer{
        {QStringLiteral("memo"), QJsonObject{{QStringLiteral("ResultStatus"), QStringLiteral("9000")},
                                             {QStringLiteral("memo"), QString()},
                                             {QStringLiteral("result"), result}}},
        {QStringLiteral("requestType"), QStringLiteral("safepay")}};
    const QByteArray query =
        QUrl::toPercentEncoding(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
    return QUrl(QStringLiteral("cityportalOnline://safepay/?") + QString::fromLatin1(query), QUrl::StrictMode);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    FUZZ_CHECK(!testKeys().privateKeyBase64.isEmpty() && otherSignature(), "a test key pair");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));

    // The input as the URL the app is opened with.
    const QUrl url(text, QUrl::StrictMode);
    const std::optional<PaymentResult> result = client().handleOpenUrl(url);
    FUZZ_CHECK(result.has_value() == (url.host().compare(QLatin1String("safepay"), Qt::CaseInsensitive) == 0),
               "only a safepay URL is a payment return");
    QByteArray acceptedSignature;
    if (result && accepted(*result, &acceptedSignature)) {
        const std::optional<QByteArray> genuine = rsa::sign(result->resultString.toUtf8(), testKeys().privateKeyBase64);
        FUZZ_CHECK(genuine && *genuine == acceptedSignature, "an accepted signature is the signer's own");
    }

    // The input as the signed part of an answer (the part ends where the signature fields start). One
    // input in two is signed, the others carry the signature of another answer, which must not verify.
    const QString signedPart = text.left(text.indexOf(QLatin1String("&sign_type=\"")));
    const bool signHere = size == 0 || data[0] % 2 == 0;
    const std::optional<QByteArray> signature =
        signHere ? rsa::sign(signedPart.toUtf8(), testKeys().privateKeyBase64) : otherSignature();
    FUZZ_CHECK(signature.has_value(), "the test key signs");
    const std::optional<PaymentResult> back = client().handleOpenUrl(returnUrl(signedPart, *signature));
    FUZZ_CHECK(back && back->statusCode == PaymentClient::kSucceeded, "a signed return succeeds");
    FUZZ_CHECK(back->resultString == signedPart && back->signType == QLatin1String("RSA") &&
                   back->signString == QString::fromLatin1(platform::base64::encode(*signature)),
               "the answer reads back whole");
    FUZZ_CHECK(accepted(*back) == (signHere || signedPart == kOtherAnswer), "only a signed answer verifies");
    if (signHere) {
        QByteArray changed = *signature;
        const qsizetype at = qsizetype(size % std::size_t(changed.size()));
        changed[at] = char(changed.at(at) ^ (1 + (size ? data[0] : 0) % 255));
        FUZZ_CHECK(!rsa::verify(signedPart.toUtf8(), changed, testKeys().publicKeyBase64), "a changed signature fails");
        FUZZ_CHECK(!rsa::verify((signedPart + QLatin1Char('.')).toUtf8(), *signature, testKeys().publicKeyBase64),
                   "a changed answer fails");
    }

    platform::OutsideCalls::clear(); // the journal would grow with every run
    return 0;
}
