#pragma once

#include "model/keybinding.h"
#include "model/preset.h"
#include "platform/result.h"
#include "providers/providersconfig.h"
#include "providertemplate.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class PresetStore;

/// The editing copy of the three configuration documents (presets.json, bindings.json, providers.json)
/// behind the settings and onboarding windows, with the state last loaded or saved to tell unsaved edits.
/// The settings window owns the one instance; main thread only.
class SettingsStore final : public QObject {
    Q_OBJECT

public:
    /// Empty lists and no providers, clean; reads nothing. `inUse` is the application's preset list, which
    /// reload() copies (it always matches presets.json as last loaded).
    explicit SettingsStore(const PresetStore &inUse, QObject *parent = nullptr);

    const QList<Preset> &presets() const { return m_current.presets; }
    const QList<KeyBinding> &bindings() const { return m_current.bindings; }
    const ProvidersConfig &providers() const { return m_current.providers; }
    /// The application's preset list in use (what is saved), as the shortcut summaries name presets.
    const PresetStore &inUse() const { return m_inUse; }

    void setPresets(QList<Preset> presets);
    void setBindings(QList<KeyBinding> bindings);
    void setProviders(ProvidersConfig providers);
    /// Replaces the element with the same id; nothing when there is none.
    void updatePreset(const Preset &preset);
    void updateBinding(const KeyBinding &binding);
    void updateProvider(const ProviderConfig &provider);

    /// The provider rows as last loaded or saved.
    const ProvidersConfig &savedProviders() const { return m_baseline.providers; }

    /// Whether the working copies differ from the documents last loaded or saved.
    bool isDirty() const { return !(m_current == m_baseline); }

    /// Called at the end of every save() with its outcome, to reload the running configuration from the files
    /// and tell the user whether everything was saved.
    void setOnApply(std::function<void(const Status &saved)> onApply) { m_onApply = std::move(onApply); }

    /// Called by a save for each key name that only the provider rows it deleted used, so that their keys
    /// leave the computer with them. The gateway token is never one: it goes only by signing out.
    void setOnKeyUnused(std::function<void(const QString &account)> onKeyUnused) { m_onKeyUnused = std::move(onKeyUnused); }

    /// Replaces the working copies with the documents in use and makes them the saved state; unsaved edits
    /// are lost.
    void reload();

    /// Writes each edited document, its file first copied to "<name>.bak", then calls the apply hook. A
    /// document not edited is not touched, backup included. Each written document counts as saved; when a
    /// write fails the store stays dirty with that document's edits and the failure names the files saved
    /// and those not.
    Status save();
    /// The names of the files the last save wrote; some beside a failure make a partial save.
    const QStringList &lastSaved() const { return m_lastSaved; }

    /// Persists one change without committing the other unsaved edits: they survive, with the change
    /// applied to them too, and stay unsaved. The ".bak" files are left as the user's last save() made them.
    Status saveChange(const std::function<void(SettingsStore &)> &change);

    /// Appends a new AI preset with a fresh id and returns it.
    Preset addPreset();
    /// Appends a copy of `preset` (fresh id, no key) and returns it.
    Preset duplicate(const Preset &preset);
    /// Removes the preset `id`. Shortcuts that ran it keep its id, as the loader keeps an unknown one: another
    /// preset could do something quite different (overwrite the selection instead of opening a window), so the
    /// Shortcuts tab marks them until the user picks one.
    void removePreset(const QString &id);
    /// Moves the preset `id` to `slot`, a position counted before the move (the count puts it last).
    void move(const QString &id, int slot);
    /// Whether another preset claims the same leader key (`ChordKeys::conflicts`); an empty chord never does.
    bool chordConflict(const Preset &preset) const;

    /// Appends a new shortcut (Control-Option-Shift-Space opening the palette) and returns it.
    KeyBinding addBinding();
    /// Whether another enabled binding has the same trigger.
    bool triggerConflict(const KeyBinding &binding) const;
    /// The trigger of the first enabled binding that arms the leader on the selection.
    std::optional<Trigger> leaderTrigger() const;

    /// The next "provider-N" that no row uses as id or key name and whose key account holds no key
    /// (`keyHeld`, which callers also use for names they keep elsewhere): the old key would go to the new server.
    QString freeProviderId(const std::function<bool(const QString &account)> &keyHeld = {}) const;
    /// Appends a provider row made from `from` with the id freeProviderId() gives and returns it.
    ProviderConfig addProvider(ProviderTemplate::Value from,
                               const std::function<bool(const QString &account)> &keyHeld = {});
    /// Makes sure the managed gateway row exists (at the head when new), points at the gateway and is on.
    void ensureSubscriptionProvider();
    /// Removes the managed gateway row and its id from every preset's provider chain.
    void removeSubscriptionProvider();

signals:
    /// After any change of the working copies or of the saved state.
    void changed();

private:
    struct Snapshot {
        QList<Preset> presets;
        QList<KeyBinding> bindings;
        ProvidersConfig providers;
        bool operator==(const Snapshot &) const = default;
    };
    enum class Backups { replace, keep };
    /// save(), replacing the backups of the documents it writes or keeping them as they are.
    Status write(Backups backups);
    void setCurrent(Snapshot snapshot);
    /// Hands on the key names of saved rows that the working copy deleted and no remaining row uses.
    void forgetUnusedKeys() const;

    const PresetStore &m_inUse;
    Snapshot m_current;
    Snapshot m_baseline;
    std::function<void(const Status &)> m_onApply;
    QStringList m_lastSaved;
    std::function<void(const QString &)> m_onKeyUnused;
};
