#include "modelcatalog.h"

#include "model/language.h"
#include "providerhttp.h"
#include "secrets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>

#include <cmath>

namespace {

QString noModelList()
{
    return Language::pick(QStringLiteral("The endpoint returned no model list"),
                          QStringLiteral("Endpoint không trả về danh sách model"));
}

// The first of the two members that is present decides, even when its value is of no use.
QJsonValue firstPresent(const QJsonObject &object, const char *first, const char *second)
{
    return object.contains(QLatin1String(first)) ? object.value(QLatin1String(first)) : object.value(QLatin1String(second));
}

QString formatPrice(double price)
{
    return QString::number(price, 'g', 6); // whatever the locale: "0.15", never "0,15"
}

ModelInfo entry(const QJsonObject &object)
{
    ModelInfo info;
    info.id = object.value(QLatin1String("id")).toString();
    const QJsonValue name = firstPresent(object, "name", "display_name");
    if (name.isString())
        info.name = name.toString();
    const QJsonValue context = firstPresent(object, "context_length", "max_input_tokens");
    if (context.isDouble() && std::trunc(context.toDouble()) == context.toDouble() && std::fabs(context.toDouble()) < 9.2e18)
        info.contextTokens = context.toInteger(qint64(context.toDouble()));
    const QJsonValue pricing = object.value(QLatin1String("pricing"));
    if (pricing.isObject()) {
        info.inPrice = ModelCatalog::perMillion(pricing.toObject().value(QLatin1String("prompt")));
        info.outPrice = ModelCatalog::perMillion(pricing.toObject().value(QLatin1String("completion")));
    }
    return info;
}

} // namespace

QString ModelInfo::subtitle() const
{
    QStringList parts;
    if (contextTokens) {
        const qint64 tokens = *contextTokens;
        parts.append(tokens < 1000000 ? QString::number(tokens / 1000) + QStringLiteral("K ctx")
                                      : QString::number(tokens / 1000000) + QStringLiteral("M ctx"));
    }
    if (inPrice && outPrice)
        parts.append(QLatin1Char('$') + formatPrice(*inPrice) + QStringLiteral(" / $") + formatPrice(*outPrice));
    return parts.join(QStringLiteral("  \u00b7  "));
}

ModelCatalog::ModelCatalog(QNetworkAccessManager &network, const Secrets &secrets, QObject *parent)
    : QObject(parent), m_network(network), m_secrets(secrets)
{
}

QList<ModelInfo> ModelCatalog::models(const ProviderConfig &provider) const { return m_models.value(provider.id); }
bool ModelCatalog::isLoaded(const ProviderConfig &provider) const { return m_models.contains(provider.id); }
bool ModelCatalog::isLoading(const ProviderConfig &provider) const { return m_loading.contains(provider.id); }

std::optional<QString> ModelCatalog::error(const ProviderConfig &provider) const
{
    const auto found = m_errors.constFind(provider.id);
    return found == m_errors.constEnd() ? std::nullopt : std::optional(*found);
}

void ModelCatalog::loadIfNeeded(const ProviderConfig &provider)
{
    if (!isLoaded(provider) && !isLoading(provider))
        reload(provider);
}

void ModelCatalog::reload(const ProviderConfig &provider)
{
    const QString id = provider.id;
    m_loading.insert(id);
    m_errors.remove(id);
    emit changed(id);

    const auto fail = [this, id](const QString &message) {
        m_errors.insert(id, message);
        m_loading.remove(id);
        emit changed(id);
    };
    const bool anthropic = provider.kind == ProviderKind::anthropic;
    const std::variant<QUrl, ProviderError> url = ProviderHttp::address(
        provider.baseURL, anthropic ? QStringLiteral("/v1/models?limit=100") : QStringLiteral("/models"));
    if (const auto *invalid = std::get_if<ProviderError>(&url))
        return fail(invalid->errorDescription());
    QNetworkRequest request(std::get<QUrl>(url));
    if (provider.keychainAccount) {
        const std::optional<QString> key = m_secrets.key(*provider.keychainAccount);
        if (!key)
            return fail(ProviderError::missingKey(*provider.keychainAccount).errorDescription());
        if (anthropic) {
            request.setRawHeader("x-api-key", key->toUtf8());
            request.setRawHeader("anthropic-version", "2023-06-01");
        } else {
            request.setRawHeader("Authorization", "Bearer " + key->toUtf8());
        }
    }
    ProviderHttp::get(m_network, request, this, [this, id, fail](const ProviderHttp::GetResult &result) {
        if (const auto *failure = std::get_if<RequestFailure>(&result))
            return fail(m_secrets.masked(describe(*failure))); // servers echo a wrong key
        const std::optional<QList<ModelInfo>> list = parseList(std::get<QByteArray>(result));
        if (!list)
            return fail(noModelList());
        m_models.insert(id, *list);
        m_loading.remove(id);
        emit changed(id);
    });
}

std::optional<double> ModelCatalog::perMillion(const QJsonValue &price)
{
    double value = 0;
    if (price.isDouble()) {
        value = price.toDouble();
    } else if (price.isString()) {
        bool ok = false;
        value = price.toString().toDouble(&ok); // C locale, like the JSON it came from
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!(value > 0))
        return std::nullopt;
    return std::round(value * 1000000 * 100) / 100;
}

std::optional<QList<ModelInfo>> ModelCatalog::parseList(const QByteArray &body)
{
    const QJsonValue data = QJsonDocument::fromJson(body).object().value(QLatin1String("data"));
    if (!data.isArray())
        return std::nullopt;
    QList<ModelInfo> list;
    for (const QJsonValue &item : data.toArray()) {
        if (!item.isObject())
            return std::nullopt;
        if (item.toObject().value(QLatin1String("id")).isString())
            list.append(entry(item.toObject()));
    }
    return list;
}
