/*
 * Derives keys with HKDF-SHA256, encrypts with AES-256-GCM through OpenSSL's EVP interface, and
 * reads a machine id from a list of files. seal() and open() must agree on one box layout: a
 * 12-byte nonce, ciphertext as long as the plaintext, then a 16-byte tag. Failure is an empty
 * optional or, from the key derivation, an empty array.
 */
#include "opensslmachinecrypto.h"

#include <QFile>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <memory>

namespace platform {
namespace {

constexpr int nonceSize = 12;
constexpr int tagSize = 16;
constexpr int keySize = 32;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newCipherContext()
{
    return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

unsigned char *bytes(QByteArray &data) { return reinterpret_cast<unsigned char *>(data.data()); }
const unsigned char *bytes(const QByteArray &data) { return reinterpret_cast<const unsigned char *>(data.constData()); }

} // namespace

OpenSslMachineCrypto::OpenSslMachineCrypto(QStringList machineIdFiles) : m_machineIdFiles(std::move(machineIdFiles)) {}

std::optional<QByteArray> OpenSslMachineCrypto::machineId() const
{
    for (const QString &path : m_machineIdFiles) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Trimming drops the trailing newline, so a file with only whitespace counts as empty and
        // the next path is tried.
        const QByteArray id = file.readAll().trimmed();
        if (!id.isEmpty())
            return id;
    }
    return std::nullopt;
}

QByteArray OpenSslMachineCrypto::hkdfSha256(const QByteArray &inputKey, const QByteArray &salt, int length) const
{
    std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), &EVP_KDF_free);
    if (!kdf)
        return {};
    std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> context(EVP_KDF_CTX_new(kdf.get()), &EVP_KDF_CTX_free);
    if (!context)
        return {};
    // The parameter constructors take non-const pointers and store them without copying, so these
    // local arrays must live until the derive call returns.
    QByteArray key = inputKey;
    QByteArray saltCopy = salt;
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, key.data(), size_t(key.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, saltCopy.data(), size_t(saltCopy.size())),
        OSSL_PARAM_construct_end(),
    };
    QByteArray out(length, Qt::Uninitialized);
    if (EVP_KDF_derive(context.get(), bytes(out), size_t(length), params) != 1)
        return {};
    return out;
}

std::optional<QByteArray> OpenSslMachineCrypto::seal(const QByteArray &key, const QByteArray &plaintext) const
{
    if (key.size() != keySize)
        return std::nullopt;
    // A 5-byte plaintext gives a 33-byte box: nonce at 0 to 11, ciphertext at 12 to 16, tag at 17
    // to 32.
    QByteArray box(nonceSize + plaintext.size() + tagSize, Qt::Uninitialized);
    // Each box gets a fresh random nonce, because GCM loses its protection when a nonce repeats
    // under the same key.
    if (RAND_bytes(bytes(box), nonceSize) != 1)
        return std::nullopt;
    CipherContext context = newCipherContext();
    int written = 0;
    // The order matters: the cipher is chosen first, then the nonce length, and only then are the
    // key and nonce given.
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1
        || EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(box)) != 1)
        return std::nullopt;
    // An empty plaintext skips this step and leaves written at 0; the box is then just nonce and
    // tag.
    if (!plaintext.isEmpty()
        && EVP_EncryptUpdate(context.get(), bytes(box) + nonceSize, &written, bytes(plaintext), int(plaintext.size())) != 1)
        return std::nullopt;
    int finalWritten = 0;
    // The tag exists only after the final call, which adds no bytes in GCM, so the tag directly
    // follows the ciphertext.
    if (EVP_EncryptFinal_ex(context.get(), bytes(box) + nonceSize + written, &finalWritten) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, bytes(box) + nonceSize + plaintext.size()) != 1)
        return std::nullopt;
    return box;
}

std::optional<QByteArray> OpenSslMachineCrypto::open(const QByteArray &key, const QByteArray &box) const
{
    // The shortest valid box is 28 bytes, the sealed form of an empty plaintext; this check also
    // keeps textSize from going negative.
    if (key.size() != keySize || box.size() < nonceSize + tagSize)
        return std::nullopt;
    const qsizetype textSize = box.size() - nonceSize - tagSize;
    QByteArray plaintext(textSize, Qt::Uninitialized);
    QByteArray tag = box.right(tagSize);
    CipherContext context = newCipherContext();
    int written = 0;
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(box)) != 1)
        return std::nullopt;
    if (textSize > 0
        && EVP_DecryptUpdate(context.get(), bytes(plaintext), &written, bytes(box) + nonceSize, int(textSize)) != 1)
        return std::nullopt;
    int finalWritten = 0;
    // The final call compares the tag, so a wrong key or altered box fails here. Until it succeeds
    // the decrypted bytes are unverified, which is why they are returned only afterwards.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) != 1
        || EVP_DecryptFinal_ex(context.get(), bytes(plaintext) + written, &finalWritten) != 1)
        return std::nullopt;
    return plaintext;
}

} // namespace platform
