#pragma once

#include "platform/machinecrypto.h"

#include <QStringList>

namespace platform {

/// OpenSSL 3 EVP for the primitives; the machine id from /etc/machine-id, else /var/lib/dbus/machine-id.
class OpenSslMachineCrypto final : public MachineCrypto {
public:
    /// `machineIdFiles`: where to look for the id, first readable non-empty file wins (tests pass their own).
    explicit OpenSslMachineCrypto(QStringList machineIdFiles = {QStringLiteral("/etc/machine-id"),
                                                                QStringLiteral("/var/lib/dbus/machine-id")});

    std::optional<QByteArray> machineId() const override;
    QByteArray hkdfSha256(const QByteArray &inputKey, const QByteArray &salt, int length) const override;
    std::optional<QByteArray> seal(const QByteArray &key, const QByteArray &plaintext) const override;
    std::optional<QByteArray> open(const QByteArray &key, const QByteArray &box) const override;

private:
    QStringList m_machineIdFiles;
};

} // namespace platform
