#pragma once

#include "settings/providertemplate.h"

#include <QString>

#include <map>
#include <optional>

class Secrets;
class SettingsStore;

namespace onboarding {

/// The connect-AI page's own provider row: the template picked and the row it added to the store. Switching
/// to another template sets the old row aside with its key; only Next, confirming the new choice, removes the
/// keys of rows left aside, so switching back brings row and key back. Lives as long as the onboarding view.
class TemplateChoice {
public:
    /// The template picked, if any; `custom` stands for a server at an address the user types.
    std::optional<ProviderTemplate::Value> picked() const;
    /// The row the choice made, or empty (nothing picked, or a server whose address is not given yet).
    QString rowId() const { return m_picked ? m_picked->id : QString(); }

    /// Picks `from`, or un-picks it when it is the template picked already.
    void pick(SettingsStore &store, ProviderTemplate::Value from, const Secrets &secrets);
    /// Gives the picked server its address, model and key (an empty key keeps a stored one; without any the
    /// server is used without a key). False when `address` is not an http(s) address or the key cannot be
    /// stored.
    bool useServer(SettingsStore &store, Secrets &secrets, const QString &address, const QString &model,
                   const QString &key);
    /// Next on the page: the keys of the rows left aside and not back in the store go.
    void confirm(const SettingsStore &store, Secrets &secrets);

private:
    struct Picked {
        ProviderTemplate::Value from;
        QString id;
    };
    std::optional<Picked> m_picked;
    std::map<ProviderTemplate::Value, ProviderConfig> m_setAside;
};

} // namespace onboarding
