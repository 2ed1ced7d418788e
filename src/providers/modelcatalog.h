#pragma once

#include "providersconfig.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class QJsonValue;
class QNetworkAccessManager;
class Secrets;

/// One model of a provider's list.
struct ModelInfo {
    QString id;
    /// Display name, used by the picker's filter only.
    std::optional<QString> name;
    std::optional<qint64> contextTokens;
    /// US dollars per million tokens, rounded to cents.
    std::optional<double> inPrice;
    std::optional<double> outPrice;

    /// "200K ctx  ·  $3 / $15": the parts present; numbers never follow the process locale.
    QString subtitle() const;
    bool operator==(const ModelInfo &) const = default;
};

/// The model lists of the provider rows, keyed by row id, fetched from each provider's own list endpoint and
/// kept in memory for the life of the application. The application's one instance is shared by every model
/// picker. Main thread only; fetches never block it.
class ModelCatalog : public QObject {
    Q_OBJECT
public:
    ModelCatalog(QNetworkAccessManager &network, const Secrets &secrets, QObject *parent = nullptr);

    /// The last list fetched for the row; empty when none.
    QList<ModelInfo> models(const ProviderConfig &provider) const;
    /// A list, even an empty one, has been fetched for the row.
    bool isLoaded(const ProviderConfig &provider) const;
    bool isLoading(const ProviderConfig &provider) const;
    /// The user message of the row's last failed fetch.
    std::optional<QString> error(const ProviderConfig &provider) const;

    /// Fetches the row's list unless one is stored or a fetch is running.
    void loadIfNeeded(const ProviderConfig &provider);
    /// Starts a fresh fetch whatever the row's state; results arrive through `changed`.
    void reload(const ProviderConfig &provider);

    /// Dollars per million tokens from a per-token price (a number or a numeric string), rounded to cents;
    /// absent for anything else and for prices not above zero.
    static std::optional<double> perMillion(const QJsonValue &price);
    /// The entries of a list answer (entries without a string "id" skipped); absent when the body holds no list.
    static std::optional<QList<ModelInfo>> parseList(const QByteArray &body);

signals:
    /// The list, loading state or error of the row with this id changed.
    void changed(const QString &providerID);

private:
    QNetworkAccessManager &m_network;
    const Secrets &m_secrets;
    QHash<QString, QList<ModelInfo>> m_models;
    QSet<QString> m_loading;
    QHash<QString, QString> m_errors;
};
