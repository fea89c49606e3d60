#include "SignedOrder.h"

#include "platform/services/Base64.h"

namespace signedorder {

namespace {

const QString kSignMarker = QStringLiteral("&sign=\"");
const QString kTypeMarker = QStringLiteral("&sign_type=\"");

// The text between the last `marker` and the next double quote; empty when either is missing. The
// last: the signature fields follow the order's own, whose texts may hold the markers.
QString quotedAfter(const QString& text, const QString& marker) {
    const qsizetype at = text.lastIndexOf(marker);
    if (at < 0)
        return {};
    const qsizetype start = at + marker.size();
    const qsizetype end = text.indexOf(QLatin1Char('"'), start);
    return end < 0 ? QString() : text.mid(start, end - start);
}

} // namespace

std::optional<Parts> read(const QString& orderString) {
    const qsizetype signAt = orderString.lastIndexOf(kSignMarker);
    if (signAt < 0)
        return std::nullopt;
    const QString escaped = quotedAfter(orderString.mid(signAt), kSignMarker);
    const std::optional<QByteArray> signature =
        platform::base64::decodeStrict(QByteArray::fromPercentEncoding(escaped.toLatin1()));
    if (!signature)
        return std::nullopt;
    return Parts{orderString.left(signAt), *signature, quotedAfter(orderString, kTypeMarker)};
}

} // namespace signedorder
