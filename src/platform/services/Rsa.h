#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// RSA signatures as the payment service uses them: SHA-1 digest, PKCS #1 v1.5 padding, keys as one line
// of Base64 DER. Every malformed input gives a failure value, never a crash.
namespace platform::rsa {

struct KeyPair {
    QString publicKeyBase64;  // DER SubjectPublicKeyInfo
    QString privateKeyBase64; // DER PKCS #8 PrivateKeyInfo
};

// The largest key the signer takes; the signature buffer is sized by the key itself.
constexpr int kMaxKeyBits = 4096;

// True when `signature` (raw bytes) is a valid SHA-1/PKCS #1 v1.5 signature of `message` under the RSA
// public key; false for any malformed key, a key that is not RSA, or a bad signature.
bool verify(const QByteArray& message, const QByteArray& signature, const QString& publicKeyBase64);

// The raw signature of `message` with the RSA private key (as many bytes as the key's modulus), or nothing
// when the key is unreadable, not RSA, fails the key check or is larger than kMaxKeyBits.
std::optional<QByteArray> sign(const QByteArray& message, const QString& privateKeyBase64);

// A fresh RSA key pair; both texts empty when generation fails.
KeyPair generateKeyPair(int bits = 1024);

} // namespace platform::rsa
