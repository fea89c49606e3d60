#include "core/sysconfig.h"

#include <QStringDecoder>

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
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c != '%') {
            out.append(c);
            continue;
        }
        if (i + 2 >= in.size())
            return QString();
        const int hi = hexValue(in.at(i + 1));
        const int lo = hexValue(in.at(i + 2));
        if (hi < 0 || lo < 0)
            return QString();
        out.append(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    const std::optional<QString> decoded = strictUtf8(out);
    if (!decoded)
        return QString();
    // Keep an empty result distinguishable from a failure.
    return decoded->isNull() ? QStringLiteral("") : *decoded;
}

QString sysconfig::decodeBase64String(const QString& text) {
    if (text.isNull())
        return QString();
    const std::optional<QByteArray> bytes = platform::base64::decodeStrict(text.toUtf8());
    if (!bytes)
        return QString();
    const std::optional<QString> utf8 = strictUtf8(*bytes);
    if (!utf8)
        return QString();
    return urlDecode(utf8->isNull() ? QStringLiteral("") : *utf8);
}
