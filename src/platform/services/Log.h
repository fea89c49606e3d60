#pragma once

#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <QVariantMap>

// Console diagnostics. Secrets never reach a log line: the describers mask them.
namespace platform::log {

// Writes one diagnostic line to the console (no levels, no files).
void line(const QString& text);

// True for field names whose values are secrets: passwords, security answers, tokens, form hash,
// salt key, the login's auth and cookie prefix, the recovery code, private keys, the forum app key and a
// coupon's code ("secret"), plain or m-prefixed, in any letter case.
bool isSecretField(QStringView name);

// The text with every e-mail address in it as a log line shows one: the first character of its name,
// "***", the at sign and its domain. An address is a name (letters, digits and "._-+%!#$*^~`|'") right
// before an at sign ("@", or a full-width or small one) that a letter or digit follows: around blanks,
// in a list, in a sentence, with or without a dot in the domain. An at sign with no name before it (a
// mention, "@name") is left as it is.
QString maskEmails(const QString& text);

// True for field names whose values are phone numbers ("mobile", "phone", ...), in any letter case.
bool isPhoneField(QStringView name);

// A phone number as a log line shows it: "***" and its last four characters; "***" alone when it is
// no longer than that.
QString maskPhone(const QString& number);

// A form as "{name = value; ...}" with secret values replaced by "***", phone numbers cut to their
// last four digits and e-mail addresses (under any name, anywhere in a value) to their domain; a nested map or list is
// printed as compact JSON, masked the same way.
QString describe(const QVariantMap& form);

// Compact JSON text with the values of secret members replaced by "***", phone numbers cut to their
// last four digits and e-mail addresses to their domain, at any depth.
QString describe(const QJsonValue& json);

// The URL with the values of secret query items, phone numbers and e-mail addresses masked.
QString describe(const QUrl& url);

} // namespace platform::log
