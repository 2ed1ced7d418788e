#pragma once

#include "jsonvalue.h"
#include "platform/result.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

/// The protocol and billing of a provider row, stored as "anthropic", "openai-compatible", "subscription".
enum class ProviderKind { anthropic, openaiCompatible, subscription };

QString rawValue(ProviderKind kind);
std::optional<ProviderKind> providerKind(const QString &raw);

/// One provider row.
struct ProviderConfig {
    QString id;
    /// Shown to the user; may be empty, then `id` is shown.
    QString name;
    ProviderKind kind = ProviderKind::openaiCompatible;
    QString baseURL;
    QString model;
    /// The secrets-file account that holds this service's key or token.
    std::optional<QString> keychainAccount;
    std::optional<std::map<QString, QString>> extraHeaders;
    std::optional<std::map<QString, JSONValue>> extraBody;
    bool enabled = true;

    /// `name`, or `id` when the name is empty.
    QString label() const { return name.isEmpty() ? id : name; }
    bool operator==(const ProviderConfig &) const = default;
};

/// The providers document: the rows in chain order, kept in providers.json. Its only reader and writer.
struct ProvidersConfig {
    /// A larger providers.json is not read.
    static constexpr qint64 maxFileSize = 1024 * 1024;

    std::vector<ProviderConfig> providers;

    static QString url();
    static ProvidersConfig defaults() { return {}; }

    /// Reads providers.json. A missing file gives the empty document, written at once; a file that cannot
    /// be read, is too large or cannot be decoded gives the empty document for this run and stays untouched
    /// (logged, and the user's message put in `notLoaded`). Subscription rows get the gateway's API base as
    /// base URL. Any thread.
    static ProvidersConfig load(QString *notLoaded = nullptr);
    /// Writes the document atomically, owner-only. A file that no longer decodes is first copied to
    /// "providers.json.broken" (never overwriting an earlier copy); when that copy cannot be made nothing is
    /// written. False when nothing was written. Any thread.
    static bool save(const ProvidersConfig &config);

    static Result<ProvidersConfig> decode(const QByteArray &json);
    /// Pretty-printed, keys sorted, "/" not escaped.
    QByteArray encode() const;

    /// The rows serving `chain`: all enabled rows when absent; else for each id the first enabled row with
    /// that id, in chain order.
    std::vector<ProviderConfig> resolve(const std::optional<QStringList> &chain) const;
    /// The labels of the enabled rows, in document order.
    QStringList activeLabels() const;

    bool operator==(const ProvidersConfig &) const = default;
};
