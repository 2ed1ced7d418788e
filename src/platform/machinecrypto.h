#pragma once

#include <QByteArray>

#include <optional>

namespace platform {

/// The machine's identity and the primitives that seal data to it: HKDF-SHA256 and AES-256-GCM.
/// Stateless; any thread.
class MachineCrypto {
public:
    MachineCrypto() = default;
    MachineCrypto(const MachineCrypto &) = delete;
    MachineCrypto &operator=(const MachineCrypto &) = delete;
    virtual ~MachineCrypto() = default;

    /// The machine's identifier as text bytes; nullopt when none can be read.
    virtual std::optional<QByteArray> machineId() const = 0;
    /// `length` bytes derived from `inputKey` and `salt` with empty info (RFC 5869); empty on failure.
    virtual QByteArray hkdfSha256(const QByteArray &inputKey, const QByteArray &salt, int length) const = 0;
    /// Nonce (12 fresh random bytes), ciphertext and 16-byte tag, with no associated data, under a 32-byte
    /// key; nullopt on failure.
    virtual std::optional<QByteArray> seal(const QByteArray &key, const QByteArray &plaintext) const = 0;
    /// The plaintext of a box made by `seal`; nullopt when it is too short or its tag does not verify.
    virtual std::optional<QByteArray> open(const QByteArray &key, const QByteArray &box) const = 0;
};

} // namespace platform
