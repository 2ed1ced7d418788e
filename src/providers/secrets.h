#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <mutex>
#include <optional>

namespace platform { class MachineCrypto; }

/// The per-machine key store: one file, "secrets", in the configuration folder, holding a JSON object from
/// account name to key, sealed with AES-256-GCM under a key derived from the machine id. Reads from any
/// thread; writes from one thread at a time (the main thread). Every write replaces the file atomically.
class Secrets {
public:
    explicit Secrets(const platform::MachineCrypto &crypto);
    Secrets(const Secrets &) = delete;
    Secrets &operator=(const Secrets &) = delete;

    static QString url();

    /// The key stored under `account`; absent when the file is missing, cannot be opened here, or has no
    /// such member.
    std::optional<QString> key(const QString &account) const;
    /// Stores the trimmed key under `account`, or removes the account when nothing remains. A file that
    /// exists but cannot be opened is moved aside first (logged), never silently replaced. False after a
    /// logged failure, the previous file left in place.
    bool setKey(const QString &key, const QString &account);
    /// `text` with every stored key in it masked, for messages that echo what a server was sent.
    QString masked(QString text) const;

private:
    using KeyMap = std::map<QString, QString>;
    /// Every account and its key; absent when the file cannot be read.
    std::optional<KeyMap> keys() const;

    /// The sealing key, derived once; empty when the machine has no readable id.
    const QByteArray &cipherKey() const;

    const platform::MachineCrypto &m_crypto;
    mutable std::once_flag m_keyOnce;
    mutable QByteArray m_cipherKey;
};
