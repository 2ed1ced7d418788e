/*
 * Keeps the edited presets, bindings and providers as one snapshot beside a baseline of what was
 * last loaded or saved. Edits copy the current snapshot, change the copy and hand it to
 * setCurrent, which signals only a real difference. Saving compares the two snapshots document by
 * document, writes those that differ and moves the baseline forward for each success. An automatic
 * change takes a separate path that keeps the user's unsaved edits out of the files.
 */
#include "settingsstore.h"

#include "model/chordkeys.h"
#include "model/config.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "platform/atomicfile.h"
#include "providers/subscription.h"

#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace {

/// Eight lower-case hexadecimal digits from a fresh UUID.
QString randomSuffix()
{
    // The first group of a UUID is eight digits long, so the cut falls just before the first dash.
    // With braces left in, the text would start with one of them.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
}

/// What one save did, document by document.
struct SaveOutcome {
    /// Whether the user's own Save writes this: only that replaces the backups.
    bool backUp = true;
    QStringList saved;
    QStringList failed;

    /// Unless this is an automatic save, replaces "<path>.bak" with the file at `path` in one step, so a backup
    /// is never missing; then calls `writeFile` and records the file's name under saved or failed. A failed
    /// backup does not stop the save.
    bool write(const QString &path, const std::function<bool()> &writeFile)
    {
        // The copy has to come before writeFile, because afterwards the path already holds the new
        // content. On a first save there is no file yet and so nothing to copy.
        if (backUp && QFileInfo::exists(path))
            platform::copyFileAtomically(path, path + QStringLiteral(".bak"));
        const bool written = writeFile();
        (written ? saved : failed).append(QFileInfo(path).fileName());
        return written;
    }

    // Gives the default status when nothing failed, including when nothing had to be written.
    // Otherwise the message depends on whether any other document got through.
    Status status() const
    {
        const QString failedNames = failed.join(QStringLiteral(", "));
        if (failed.isEmpty())
            return {};
        if (saved.isEmpty())
            return Status::failure(
                Language::pick(QStringLiteral("Could not save %1. Your changes are still unsaved."),
                               QStringLiteral("Không lưu được %1. Thay đổi của bạn vẫn chưa được lưu."))
                    .arg(failedNames));
        return Status::failure(
            Language::pick(QStringLiteral("Saved %1, but could not save %2. The changes to %2 are still unsaved."),
                           QStringLiteral("Đã lưu %1 nhưng không lưu được %2. Thay đổi trong %2 vẫn chưa được lưu."))
                .arg(saved.join(QStringLiteral(", ")), failedNames));
    }
};

} // namespace

// Both snapshots start equal, so no document counts as edited before the first reload.
SettingsStore::SettingsStore(const PresetStore &inUse, QObject *parent) : QObject(parent), m_inUse(inUse)
{
    m_current.providers = ProvidersConfig::defaults();
    m_baseline = m_current;
}

// Setting an equal snapshot is silent, so a view that writes back what it has just read causes no
// further signal. The new value is in place before the signal, so listeners read the new state.
void SettingsStore::setCurrent(Snapshot snapshot)
{
    if (snapshot == m_current)
        return;
    m_current = std::move(snapshot);
    emit changed();
}

void SettingsStore::setPresets(QList<Preset> presets)
{
    Snapshot next = m_current;
    next.presets = std::move(presets);
    setCurrent(std::move(next));
}

void SettingsStore::setBindings(QList<KeyBinding> bindings)
{
    Snapshot next = m_current;
    next.bindings = std::move(bindings);
    setCurrent(std::move(next));
}

void SettingsStore::setProviders(ProvidersConfig providers)
{
    Snapshot next = m_current;
    next.providers = std::move(providers);
    setCurrent(std::move(next));
}

