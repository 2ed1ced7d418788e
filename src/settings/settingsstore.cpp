#include "settingsstore.h"

#include "model/chordkeys.h"
#include "model/config.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "providers/subscription.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace {

/// Eight lower-case hexadecimal digits from a fresh UUID.
QString randomSuffix()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
}

/// Whether a file is at `path` that its reader had to replace by a fallback.
bool brokenOnDisk(const QString &path, const std::function<bool(const QByteArray &)> &decodes)
{
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        return true;
    return !decodes(file.readAll());
}

/// One backup generation: "<path>.bak" becomes a copy of the file. Failures are not fatal to the save.
void backUp(const QString &path)
{
    if (!QFile::exists(path))
        return;
    const QString backup = path + QStringLiteral(".bak");
    QFile::remove(backup);
    QFile::copy(path, backup);
}

QString saveFailed(const QStringList &files)
{
    return Language::pick(QStringLiteral("Could not save %1. Your changes are still unsaved."),
                          QStringLiteral("Không lưu được %1. Thay đổi của bạn vẫn chưa được lưu."))
        .arg(files.join(QStringLiteral(", ")));
}

} // namespace

SettingsStore::SettingsStore(const PresetStore &inUse, QObject *parent) : QObject(parent), m_inUse(inUse)
{
    m_current.providers = ProvidersConfig::defaults();
    m_baseline = m_current;
}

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

void SettingsStore::reload()
{
    Snapshot loaded;
    loaded.presets = m_inUse.all();
    loaded.bindings = Config::load();
    loaded.providers = ProvidersConfig::load();
    m_fallbacks.presets = brokenOnDisk(PresetStore::url(), &PresetStore::decodes);
    m_fallbacks.bindings =
        brokenOnDisk(Config::bindingsURL(), [](const QByteArray &bytes) { return Config::decode(bytes).has_value(); });
    m_fallbacks.providers = brokenOnDisk(
        ProvidersConfig::url(), [](const QByteArray &bytes) { return ProvidersConfig::decode(bytes).has_value(); });
    m_baseline = loaded;
    m_current = std::move(loaded);
    emit changed();
}

Status SettingsStore::save()
{
    // A file that was broken when loaded stays as it is, and its backup keeps the last good copy, until the
    // user actually edits that document.
    const bool writePresets = !m_fallbacks.presets || m_current.presets != m_baseline.presets;
    const bool writeBindings = !m_fallbacks.bindings || m_current.bindings != m_baseline.bindings;
    const bool writeProviders = !m_fallbacks.providers || !(m_current.providers == m_baseline.providers);

    if (writePresets)
        backUp(PresetStore::url());
    if (writeBindings)
        backUp(Config::bindingsURL());
    if (writeProviders)
        backUp(ProvidersConfig::url());

    QStringList failed;
    if (writePresets) {
        if (PresetStore::save(m_current.presets))
            m_fallbacks.presets = false;
        else
            failed.append(QFileInfo(PresetStore::url()).fileName());
    }
    if (writeBindings) {
        if (Config::save(m_current.bindings))
            m_fallbacks.bindings = false;
        else
            failed.append(QFileInfo(Config::bindingsURL()).fileName());
    }
    if (writeProviders) {
        if (ProvidersConfig::save(m_current.providers))
            m_fallbacks.providers = false;
        else
            failed.append(QFileInfo(ProvidersConfig::url()).fileName());
    }

    if (failed.isEmpty()) {
        forgetUnusedKeys();
        m_baseline = m_current;
        emit changed();
    }
    const Status saved = failed.isEmpty() ? Status() : Status::failure(saveFailed(failed));
    // What did get written is now the configuration on disk, so the running application follows it; the hook
    // also tells the user what could not be written.
    if (m_onApply)
        m_onApply(saved);
    return saved;
}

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

Status SettingsStore::saveChange(const std::function<void(SettingsStore &)> &change)
{
    if (!isDirty()) {
        change(*this);
        return save();
    }
    const Snapshot kept = m_current;
    reload();
    change(*this);
    const Status saved = save();
    setCurrent(kept);
    change(*this);
    return saved;
}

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

bool SettingsStore::triggerConflict(const KeyBinding &binding) const
{
    return std::any_of(bindings().begin(), bindings().end(), [&](const KeyBinding &other) {
        return other.id != binding.id && other.enabled && other.trigger == binding.trigger;
    });
}

std::optional<Trigger> SettingsStore::leaderTrigger() const
{
    for (const KeyBinding &binding : bindings()) {
        if (binding.enabled && binding.action.as<TriggerAction::EnterLeader>()
            && binding.effectiveSource() == TextSource::selection)
            return binding.trigger;
    }
    return std::nullopt;
}

ProviderConfig SettingsStore::addProvider(ProviderTemplate::Value from,
                                          const std::function<bool(const QString &account)> &keyHeld)
{
    ProvidersConfig config = providers();
    const auto taken = [&](const QString &id) {
        return std::any_of(config.providers.begin(), config.providers.end(),
                           [&](const ProviderConfig &row) { return row.id == id; })
            || (keyHeld && keyHeld(id));
    };
    int n = int(config.providers.size()) + 1;
    while (taken(QStringLiteral("provider-%1").arg(n)))
        ++n;
    ProviderConfig row = ProviderTemplate::row(from);
    row.id = QStringLiteral("provider-%1").arg(n);
    row.keychainAccount = row.id; // the row's key is stored under its own id
    row.enabled = true;
    config.providers.push_back(row);
    setProviders(std::move(config));
    return row;
}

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
        rows.insert(rows.begin(), row);
    } else {
        found->baseURL = Subscription::apiBase();
        found->enabled = true;
    }
    setProviders(std::move(config));
}

void SettingsStore::removeSubscriptionProvider()
{
    ProvidersConfig config = providers();
    std::erase_if(config.providers, [](const ProviderConfig &row) { return row.id == Subscription::managedID; });
    QList<Preset> list = presets();
    for (Preset &preset : list) {
        if (preset.providerChain)
            preset.providerChain->removeAll(Subscription::managedID); // an emptied chain stays present
    }
    setProviders(std::move(config));
    setPresets(std::move(list));
}
