#pragma once

#include "platform/services/Rsa.h"

namespace fuzz {

// The payment targets' key pair, made once: the smallest key OpenSSL makes, since a signature's cost
// grows fast with the key's size.
inline const platform::rsa::KeyPair& testKeys() {
    static const platform::rsa::KeyPair keys = platform::rsa::generateKeyPair(512);
    return keys;
}

} // namespace fuzz