// Replaces the preset with the same id in place, so the order of the list stays. An unknown id
// changes nothing.
void SettingsStore::updatePreset(const Preset &preset)
{
    QList<Preset> list = presets();
    const auto found = std::find_if(list.begin(), list.end(), [&](const Preset &p) { return p.id == preset.id; });
    if (found == list.end())
        return;
    *found = preset;
    setPresets(std::move(list));
}

void SettingsStore::updateBinding(const KeyBinding &binding)
{
    QList<KeyBinding> list = bindings();
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const KeyBinding &b) { return b.id == binding.id; });
    if (found == list.end())
        return;
    *found = binding;
    setBindings(std::move(list));
}

void SettingsStore::updateProvider(const ProviderConfig &provider)
{
    ProvidersConfig config = providers();
    auto &rows = config.providers;
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const ProviderConfig &r) { return r.id == provider.id; });
    if (found == rows.end())
        return;
    *found = provider;
    setProviders(std::move(config));
}

// Drops every unsaved edit. Presets come from the store the application is using, while bindings
// and providers are loaded afresh. The signal goes out even if the result equals what was shown
// before.
void SettingsStore::reload()
{
    Snapshot loaded;
    loaded.presets = m_inUse.all();
    loaded.bindings = Config::load();
    loaded.providers = ProvidersConfig::load();
    m_baseline = loaded;
    m_current = std::move(loaded);
    emit changed();
}

Status SettingsStore::save()
{
    return write(Backups::replace);
}

Status SettingsStore::write(Backups backups)
{
    // Only edited documents are written. An unchanged file keeps its backup of the version before the user's
    // edit, and a file its loader refused (the store holds its fallback) stays as it is until that document is
    // edited. Each written document becomes saved on its own, so a partial save leaves only the failed ones
    // unsaved.
    SaveOutcome outcome;
    outcome.backUp = backups == Backups::replace;
    // The baseline moves only when the write returns true, so a failed document still differs from
    // it and is tried again at the next save.
    if (m_current.presets != m_baseline.presets
        && outcome.write(PresetStore::url(), [&] { return bool(PresetStore::save(m_current.presets)); }))
        m_baseline.presets = m_current.presets;
    if (m_current.bindings != m_baseline.bindings
        && outcome.write(Config::bindingsURL(), [&] { return Config::save(m_current.bindings); }))
        m_baseline.bindings = m_current.bindings;
    if (!(m_current.providers == m_baseline.providers)
        && outcome.write(ProvidersConfig::url(), [&] { return ProvidersConfig::save(m_current.providers); })) {
        // Must run before the baseline moves: it finds deleted rows by comparing the old baseline
        // with the current rows. Being behind a successful write, it also leaves the keys alone
        // when the providers file could not be saved.
        forgetUnusedKeys();
        m_baseline.providers = m_current.providers;
    }

    // Set before the signal so that listeners can read which files were written. The signal is
    // needed although the current values are the same, because the baseline has moved.
    m_lastSaved = outcome.saved;
    if (!outcome.saved.isEmpty())
        emit changed();
    const Status saved = outcome.status();
    // What did get written is now the configuration on disk, so the running application follows it; the hook
    // also tells the user what could not be written.
    if (m_onApply)
        m_onApply(saved);
    return saved;
}

// Reports the key account of each row that was in the baseline and is now gone. If two rows share
// an account and one is deleted, the account stays until the other goes too. The managed account
// is never reported here.
void SettingsStore::forgetUnusedKeys() const
{
    if (!m_onKeyUnused)
        return;
    const auto has = [](const ProvidersConfig &config, const auto &test) {
        return std::any_of(config.providers.begin(), config.providers.end(), test);
    };
    for (const ProviderConfig &saved : m_baseline.providers.providers) {
        const std::optional<QString> &account = saved.keychainAccount;
        if (!account || *account == Subscription::managedID
            || has(m_current.providers, [&](const ProviderConfig &row) { return row.id == saved.id; })
            || has(m_current.providers, [&](const ProviderConfig &row) { return row.keychainAccount == account; }))
            continue;
        m_onKeyUnused(*account);
    }
}

