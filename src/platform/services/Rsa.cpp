/*
 * Parses one-line Base64 DER RSA keys into OpenSSL key objects, signs and verifies with SHA-1 and
 * PKCS #1 v1.5 padding, and generates key pairs in the same text form. Parsed keys pass through
 * two small caches, one for public texts and one for private texts, each holding the four most
 * recently read keys. This lets repeated signing skip the parse and the private-key check. A guard
 * clears OpenSSL's error queue when each public function returns, and any failure comes back as an
 * empty, false or nullopt value.
 */
#include "platform/services/Rsa.h"

#include "platform/services/Base64.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

namespace platform::rsa {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct Pkcs8Free {
    void operator()(PKCS8_PRIV_KEY_INFO* info) const { PKCS8_PRIV_KEY_INFO_free(info); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using Pkcs8 = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Pkcs8Free>;

// OpenSSL queues an error for every failed parse; drop them so they do not surface in unrelated calls.
struct ErrorQueueGuard {
    ~ErrorQueueGuard() { ERR_clear_error(); }
};

// Decodes strictly and refuses an empty result, so the DER parsers below always get at least one
// byte; nullopt covers both cases.
std::optional<QByteArray> derOf(const QString& base64) {
    const std::optional<QByteArray> der = base64::decodeStrict(base64.toLatin1());
    if (!der || der->isEmpty())
        return std::nullopt;
    return der;
}

bool isRsa(EVP_PKEY* key) {
    return EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA;
}

Pkey publicKeyFrom(const QString& base64) {
    const std::optional<QByteArray> der = derOf(base64);
    if (!der)
        return nullptr;
    const auto* cursor = reinterpret_cast<const unsigned char*>(der->constData());
    // d2i_PUBKEY advances cursor past the bytes it consumed, which is what the trailing-byte check
    // compares against the buffer's end.
    Pkey key(d2i_PUBKEY(nullptr, &cursor, der->size()));
    // Trailing bytes after the structure mean the text is not one key.
    if (!key || cursor != reinterpret_cast<const unsigned char*>(der->constData()) + der->size() || !isRsa(key.get()))
        return nullptr;
    return key;
}

Pkey privateKeyFrom(const QString& base64) {
    const std::optional<QByteArray> der = derOf(base64);
    if (!der)
        return nullptr;
    const auto* cursor = reinterpret_cast<const unsigned char*>(der->constData());
    // The private text must be an unencrypted PKCS #8 PrivateKeyInfo with nothing after it;
    // EVP_PKCS82PKEY then turns it into a key.
    Pkcs8 info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, der->size()));
    if (!info || cursor != reinterpret_cast<const unsigned char*>(der->constData()) + der->size())
        return nullptr;
    Pkey key(EVP_PKCS82PKEY(info.get()));
    if (!key || !isRsa(key.get()))
        return nullptr;
    // A key that fails EVP_PKEY_check makes the reader return null, and key() caches only non-null
    // keys, so such a text is read and checked again on every call.
    PkeyCtx check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!check || EVP_PKEY_check(check.get()) != 1)
        return nullptr;
    return key;
}

// Reading a key (and checking a private one) costs far more than a signature with it, and the app
// uses the same few keys for every order and return: the last keys read are kept, by their text.
// EVP_PKEY is reference-counted and safe to share between threads for signing and checking.
class KeyCache {
public:
    using Reader = Pkey (*)(const QString&);

    explicit KeyCache(Reader read)
        : m_read(read) {}

    // On a hit it returns a new reference to the cached key. On a miss it reads the key without
    // holding the lock, then inserts it at the front under the lock.
    Pkey key(const QString& text) {
        if (Pkey cached = find(text))
            return cached;
        Pkey key = m_read(text); // outside the lock: another thread may read another key meanwhile
        if (!key)
            return nullptr;
        const std::lock_guard lock(m_mutex);
        // The newest first; the oldest falls out.
        std::move_backward(m_entries.begin(), m_entries.end() - 1, m_entries.end());
        // The cache stores its own counted reference while the caller gets the original one, so
        // each owner frees its reference on its own.
        m_entries.front() = Entry{text, shared(key.get())};
        return key;
    }

private:
    static constexpr std::size_t kSize = 4;

    struct Entry {
        QString text;
        Pkey key;
    };

    // Raises the reference count before wrapping, so the returned Pkey and the stored one each
    // release exactly one count when destroyed.
    static Pkey shared(EVP_PKEY* key) {
        EVP_PKEY_up_ref(key);
        return Pkey(key);
    }

