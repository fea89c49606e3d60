// The JSON accessors and the reply envelopes on any reply: every value of a parsed document is read
// through every accessor. Properties: a value of the wrong shape reads as missing; the integer value
// agrees with the text form; text and integer readings match a plain reference (saturating at the
// 64-bit bounds); a number's text has no exponent and reads back as the same number; the envelope
// readers agree with the members they stand for.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <cmath>
#include <limits>

#include "FuzzCheck.h"
#include "core/Request.h"
#include "platform/services/Json.h"

namespace json = platform::json;

namespace {

// Caps the walk in LLVMFuzzerTestOneInput: once 4000 values are checked, whatever is still pending
// is left unchecked, so a wide or deep document still finishes quickly.
constexpr int kMaxValues = 4000;

// Leading white space, a sign and digits, added up in 128 bits and clamped once at the end.
qint64 referenceInteger(QStringView text) {
    qsizetype i = 0;
    // Skips any character QChar counts as a space. For example, "  -12x" skips two blanks, reads
    // the minus and the digits 1 and 2, stops at x and gives -12.
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    // 2^64 lies beyond both qint64 bounds. Capping the running sum there keeps any run of digits
    // from overflowing 128 bits, and the clamp below still saturates.
    const __int128 ceiling = static_cast<__int128>(1) << 64;
    __int128 value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i)
        value = std::min<__int128>(value * 10 + (text.at(i).unicode() - u'0'), ceiling);
    if (negative)
        value = -value;
    // "99999999999999999999" clamps to the qint64 maximum. "-9223372036854775808" is 2^63 negated,
    // exactly the minimum, so it passes through unchanged.
    value = std::clamp<__int128>(value, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    return static_cast<qint64>(value);
}

bool hasExponent(const QString& text) {
    return text.contains(u'e') || text.contains(u'E');
}

void checkValue(const QJsonValue& value) {
    // A list or object accessor must give Qt's own reading for a value of that shape, and an empty
    // one for any other shape.
    FUZZ_CHECK(value.isArray() ? json::list(value) == value.toArray() : json::list(value).isEmpty(), "list");
    FUZZ_CHECK(value.isObject() ? json::object(value) == value.toObject() : json::object(value).isEmpty(), "object");

    const QString text = json::text(value);
    // Only non-scalars are held to a null text; a scalar's text may be anything here.
    const bool scalar = value.isString() || value.isDouble() || value.isBool();
    if (!scalar)
        FUZZ_CHECK(text.isNull(), "no text form for null, undefined, lists and objects");
    const QString textOrEmpty = json::textOrEmpty(value);
    // textOrEmpty is never null, and it is empty exactly where text is null (a null and an empty
    // QString compare equal).
    FUZZ_CHECK(!textOrEmpty.isNull() && textOrEmpty == (text.isNull() ? QString() : text), "textOrEmpty");

    if (value.isString())
        FUZZ_CHECK(json::integerOfText(text) == referenceInteger(text), "integer of a text");
    if (value.isDouble()) {
        const double d = value.toDouble();
        // A non-finite double skips all these checks, the integer agreement included.
        if (std::isfinite(d)) {
            FUZZ_CHECK(!hasExponent(text), "number text without exponent");
            const QString decimal = json::decimal(d);
            bool ok = false;
            // The decimal form must spell the number in plain digits and parse back to the
            // identical double, so 1e20 must read as 100000000000000000000.
            FUZZ_CHECK(!hasExponent(decimal) && decimal.toDouble(&ok) == d && ok, "decimal reads back");
            FUZZ_CHECK(json::integer(value) == json::integerOfText(textOrEmpty), "integer agrees with the text");
        }
    } else {
        FUZZ_CHECK(json::integer(value) == json::integerOfText(textOrEmpty), "integer agrees with the text");
    }
}

void checkEnvelopes(const QJsonValue& reply) {
    // Both envelope layouts are checked, with the status read outside and inside.
    for (const bool inside : {false, true}) {
        const QJsonValue status = portal::plugin::status(reply, inside);
        FUZZ_CHECK(portal::plugin::statusValue(reply, inside) == json::integer(status), "status value");
        if (portal::plugin::statusIsOne(reply, inside))
            FUZZ_CHECK(portal::plugin::statusValue(reply, inside) == 1, "status \"1\" reads as 1");
    }
    FUZZ_CHECK(portal::plugin::msg(reply) == json::text(json::member(reply, QLatin1String("msg"))), "msg");
    (void)portal::plugin::activities(reply);
    // A reply counted as a success must carry an error member that reads as 0.
    if (portal::groupbuy::isSuccess(reply))
        FUZZ_CHECK(json::integer(json::member(reply, QLatin1String("error"))) == 0, "success has error 0");
    (void)portal::groupbuy::data(reply);
    (void)portal::groupbuy::failureMessage(reply);
    const QJsonValue variables = json::member(reply, QLatin1String("Variables"));
    FUZZ_CHECK(portal::mobileList(reply) == json::list(json::member(variables, QLatin1String("data"))), "mobile list");
    const QJsonValue data = json::member(reply, QLatin1String("data"));
    FUZZ_CHECK(portal::classifiedsList(reply) == json::list(json::member(data, QLatin1String("infolist"))),
               "classifieds list");
}

// A member name as a path: without dots it reads the member itself.
void checkPaths(const QJsonValue& value, const QString& key) {
    // A key with a character outside Latin-1 does not survive toLatin1, so the path would name
    // another member. Such keys, and dotted ones, only get a crash check.
    const QByteArray latin1 = key.toLatin1();
    const QLatin1StringView path(latin1);
    const QJsonValue found = json::path(value, path);
    if (!key.contains(u'.') && QString::fromLatin1(latin1) == key)
        FUZZ_CHECK(found == json::member(value, path), "a path of one member");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    const QString raw = QString::fromUtf8(input);
    // Invalid UTF-8 in the raw bytes has already become replacement characters, which the
    // reference reads the same way.
    FUZZ_CHECK(json::integerOfText(raw) == referenceInteger(raw), "integer of the raw text");
    (void)json::path(QJsonValue(raw), QLatin1StringView(input));

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(input, &error);
    // A parse failure or a scalar document leaves a single Undefined value to walk.
    const QJsonValue root = document.isObject()  ? QJsonValue(document.object())
                            : document.isArray() ? QJsonValue(document.array())
                                                 : QJsonValue(QJsonValue::Undefined);
    QList<QJsonValue> pending{root};
    int seen = 0;
    // takeLast makes this a depth-first walk. The post-increment counts every value taken, so at
    // most kMaxValues values are checked.
    while (!pending.isEmpty() && seen++ < kMaxValues) {
        const QJsonValue value = pending.takeLast();
        checkValue(value);
        checkEnvelopes(value);
        if (value.isArray()) {
            for (const QJsonValue& element : value.toArray())
                pending.append(element);
        } else if (value.isObject()) {
            const QJsonObject object = value.toObject();
            for (auto it = object.begin(); it != object.end(); ++it) {
                // Each member name is tried as a path from the document's root and from the object
                // that holds it.
                checkPaths(root, it.key());
                checkPaths(value, it.key());
                pending.append(it.value());
            }
        }
    }
    return 0;
}
