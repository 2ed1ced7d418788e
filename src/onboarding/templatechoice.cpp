#include "templatechoice.h"

#include "providers/secrets.h"
#include "settings/settingsstore.h"

#include <QUrl>

#include <algorithm>

namespace onboarding {

namespace {

/// Whether `row` uses `name` as its id or its key name.
bool uses(const ProviderConfig &row, const QString &name)
{
    return row.id == name || row.keychainAccount == name;
}

/// Whether no row of `rows` uses the id or the key name of `row`.
bool ownsItsNames(const std::vector<ProviderConfig> &rows, const ProviderConfig &row)
{
    return std::ranges::none_of(rows, [&](const ProviderConfig &other) {
        return uses(other, row.id) || (row.keychainAccount && uses(other, *row.keychainAccount));
    });
}

} // namespace

std::optional<ProviderTemplate::Value> TemplateChoice::picked() const
{
    return m_picked ? std::optional(m_picked->from) : std::nullopt;
}

bool TemplateChoice::reserved(const QString &name, const Secrets &secrets) const
{
    return secrets.key(name).has_value()
           || std::ranges::any_of(m_setAside, [&](const auto &kept) { return uses(kept.second, name); });
}

void TemplateChoice::pick(SettingsStore &store, ProviderTemplate::Value from, const Secrets &secrets)
{
    ProvidersConfig providers = store.providers();
    auto &rows = providers.providers;
    if (m_picked) {
        const auto own = std::ranges::find(rows, m_picked->id, &ProviderConfig::id);
        if (!m_picked->id.isEmpty() && own != rows.end()) {
            m_setAside[m_picked->from] = *own;
            rows.erase(own);
        }
        const bool again = m_picked->from == from;
        m_picked.reset();
        if (again) {
            store.setProviders(providers);
            return;
        }
    }
    if (const auto kept = m_setAside.find(from); kept != m_setAside.end()) {
        const ProviderConfig row = kept->second;
        m_setAside.erase(kept);
        // A row that another took the name of meanwhile stays out: its key would be read through both.
        if (ownsItsNames(rows, row)) {
            rows.push_back(row);
            m_picked = Picked{from, row.id};
            store.setProviders(providers);
            return;
        }
    }
    store.setProviders(providers);
    if (from == ProviderTemplate::custom) {
        // The row comes when the server's address is given.
        m_picked = Picked{from, QString()};
        return;
    }
    const ProviderConfig row =
        store.addProvider(from, [this, &secrets](const QString &name) { return reserved(name, secrets); });
    m_picked = Picked{from, row.id};
}

TemplateChoice::ServerOutcome TemplateChoice::useServer(SettingsStore &store, Secrets &secrets, const QString &address,
                                                        const QString &model, const QString &key)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!m_picked || m_picked->from != ProviderTemplate::custom || !url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return ServerOutcome::notAnAddress;
    const QString id = !m_picked->id.isEmpty()
                           ? m_picked->id
                           : store.freeProviderId([this, &secrets](const QString &name) { return reserved(name, secrets); });
    // The key first: a server whose key was refused is not added, nor changed.
    const QString typedKey = key.trimmed();
    if (!typedKey.isEmpty() && (!secrets.setKey(typedKey, id) || secrets.key(id) != typedKey))
        return ServerOutcome::keyNotStored;
    ProvidersConfig providers = store.providers();
    auto row = std::ranges::find(providers.providers, id, &ProviderConfig::id);
    if (row == providers.providers.end()) {
        ProviderConfig added = ProviderTemplate::row(ProviderTemplate::custom);
        added.id = id;
        added.enabled = true;
        providers.providers.push_back(added);
        row = std::prev(providers.providers.end());
    }
    row->name = url.port() > 0 ? url.host() + QLatin1Char(':') + QString::number(url.port()) : url.host();
    row->baseURL = url.toString(QUrl::StripTrailingSlash);
    row->model = model.trimmed();
    // Without a key name no key is sent: a server on this computer usually asks for none.
    row->keychainAccount = secrets.key(id) ? std::optional(id) : std::nullopt;
    store.setProviders(providers);
    m_picked->id = id;
    return ServerOutcome::used;
}

void TemplateChoice::confirm(const SettingsStore &store, Secrets &secrets)
{
    const auto &rows = store.providers().providers;
    for (const auto &[from, row] : m_setAside) {
        if (row.keychainAccount && std::ranges::none_of(rows, [&](const ProviderConfig &other) {
                return uses(other, *row.keychainAccount);
            }))
            secrets.setKey(QString(), *row.keychainAccount);
    }
    m_setAside.clear();
}

} // namespace onboarding
