// urlDecode: any text percent-encoded decodes back to itself; on any text it fails exactly when an
// escape is malformed or the escaped bytes are not UTF-8, and otherwise agrees with Qt's decoder. The
// servers' texts (Base64, then UTF-8, then urlDecode) decode the same way.

#include <QStringDecoder>
#include <QUrl>

#include "FuzzCheck.h"
#include "core/sysconfig.h"
#include "platform/services/Base64.h"

namespace {

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool wellFormedEscapes(const QByteArray& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != '%')
            continue;
        if (i + 2 >= text.size() || !isHex(text.at(i + 1)) || !isHex(text.at(i + 2)))
            return false;
        i += 2;
    }
    return true;
}

bool isUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes); // decodes only when converted
    return !decoder.hasError();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0; // the empty text's null and empty forms are the unit tests' business
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));

    const QString escaped = QString::fromLatin1(QUrl::toPercentEncoding(text));
    const QString back = sysconfig::urlDecode(escaped);
    FUZZ_CHECK(!back.isNull() && back == text, "percent-encoded text decodes back");

    const QByteArray utf8 = text.toUtf8();
    const QString decoded = sysconfig::urlDecode(text);
    const bool decodable = wellFormedEscapes(utf8) && isUtf8(QByteArray::fromPercentEncoding(utf8));
    FUZZ_CHECK(decoded.isNull() == !decodable, "fails exactly on a bad escape or bad UTF-8");
    if (decodable)
        FUZZ_CHECK(decoded == QString::fromUtf8(QByteArray::fromPercentEncoding(utf8)), "differs from Qt's decoder");

    // A server text: the escaped text in Base64 gives the text back; the raw input as Base64 never crashes.
    const QString server = QString::fromLatin1(platform::base64::encode(escaped.toLatin1()));
    FUZZ_CHECK(sysconfig::decodeBase64String(server) == text, "server text decodes back");
    (void)sysconfig::decodeBase64String(text);
    return 0;
}
