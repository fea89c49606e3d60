// The payment order on any text, through the app's and the stand-in client's readers: an order made of
// quote-free fields reads back field by field; a signed order string splits back into its text and a
// signature that verifies, and another order's signature does not; a hand-off address carries the
// order string and the return scheme back whole; and the readers take any text without a crash, giving
// only what their form allows. Signing runs under a small key pair made for this run (a test key).

#include <QJsonValue>
#include <QStringList>
#include <QUrl>

#include "FuzzCheck.h"
#include "SignedOrder.h"
#include "TestKeys.h"
#include "common/PaymentOrder.h"
#include "core/Money.h"
#include "platform/outside/PaymentClient.h"
#include "platform/services/Rsa.h"

namespace {

using platform::PaymentClient;
using platform::PaymentHandOff;
namespace rsa = platform::rsa;

using fuzz::testKeys;

const QString kOtherSpec = QStringLiteral("partner=\"2088\"&out_trade_no=\"another order\"");

// kOtherSpec's order string, signed once: its signature goes with the inputs that are not signed.
const QString& otherOrderString() {
    static const QString text = payment::orderString(kOtherSpec, testKeys().privateKeyBase64).value_or(QString());
    return text;
}

void checkHandOff(const QString& dataString) {
    const PaymentHandOff handOff{dataString, payment::kAppScheme, QStringLiteral("SafePay")};
    const std::optional<PaymentHandOff> back =
        PaymentClient::readHandOff(PaymentClient::handOffUrl(PaymentClient::appSchemes().first(), handOff));
    FUZZ_CHECK(back.has_value() == !dataString.isEmpty(), "a hand-off with an order reads back");
    if (back)
        FUZZ_CHECK(back->dataString == dataString && back->fromAppUrlScheme == payment::kAppScheme,
                   "the order string and the return scheme come back whole");
}

void checkOrder(const QString& text, bool signHere) {
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.resize(7);
    const std::optional<QString> fee = payment::totalFee(QJsonValue(lines.at(5)));
    if (fee) {
        FUZZ_CHECK(*fee == lines.at(5), "an amount in text stays as it came");
        const std::optional<qint64> cents = money::toCents(*fee);
        FUZZ_CHECK(cents && *cents > 0, "an amount to pay is positive");
    }
    const payment::Order order{payment::quoteFree(lines.at(0)), payment::quoteFree(lines.at(1)),
                               payment::quoteFree(lines.at(2)), payment::quoteFree(lines.at(3)),
                               payment::quoteFree(lines.at(4)), fee.value_or(QStringLiteral("0.01")),
                               payment::quoteFree(lines.at(6))};
    FUZZ_CHECK(payment::isUsableTradeNo(order.tradeNo) == !order.tradeNo.isEmpty(), "a quote-free number is usable");
    const QString spec = order.spec();
    const std::optional<QMap<QString, QString>> fields = PaymentClient::orderFields(spec);
    FUZZ_CHECK(fields && fields->size() == 7, "the order reads back");
    FUZZ_CHECK(fields->value(QStringLiteral("partner")) == order.partner &&
                   fields->value(QStringLiteral("seller")) == order.seller &&
                   fields->value(QStringLiteral("out_trade_no")) == order.tradeNo &&
                   fields->value(QStringLiteral("subject")) == order.subject &&
                   fields->value(QStringLiteral("body")) == order.body &&
                   fields->value(QStringLiteral("total_fee")) == order.totalFee &&
                   fields->value(QStringLiteral("notify_url")) == order.notifyUrl,
               "every field reads back as it was");

    // One input in two is signed, the others carry another order's signature, which must not verify.
    const QString orderString = signHere ? payment::orderString(spec, testKeys().privateKeyBase64).value_or(QString())
                                         : spec + otherOrderString().mid(kOtherSpec.size());
    FUZZ_CHECK(!orderString.isEmpty(), "the test key signs");
    const std::optional<signedorder::Parts> parts = signedorder::read(orderString);
    FUZZ_CHECK(parts && parts->spec == spec && parts->signType == QLatin1String("RSA"), "the stand-in reads the order");
    FUZZ_CHECK(rsa::verify(spec.toUtf8(), parts->signature, testKeys().publicKeyBase64) ==
                   (signHere || spec == kOtherSpec),
               "only the order's own signature verifies");
    checkHandOff(orderString);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    FUZZ_CHECK(!otherOrderString().isEmpty(), "a test key pair");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    checkOrder(text, size == 0 || data[0] % 2 == 0);

    // The input itself through each reader.
    if (const std::optional<QMap<QString, QString>> fields = PaymentClient::orderFields(text)) {
        for (auto it = fields->cbegin(); it != fields->cend(); ++it) {
            FUZZ_CHECK(!it.key().isEmpty() && !it.key().contains(QLatin1Char('&')) &&
                           !it.key().contains(QLatin1Char('"')),
                       "a key is a name");
            FUZZ_CHECK(!it.value().contains(QLatin1Char('"')), "a value stays inside its quotes");
        }
    }
    if (const std::optional<signedorder::Parts> parts = signedorder::read(text))
        FUZZ_CHECK(text.startsWith(parts->spec) && QStringView(text).sliced(parts->spec.size()).startsWith(u"&sign=\""),
                   "the signed text is what stands before the signature");
    if (const std::optional<PaymentHandOff> handOff = PaymentClient::readHandOff(QUrl(text)))
        FUZZ_CHECK(!handOff->dataString.isEmpty() && !handOff->fromAppUrlScheme.isEmpty(), "a hand-off names an order");
    checkHandOff(text);
    return 0;
}
