#pragma once

#include <QString>

// A payment client's result text as it returns it: the text, then its RSA signature (SHA-1, Base64)
// made with `privateKey`. Empty signature when the key cannot sign.
QString signedResult(const QString& result, const QString& privateKey);
