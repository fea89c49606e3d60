#pragma once

#include <QString>
#include <QVariant>

// Configuration utilities: the stored user id and name, and the decoder for the servers' texts.
class sysconfig {
public:
    // The object stored under "userid" unchanged (text or number); invalid when logged out.
    static QVariant getUserId();
    // The object stored under "username"; invalid when logged out.
    static QVariant getUserName();

    // Base64 (standard alphabet, white space skipped, padding required), then UTF-8, then urlDecode.
    // A null QString when any step fails.
    static QString decodeBase64String(const QString& text);
    // Base64 as above, then UTF-8, nothing else (escapes stay as sent). A null QString when a step fails.
    static QString decodeBase64Text(const QString& text);

    // Replaces every percent escape by the UTF-8 character it encodes; "+" stays "+". A null QString
    // when an escape is malformed or the escapes do not form valid UTF-8.
    static QString urlDecode(const QString& text);

    sysconfig() = delete;
};