// Applies one change and saves it without saving the user's other edits. With edits pending, the
// change runs twice: on the freshly loaded state, which is written, and again on the kept edits.
// For example, with a renamed preset pending, a change that adds a provider row writes only the
// row, and the rename stays unsaved. The change must therefore give the same result both times,
// which a randomly made id would not.
Status SettingsStore::saveChange(const std::function<void(SettingsStore &)> &change)
{
    // The backups stay those of the user's last Save: an automatic save is not a version the user chose.
    if (!isDirty()) {
        change(*this);
        return write(Backups::keep);
    }
    const Snapshot kept = m_current;
    reload();
    change(*this);
    // During this call the store holds the state without the user's pending edits, so the apply
    // hook and any listeners see that state.
    const Status saved = write(Backups::keep);
    setCurrent(kept);
    change(*this);
    return saved;
}

// The name and prompt are stored as plain text in the language of the moment, so a later language
// switch does not translate them.
Preset SettingsStore::addPreset()
{
    Preset preset;
    preset.id = QStringLiteral("preset-") + randomSuffix();
    preset.name = Language::pick(QStringLiteral("New preset"), QStringLiteral("Lệnh mới"));
    preset.systemPrompt = Language::pick(
        QStringLiteral("Rewrite the user's text.\n\nReturn ONLY the resulting text."),
        QStringLiteral("Viết lại đoạn văn của người dùng.\n\nTrả về DUY NHẤT phần văn bản kết quả."));
    preset.effort = QStringLiteral("low");
    preset.maxTokens = 4096;
    preset.output = OutputMode::replace;
    QList<Preset> list = presets();
    list.append(preset);
    setPresets(std::move(list));
    return preset;
}

// The source is taken from the argument and not looked up, and the copy goes to the end of the
// list, not next to its source.
Preset SettingsStore::duplicate(const Preset &preset)
{
    Preset copy = preset;
    copy.id = preset.id + QStringLiteral("-copy-") + randomSuffix();
    copy.name = preset.name + Language::pick(QStringLiteral(" (copy)"), QStringLiteral(" (bản sao)"));
    copy.chord.clear(); // a copy never claims its source's key
    QList<Preset> list = presets();
    list.append(copy);
    setPresets(std::move(list));
    return copy;
}

void SettingsStore::removePreset(const QString &id)
{
    Snapshot next = m_current;
    const auto found = std::find_if(next.presets.begin(), next.presets.end(), [&](const Preset &p) { return p.id == id; });
    if (found == next.presets.end())
        return;
    next.presets.erase(found);
    setCurrent(std::move(next));
}

// The slot is a gap counted while the preset is still in the list. Moving A in A, B, C, D to slot
// 3 takes it out, lowers the slot to 2 and gives B, C, A, D. A slot equal to the preset's index or
// one more leaves the order as it was, and one out of range lands at the nearest end.
void SettingsStore::move(const QString &id, int slot)
{
    QList<Preset> list = presets();
    const auto found = std::find_if(list.begin(), list.end(), [&](const Preset &p) { return p.id == id; });
    if (found == list.end())
        return;
    const int index = int(found - list.begin());
    const Preset preset = list.takeAt(index);
    if (index < slot)
        --slot;
    list.insert(std::clamp(slot, 0, int(list.size())), preset);
    setPresets(std::move(list));
}

bool SettingsStore::chordConflict(const Preset &preset) const
{
    return ChordKeys::conflicts(preset, presets());
}

KeyBinding SettingsStore::addBinding()
{
    // The values are positional, so their order must follow that of the binding's fields. Each new
    // binding starts with the same trigger and enabled, so two added in a row conflict until one
    // is changed.
    KeyBinding binding{
        QStringLiteral("binding-") + randomSuffix(),
        Trigger::keyCombo(49, {ModifierKind::control, ModifierKind::option, ModifierKind::shift}),
        TriggerAction::openPalette(),
        true,
        AppScope::all(),
        TriggerTuning{},
        std::nullopt,
    };
    QList<KeyBinding> list = bindings();
    list.append(binding);
    setBindings(std::move(list));
    return binding;
}

