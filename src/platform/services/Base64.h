#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// Base64 with the standard alphabet (A-Z a-z 0-9 + /) and '=' padding.
namespace platform::base64 {

// Padded Base64, no line breaks.
QByteArray encode(QByteArrayView bytes);

// Strict decoding, for the servers' encoded texts: ASCII white space is skipped; the remaining characters
// must be alphabet characters in groups of four, with at most two '=' and only at the very end. Anything
// else (a foreign character, missing padding, '=' in the middle) gives no value.
std::optional<QByteArray> decodeStrict(QByteArrayView text);

// Forgiving decoding: every character outside the alphabet is skipped, decoding stops at the first '=',
// missing padding is tolerated and a trailing lone character (too short for a byte) is dropped.
QByteArray decodeLenient(QByteArrayView text);

} // namespace platform::base64
