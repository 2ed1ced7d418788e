#pragma once

#include <QString>

#include <optional>

/// A failure of a provider, of the chain, of the model catalogue or of the gateway, carrying what its
/// user message needs. The message follows the interface language at the moment it is asked for.
class ProviderError {
public:
    enum class Kind { missingKey, http, refusal, noFirstToken, empty, noProviders, truncated };

    static ProviderError missingKey(const QString &account);
    /// Status 0 carries a ready message.
    static ProviderError http(int status, const QString &message);
    static ProviderError refusal(std::optional<QString> reason);
    static ProviderError noFirstToken(int seconds);
    static ProviderError empty();
    static ProviderError noProviders();
    static ProviderError truncated();

    Kind kind() const { return m_kind; }
    /// The key account (missingKey), the server's or ready message (http), the reason (refusal).
    const QString &text() const { return m_text; }
    /// The HTTP status (http) or the seconds waited (noFirstToken).
    int number() const { return m_number; }
    bool hasReason() const { return m_hasReason; }

    /// The user message in the resolved interface language. Any thread.
    QString errorDescription() const;

    bool operator==(const ProviderError &) const = default;

private:
    ProviderError(Kind kind, QString text = {}, int number = 0, bool hasReason = false)
        : m_kind(kind), m_text(std::move(text)), m_number(number), m_hasReason(hasReason) {}

    Kind m_kind;
    QString m_text;
    int m_number;
    bool m_hasReason;
};
