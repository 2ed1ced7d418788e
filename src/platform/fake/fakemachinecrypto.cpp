/*
 * Builds key derivation and authenticated boxes from HMAC-SHA256 alone. The seal method XORs the
 * plaintext with a keystream made from the key and a random nonce, then appends a shortened HMAC;
 * open checks that tag before repeating the XOR, which undoes itself. A box is nonce, ciphertext
 * and tag, 28 bytes longer than its plaintext.
 */
#include "fakemachinecrypto.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace platform {
namespace {

constexpr int nonceSize = 12;
constexpr int tagSize = 16;

QByteArray hmac(const QByteArray &key, const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

QByteArray keystream(const QByteArray &key, const QByteArray &nonce, qsizetype length)
{
    QByteArray stream;
    // Each HMAC gives 32 bytes, so a length of 40 takes two blocks and drops the last 24 bytes.
    for (quint32 block = 0; stream.size() < length; ++block)
        stream += hmac(key, nonce + QByteArray::number(block));
    return stream.left(length);
}

QByteArray crypt(const QByteArray &key, const QByteArray &nonce, const QByteArray &data)
{
    const QByteArray stream = keystream(key, nonce, data.size());
    QByteArray out = data;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char(out[i] ^ stream[i]);
    return out;
}

} // namespace

QByteArray FakeMachineCrypto::hkdfSha256(const QByteArray &inputKey, const QByteArray &salt, int length) const
{
    const QByteArray prk = hmac(salt, inputKey);
    QByteArray out, previous;
    // Each round hashes the previous block plus a counter byte that starts at 1, so the order of
    // rounds matters.
    for (char counter = 1; out.size() < length; ++counter) {
        previous = hmac(prk, previous + counter);
        out += previous;
    }
    return out.left(length);
}

std::optional<QByteArray> FakeMachineCrypto::seal(const QByteArray &key, const QByteArray &plaintext) const
{
    QByteArray nonce(nonceSize, Qt::Uninitialized);
    for (char &c : nonce)
        c = char(QRandomGenerator::global()->bounded(256));
    const QByteArray ciphertext = crypt(key, nonce, plaintext);
    return nonce + ciphertext + hmac(key, nonce + ciphertext).left(tagSize);
}

std::optional<QByteArray> FakeMachineCrypto::open(const QByteArray &key, const QByteArray &box) const
{
    // Exactly 28 bytes is valid and holds an empty plaintext.
    if (box.size() < nonceSize + tagSize)
        return std::nullopt;
    const QByteArray nonce = box.left(nonceSize);
    const QByteArray ciphertext = box.mid(nonceSize, box.size() - nonceSize - tagSize);
    if (hmac(key, nonce + ciphertext).left(tagSize) != box.right(tagSize))
        return std::nullopt;
    return crypt(key, nonce, ciphertext);
}

} // namespace platform
