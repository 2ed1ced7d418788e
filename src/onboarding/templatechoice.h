#pragma once

#include "settings/providertemplate.h"

#include <QString>

#include <map>
#include <optional>

class Secrets;
class SettingsStore;

namespace onboarding {

/// The connect-AI page's own provider row: the template picked and the row it added to the store. Switching
/// to another template sets the old row aside with its key, so switching back brings row and key back; Next
/// and the end of the walkthrough remove the keys of rows left aside. An id or key name is never given out
/// twice, counting the rows set aside, so a key typed for one row is never read through another. Lives as long
/// as the onboarding, across closes of its window.
class TemplateChoice {
public:
    /// What "Use this server" came to.
    enum class ServerOutcome { used, notAnAddress, keyNotStored };

    /// The template picked, if any; `custom` stands for a server at an address the user types.
    std::optional<ProviderTemplate::Value> picked() const;
    /// The row the choice made, or empty (nothing picked, or a server whose address is not given yet).
    QString rowId() const { return m_picked ? m_picked->id : QString(); }

    /// Picks `from`, or un-picks it when it is the template picked already.
    void pick(SettingsStore &store, ProviderTemplate::Value from, const Secrets &secrets);
    /// Gives the picked server its address, model and key (an empty key keeps a stored one; without any the
    /// server is used without a key). Anything but `used` leaves the store and the keys as they were.
    ServerOutcome useServer(SettingsStore &store, Secrets &secrets, const QString &address, const QString &model,
                            const QString &key);
    /// Next on the page, or the walkthrough closing: the keys of the rows left aside go, unless a row of the
    /// store uses their name.
    void confirm(const SettingsStore &store, Secrets &secrets);

private:
    struct Picked {
        ProviderTemplate::Value from;
        QString id;
    };
    /// Whether `name` holds a key or belongs to a row set aside, so that no new row may take it.
    bool reserved(const QString &name, const Secrets &secrets) const;

    std::optional<Picked> m_picked;
    std::map<ProviderTemplate::Value, ProviderConfig> m_setAside;
};

} // namespace onboarding
