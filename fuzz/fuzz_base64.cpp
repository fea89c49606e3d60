// Base64: encoding round-trips through both decoders; a text the strict decoder accepts decodes the same
// leniently and with Qt's own decoder; the lenient decoder matches Qt's on the characters it keeps.

#include "FuzzCheck.h"
#include "platform/services/Base64.h"

namespace base64 = platform::base64;

namespace {

bool isAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = fuzz::bytes(data, size);

    // Any bytes: encode, then both decoders give them back.
    const QByteArray encoded = base64::encode(input);
    FUZZ_CHECK(encoded.size() == (input.size() + 2) / 3 * 4, "encoded length");
    FUZZ_CHECK(encoded == input.toBase64(), "encoding differs from Qt's");
    const std::optional<QByteArray> back = base64::decodeStrict(encoded);
    FUZZ_CHECK(back && *back == input, "strict round trip");
    FUZZ_CHECK(base64::decodeLenient(encoded) == input, "lenient round trip");

    // The input as a text: what the lenient decoder keeps (alphabet characters up to the first '=').
    QByteArray kept;
    for (const char c : input) {
        if (c == '=')
            break;
        if (isAlphabet(c))
            kept.append(c);
    }
    const QByteArray lenient = base64::decodeLenient(input);
    FUZZ_CHECK(lenient == QByteArray::fromBase64(kept), "lenient decoding differs from Qt's");

    const std::optional<QByteArray> strict = base64::decodeStrict(input);
    if (strict) {
        QByteArray compact;
        for (const char c : input) {
            if (!isAsciiSpace(c))
                compact.append(c);
        }
        FUZZ_CHECK(compact.size() % 4 == 0, "strict text is whole groups of four");
        FUZZ_CHECK(*strict == lenient, "strict and lenient disagree on a strict text");
        FUZZ_CHECK(*strict == QByteArray::fromBase64(compact), "strict decoding differs from Qt's");
        FUZZ_CHECK(base64::decodeStrict(base64::encode(*strict)) == strict, "re-encoded strict text");
    }
    return 0;
}
