/*
 * Appends a quoted RSA sign type and the Base64 signature of the result's UTF-8 bytes; a failed
 * signing leaves the signature empty.
 */
#include "SignedResult.h"

#include "platform/services/Base64.h"
#include "platform/services/Rsa.h"

QString signedResult(const QString& result, const QString& privateKey) {
    const QByteArray signature = platform::rsa::sign(result.toUtf8(), privateKey).value_or(QByteArray());
    return result + QStringLiteral("&sign_type=\"RSA\"&sign=\"") +
           QString::fromLatin1(platform::base64::encode(signature)) + QStringLiteral("\"");
}