    Pkey find(const QString& text) {
        const std::lock_guard lock(m_mutex);
        // Slots never filled hold a null key and are skipped, whatever text is asked for.
        for (const Entry& entry : m_entries)
            if (entry.key && entry.text == text)
                return shared(entry.key.get());
        return nullptr;
    }

    Reader m_read;
    std::mutex m_mutex;
    std::array<Entry, kSize> m_entries;
};

// Never destroyed: OpenSSL's clean-up at exit may come before the destructor of a static.
KeyCache& publicKeys() {
    // Function-local static initialization is thread-safe, so concurrent first calls share one
    // cache.
    static KeyCache* const cache = new KeyCache(publicKeyFrom);
    return *cache;
}

KeyCache& privateKeys() {
    static KeyCache* const cache = new KeyCache(privateKeyFrom);
    return *cache;
}

QString base64Of(const unsigned char* data, int size) {
    // The i2d encoders return a negative size on failure; the empty string returned then is how
    // generateKeyPair detects it.
    if (size <= 0)
        return {};
    return QString::fromLatin1(base64::encode(QByteArrayView(reinterpret_cast<const char*>(data), size)));
}

} // namespace

bool verify(const QByteArray& message, const QByteArray& signature, const QString& publicKeyBase64) {
    // Declared before any early return, so the error queue is cleared on every path out.
    ErrorQueueGuard guard;
    if (signature.isEmpty())
        return false;
    Pkey key = publicKeys().key(publicKeyBase64);
    if (!key)
        return false;
    MdCtx ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* keyCtx = nullptr;
    // keyCtx is owned by ctx and freed with it; it is only borrowed here to set the padding after
    // the init has created it.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), &keyCtx, EVP_sha1(), nullptr, key.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(keyCtx, RSA_PKCS1_PADDING) <= 0)
        return false;
    // Only a result of exactly 1 counts: 0 (bad signature) and negative values (errors) both give
    // false.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
                            size_t(message.size())) == 1;
}

std::optional<QByteArray> sign(const QByteArray& message, const QString& privateKeyBase64) {
    ErrorQueueGuard guard;
    Pkey key = privateKeys().key(privateKeyBase64);
    // The size limit is checked on every call, because the cache returns keys without looking at
    // their size.
    if (!key || EVP_PKEY_get_bits(key.get()) > kMaxKeyBits)
        return std::nullopt;
    // EVP_PKEY_get_size is the largest signature length in bytes, 128 for a 1024-bit key, and
    // sizes the buffer below.
    const int size = EVP_PKEY_get_size(key.get());
    if (size <= 0)
        return std::nullopt;
    MdCtx ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* keyCtx = nullptr;
    if (!ctx || EVP_DigestSignInit(ctx.get(), &keyCtx, EVP_sha1(), nullptr, key.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(keyCtx, RSA_PKCS1_PADDING) <= 0)
        return std::nullopt;
    QByteArray signature(size, Qt::Uninitialized);
    size_t length = size_t(signature.size());
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size())) != 1)
        return std::nullopt;
    // EVP_DigestSign writes the actual signature length back into length; truncating drops any
    // unused tail.
    signature.truncate(qsizetype(length));
    return signature;
}

KeyPair generateKeyPair(int bits) {
    ErrorQueueGuard guard;
    // Sizes outside 512 to 16384 bits give an empty pair without calling OpenSSL. Since sign()
    // stops at kMaxKeyBits, a pair of 4097 to 16384 bits can be generated but not used to sign.
    if (bits < 512 || bits > 16384)
        return {};
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* raw = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) != 1 ||
        EVP_PKEY_generate(ctx.get(), &raw) != 1)
        return {};
    // From here on the generated key is owned and freed on every return.
    Pkey key(raw);

    KeyPair pair;
    unsigned char* der = nullptr;
    // With a null output pointer, i2d allocates the DER buffer itself, which is why it is released
    // with OPENSSL_free.
    int size = i2d_PUBKEY(key.get(), &der);
    pair.publicKeyBase64 = base64Of(der, size);
    OPENSSL_free(der);

    Pkcs8 info(EVP_PKEY2PKCS8(key.get()));
    der = nullptr;
    size = info ? i2d_PKCS8_PRIV_KEY_INFO(info.get(), &der) : 0;
    pair.privateKeyBase64 = base64Of(der, size);
    // The private key's bytes do not linger in freed memory.
    if (der && size > 0)
        OPENSSL_clear_free(der, size_t(size));

    // If either encoding failed, the result is an all-empty pair, the failure value callers check.
    if (pair.publicKeyBase64.isEmpty() || pair.privateKeyBase64.isEmpty())
        return {};
    return pair;
}

} // namespace platform::rsa
