#include "core/sysconfig.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

#include "core/StoredKeys.h"
#include "platform/services/Base64.h"
#include "platform/services/UserDefaults.h"

namespace {

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent escapes decoded in place: the spans between escapes are moved as a whole; nothing when an
// escape is malformed or the bytes are not UTF-8. An empty result stays distinguishable from a failure.
std::optional<QString> decodedEscapes(QByteArray bytes) {
    char* const data = bytes.data();
    const qsizetype size = bytes.size();
    const char* const end = data + size;
    const char* read = static_cast<const char*>(std::memchr(data, '%', size_t(size)));
    if (read) {
        char* write = data + (read - data);
        while (read) {
            if (end - read < 3)
                return std::nullopt;
            const int hi = hexValue(read[1]);
            const int lo = hexValue(read[2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            *write++ = static_cast<char>(hi * 16 + lo);
            read += 3;
            const char* next = static_cast<const char*>(std::memchr(read, '%', size_t(end - read)));
            const char* spanEnd = next ? next : end;
            std::memmove(write, read, size_t(spanEnd - read));
            write += spanEnd - read;
            read = next;
        }
        bytes.truncate(write - data);
    }
    std::optional<QString> decoded = strictUtf8(bytes);
    if (decoded && decoded->isNull())
        decoded = QStringLiteral("");
    return decoded;
}

} // namespace

QVariant sysconfig::getUserId() {
    return platform::UserDefaults::standard().object(storedkeys::kUserId);
}

QVariant sysconfig::getUserName() {
    return platform::UserDefaults::standard().object(storedkeys::kUserName);
}

QString sysconfig::urlDecode(const QString& text) {
    if (text.isNull())
        return QString();
    // Without escapes the text is its own decoding, unless its UTF-8 form would not read back the same
    // (an initial byte order mark is dropped, a lone surrogate is not UTF-8).
    const QChar* const chars = text.constData();
    bool plain = text.isEmpty() || chars[0] != QChar(0xfeff);
    for (qsizetype i = 0; plain && i < text.size(); ++i)
        plain = chars[i] != u'%' && !chars[i].isSurrogate();
    if (plain)
        return text.isEmpty() ? QStringLiteral("") : text;
    const std::optional<QString> decoded = decodedEscapes(text.toUtf8());
    return decoded ? *decoded : QString();
}

QString sysconfig::decodeBase64Text(const QString& text) {
    if (text.isNull())
        return QString();
    const std::optional<QByteArray> bytes = platform::base64::decodeStrict(text.toLatin1());
    return bytes ? strictUtf8(*bytes).value_or(QString()) : QString();
}

QString sysconfig::decodeBase64String(const QString& text) {
    if (text.isNull())
        return QString();
    std::optional<QByteArray> bytes = platform::base64::decodeStrict(text.toLatin1());
    if (!bytes)
        return QString();
    // The servers send escaped ASCII: its escapes are decoded in place and the result read as UTF-8 once.
    // Other bytes must be UTF-8 before their escapes are decoded.
    const bool ascii = std::all_of(bytes->cbegin(), bytes->cend(), [](char c) { return uchar(c) < 0x80; });
    if (!ascii) {
        const std::optional<QString> utf8 = strictUtf8(*bytes);
        return utf8 ? urlDecode(utf8->isNull() ? QStringLiteral("") : *utf8) : QString();
    }
    const std::optional<QString> decoded = decodedEscapes(std::move(*bytes));
    return decoded ? *decoded : QString();
}
