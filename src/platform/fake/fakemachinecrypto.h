#pragma once

#include "platform/machinecrypto.h"

namespace platform {

/// A settable machine id and HMAC-SHA256 stand-ins for the primitives, with the same box layout and the
/// same failures (short box, changed byte, other key). For tests of code above the platform layer only:
/// it is not a cipher.
class FakeMachineCrypto final : public MachineCrypto {
public:
    explicit FakeMachineCrypto(std::optional<QByteArray> id = QByteArray("fake-machine")) : m_id(std::move(id)) {}
    void setMachineId(std::optional<QByteArray> id) { m_id = std::move(id); }

    std::optional<QByteArray> machineId() const override { return m_id; }
    QByteArray hkdfSha256(const QByteArray &inputKey, const QByteArray &salt, int length) const override;
    std::optional<QByteArray> seal(const QByteArray &key, const QByteArray &plaintext) const override;
    std::optional<QByteArray> open(const QByteArray &key, const QByteArray &box) const override;

private:
    std::optional<QByteArray> m_id;
};

} // namespace platform