// The binding's own stored entry is left out by id, and disabled ones do not count. App scopes are
// not compared, so the same trigger in two different scopes is still a conflict.
bool SettingsStore::triggerConflict(const KeyBinding &binding) const
{
    return std::any_of(bindings().begin(), bindings().end(), [&](const KeyBinding &other) {
        return other.id != binding.id && other.enabled && other.trigger == binding.trigger;
    });
}

// The first match in list order wins; a disabled binding, or one whose source is not the
// selection, is passed over.
std::optional<Trigger> SettingsStore::leaderTrigger() const
{
    for (const KeyBinding &binding : bindings()) {
        if (binding.enabled && binding.action.as<TriggerAction::EnterLeader>()
            && binding.effectiveSource() == TextSource::selection)
            return binding.trigger;
    }
    return std::nullopt;
}

// An id is also refused when it serves as a key account, since the new row will use its id as its
// account and would otherwise pick up another row's key. The key check may be empty.
QString SettingsStore::freeProviderId(const std::function<bool(const QString &account)> &keyHeld) const
{
    const auto &rows = providers().providers;
    const auto taken = [&](const QString &id) {
        return std::any_of(rows.begin(), rows.end(),
                           [&](const ProviderConfig &row) { return row.id == id || row.keychainAccount == id; })
            || (keyHeld && keyHeld(id));
    };
    // With provider-1 and provider-3 left, counting starts at 3, finds it taken and settles on
    // provider-4.
    int n = int(rows.size()) + 1;
    while (taken(QStringLiteral("provider-%1").arg(n)))
        ++n;
    return QStringLiteral("provider-%1").arg(n);
}

ProviderConfig SettingsStore::addProvider(ProviderTemplate::Value from,
                                          const std::function<bool(const QString &account)> &keyHeld)
{
    ProvidersConfig config = providers();
    ProviderConfig row = ProviderTemplate::row(from);
    row.id = freeProviderId(keyHeld);
    row.keychainAccount = row.id; // the row's key is stored under its own id
    row.enabled = true;
    config.providers.push_back(row);
    setProviders(std::move(config));
    return row;
}

// Repeating this has no further effect. An existing row keeps its place, name and model, and only
// its address and enabled state are set again.
void SettingsStore::ensureSubscriptionProvider()
{
    ProvidersConfig config = providers();
    auto &rows = config.providers;
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [](const ProviderConfig &row) { return row.id == Subscription::managedID; });
    if (found == rows.end()) {
        ProviderConfig row;
        row.id = Subscription::managedID;
        row.name = QStringLiteral("Tavrenix");
        row.kind = ProviderKind::subscription;
        row.baseURL = Subscription::apiBase();
        row.model = QStringLiteral("quick");
        row.keychainAccount = Subscription::managedID;
        row.enabled = true;
        // Inserted at the front, so a new managed row comes first in the chain order.
        rows.insert(rows.begin(), row);
    } else {
        found->baseURL = Subscription::apiBase();
        found->enabled = true;
    }
    setProviders(std::move(config));
}

// Also takes the managed id out of every preset's chain, so none still names the deleted row.
// Presets without a chain of their own are left alone.
void SettingsStore::removeSubscriptionProvider()
{
    ProvidersConfig config = providers();
    std::erase_if(config.providers, [](const ProviderConfig &row) { return row.id == Subscription::managedID; });
    QList<Preset> list = presets();
    for (Preset &preset : list) {
        if (preset.providerChain)
            preset.providerChain->removeAll(Subscription::managedID); // an emptied chain stays present
    }
    // These are two separate updates, so a listener to the first signal can still see chains that
    // name the removed row.
    setProviders(std::move(config));
    setPresets(std::move(list));
}
