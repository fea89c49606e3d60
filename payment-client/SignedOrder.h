#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The order string the app hands over, read by the stand-in without widgets:
// `spec&sign="<escaped Base64 signature>"&sign_type="RSA"`.
namespace signedorder {

struct Parts {
    QString spec;         // the text before the last `&sign="`: what the partner signed
    QByteArray signature; // the signature's bytes
    QString signType;     // the text of sign_type
};

// The parts of an order string; nothing when the signature marker is missing or the signature is no
// strict Base64 once unescaped.
std::optional<Parts> read(const QString& orderString);

} // namespace signedorder
