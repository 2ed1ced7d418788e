#pragma once

#include "platform/userdefaults.h"

#include <QObject>
#include <QStringList>

#include <functional>

class Secrets;
class Subscription;

namespace settings {

class GatewaySignIn;

/// The tab the settings window shows; the view writes it when the user picks a tab, and callers that open
/// the window at a tab write it too.
class SettingsNav final : public QObject {
    Q_OBJECT
public:
    enum Section { general, presets, shortcuts, provider, plan };
    static constexpr int sectionCount = 5;

    explicit SettingsNav(QObject *parent = nullptr) : QObject(parent) {}

    /// The key store that key fields write to at once, outside the store's Save; set by the application.
    Secrets *secrets = nullptr;
    /// The application's gateway client: the account of the Plan tab and of the managed provider row (absent
    /// shows it as not activated).
    Subscription *subscription = nullptr;

    int section() const { return m_section; }
    void setSection(int section)
    {
        if (section == m_section)
            return;
        m_section = section;
        emit sectionChanged(section);
    }

    /// The "show advanced settings" choice, kept in the user defaults; views that show more with it listen.
    static bool showAdvanced() { return platform::UserDefaults::boolean(platform::DefaultsKey::showAdvanced); }
    void setShowAdvanced(bool show)
    {
        platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, show);
        emit showAdvancedChanged(show);
    }

    /// The ids of the shortcuts another program holds, for the Shortcuts tab to mark; set by the application,
    /// which emits `takenShortcutsChanged` when the set changes.
    std::function<QStringList()> takenShortcuts;
    /// The application's browser sign-in, for the Plan tab; set by the application.
    GatewaySignIn *signIn = nullptr;

signals:
    void sectionChanged(int section);
    void takenShortcutsChanged();
    void showAdvancedChanged(bool show);

private:
    int m_section = presets;
};

} // namespace settings
