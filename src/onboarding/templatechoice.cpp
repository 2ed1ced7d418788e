#include "templatechoice.h"

#include "providers/secrets.h"
#include "settings/settingsstore.h"

#include <QUrl>

#include <algorithm>

namespace onboarding {

std::optional<ProviderTemplate::Value> TemplateChoice::picked() const
{
    return m_picked ? std::optional(m_picked->from) : std::nullopt;
}

void TemplateChoice::pick(SettingsStore &store, ProviderTemplate::Value from, const Secrets &secrets)
{
    ProvidersConfig providers = store.providers();
    auto &rows = providers.providers;
    if (m_picked) {
        const auto own = std::ranges::find(rows, m_picked->id, &ProviderConfig::id);
        if (own != rows.end()) {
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
        rows.push_back(kept->second);
        m_picked = Picked{from, kept->second.id};
        m_setAside.erase(kept);
        store.setProviders(providers);
        return;
    }
    store.setProviders(providers);
    if (from == ProviderTemplate::custom) {
        // The row comes when the server's address is given.
        m_picked = Picked{from, QString()};
        return;
    }
    // A row set aside still holds its key, so its id is not given out again.
    const ProviderConfig row = store.addProvider(from, [&secrets](const QString &account) {
        return secrets.key(account).has_value();
    });
    m_picked = Picked{from, row.id};
}

bool TemplateChoice::useServer(SettingsStore &store, Secrets &secrets, const QString &address, const QString &model,
                               const QString &key)
{
    if (!m_picked || m_picked->from != ProviderTemplate::custom)
        return false;
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    if (m_picked->id.isEmpty())
        m_picked->id = store.addProvider(ProviderTemplate::custom, [&secrets](const QString &account) {
                               return secrets.key(account).has_value();
                           }).id;
    const QString id = m_picked->id;
    const QString typedKey = key.trimmed();
    if (!typedKey.isEmpty() && (!secrets.setKey(typedKey, id) || secrets.key(id) != typedKey))
        return false;
    ProvidersConfig providers = store.providers();
    const auto row = std::ranges::find(providers.providers, id, &ProviderConfig::id);
    if (row == providers.providers.end())
        return false;
    row->name = url.port() > 0 ? url.host() + QLatin1Char(':') + QString::number(url.port()) : url.host();
    row->baseURL = url.toString(QUrl::StripTrailingSlash);
    row->model = model.trimmed();
    // Without a key name no key is sent: a server on this computer usually asks for none.
    row->keychainAccount = secrets.key(id) ? std::optional(id) : std::nullopt;
    store.setProviders(providers);
    return true;
}

void TemplateChoice::confirm(const SettingsStore &store, Secrets &secrets)
{
    const auto &rows = store.providers().providers;
    for (const auto &[from, row] : m_setAside) {
        if (row.keychainAccount && std::ranges::find(rows, row.id, &ProviderConfig::id) == rows.end())
            secrets.setKey(QString(), *row.keychainAccount);
    }
    m_setAside.clear();
}

} // namespace onboarding
