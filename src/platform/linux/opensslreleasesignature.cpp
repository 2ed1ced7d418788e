/*
 * Checks an Ed25519 signature over a complete message with OpenSSL. An unusable key, an internal
 * error and a mismatch all come back as false, so the caller cannot tell them apart.
 */
#include "platform/releasesignature.h"

#include <openssl/evp.h>

#include <memory>

namespace platform {

bool verifyEd25519(QByteArrayView publicKey, QByteArrayView data, QByteArrayView signature)
{
    // A raw Ed25519 public key is 32 bytes; with another length OpenSSL returns null.
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.data()),
                                    size_t(publicKey.size())),
        EVP_PKEY_free);
    if (!key)
        return false;
    // Verification can also return a negative value on error, so results are compared with 1.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 hashes the message itself: no digest is named, and the whole message is verified at once.
    return context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.data()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char *>(data.data()),
                            size_t(data.size())) == 1;
}

} // namespace platform
