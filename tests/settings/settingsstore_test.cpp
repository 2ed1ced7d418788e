/*
 * Exercises the settings store that holds presets, shortcuts and providers in memory and reads and
 * writes each of them as a separate file. Most tests load the preset list in use, reload a store
 * built on it, edit through the store, then compare memory, file bytes and ".bak" bytes after a
 * save. Unsaved state is a comparison with what was last loaded or written, so undoing an edit by
 * hand makes the store clean again. Later tests need no files and check list rules: slots for
 * moves, conflicts between chords or triggers, and the numbering of new providers.
 */
#include "model/config.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "platform/configfolder.h"
#include "providers/subscription.h"
#include "settings/settingsstore.h"
#include "support/temphome.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>

#include <future>

#include <sys/stat.h>

namespace {

// GoogleTest builds a new fixture object for each test, so the preset list and the store start
// fresh every time. The language and the gateway address are process-wide and are therefore set
// again in SetUp.
class SettingsStoreTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Several tests compare exact English text, such as "New preset" and the messages of a
        // failed save, so the language must not depend on the machine.
        Language::setResolved(Language::english);
        qputenv("TAVRENIX_GATEWAY", "https://gateway.test/");
    }
    void TearDown() override
    {
        // The variable belongs to the whole process, so leaving it set would carry the test
        // gateway into tests of other fixtures.
        qunsetenv("TAVRENIX_GATEWAY");
        TempHomeTest::TearDown();
    }

    /// The application's preset list as loaded at start-up, then a store on it, reloaded.
    SettingsStore &loadedStore()
    {
        // The list has to be loaded before the store reloads, because tests compare the store's
        // presets with this list straight afterwards.
        m_inUse.load();
        m_store = std::make_unique<SettingsStore>(m_inUse);
        m_store->reload();
        return *m_store;
    }

    // Builds a provider with the fields the list tests need. The name stays at its default, and a
    // different base URL or enabled flag later shows that the store changed the row.
    static ProviderConfig row(const QString &id, bool enabled = true)
    {
        ProviderConfig r;
        r.id = id;
        r.baseURL = QStringLiteral("http://127.0.0.1:1/v1");
        r.model = QStringLiteral("m");
        r.enabled = enabled;
        return r;
    }

    // The id doubles as the name, and providerChain is left unset, which is a different state from
    // an empty chain.
    static Preset preset(const QString &id, const QString &chord = {})
    {
        Preset p;
        p.id = id;
        p.name = id;
        p.chord = chord;
        return p;
    }

    static QStringList ids(const QList<Preset> &presets)
    {
        QStringList out;
        for (const Preset &p : presets)
            out.append(p.id);
        return out;
    }

    PresetStore m_inUse;
    // Declared after m_inUse, so it is destroyed first and the list outlives the store built on
    // it.
    std::unique_ptr<SettingsStore> m_store;
};

// Generated ids end in exactly eight lowercase hexadecimal digits. Both anchors are needed, or a
// longer or mixed suffix containing such a run would pass.
const QRegularExpression suffix(QStringLiteral("^[0-9a-f]{8}$"));

TEST_F(SettingsStoreTest, StartsEmptyAndClean)
{
    // Built directly rather than through loadedStore(), so neither load nor reload has run. This
    // shows that construction alone creates no shortcuts file.
    SettingsStore store(m_inUse);
    EXPECT_TRUE(store.presets().isEmpty());
    EXPECT_TRUE(store.bindings().isEmpty());
    EXPECT_TRUE(store.providers().providers.empty());
    EXPECT_FALSE(store.isDirty());
    EXPECT_FALSE(QFile::exists(Config::bindingsURL()));
}

TEST_F(SettingsStoreTest, ReloadWithNoFilesWritesDefaultBindingsAndIsClean)
{
    SettingsStore &store = loadedStore();
    EXPECT_TRUE(QFile::exists(Config::bindingsURL()));
    EXPECT_EQ(store.bindings(), Config::defaults());
    EXPECT_EQ(store.presets(), m_inUse.all());
    EXPECT_FALSE(store.isDirty());
}

TEST_F(SettingsStoreTest, DirtyTracksEachDocumentAndUndoingByHandMakesItCleanAgain)
{
    SettingsStore &store = loadedStore();
    // The spy is attached after the first reload, so only signals from the edits below are
    // counted.
    QSignalSpy changes(&store, &SettingsStore::changed);

    Preset first = store.presets().first();
    const QString oldName = first.name;
    first.name = QStringLiteral("Other");
    store.updatePreset(first);
    EXPECT_TRUE(store.isDirty());
    first.name = oldName;
    store.updatePreset(first);
    EXPECT_FALSE(store.isDirty());

    KeyBinding binding = store.bindings().first();
    binding.enabled = !binding.enabled;
    store.updateBinding(binding);
    EXPECT_TRUE(store.isDirty());
    binding.enabled = !binding.enabled;
    store.updateBinding(binding);
    EXPECT_FALSE(store.isDirty());

    store.addProvider(ProviderTemplate::openAI);
    EXPECT_TRUE(store.isDirty());
    // With no providers file beforehand, the loaded providers equal the defaults, so setting the
    // defaults takes back the added row.
    store.setProviders(ProvidersConfig::defaults());
    EXPECT_FALSE(store.isDirty());
    // One signal per edit, including those that undo one: two preset updates, two binding updates,
    // one added provider and one replaced provider list.
    EXPECT_EQ(changes.count(), 6);
}

TEST_F(SettingsStoreTest, ExtraBodyAndHeadersCountInTheComparison)
{
    SettingsStore &store = loadedStore();
    ProviderConfig added = store.addProvider(ProviderTemplate::openAI);
    // Saving makes the added row part of the saved state, so the checks below can only turn dirty
    // through the optional fields.
    ASSERT_TRUE(store.save());
    added.extraHeaders = std::map<QString, QString>{};
    store.updateProvider(added);
    EXPECT_TRUE(store.isDirty()) << "an empty header list differs from none";
    // Headers go back to unset first, leaving the extra body as the only difference from the saved
    // row.
    added.extraHeaders.reset();
    added.extraBody = std::map<QString, JSONValue>{{QStringLiteral("t"), JSONValue::number(0.5)}};
    store.updateProvider(added);
    EXPECT_TRUE(store.isDirty());
}

TEST_F(SettingsStoreTest, SaveWritesAndBacksUpOnlyEditedDocumentsThenApplies)
{
    SettingsStore &store = loadedStore();
    int applied = 0;
    store.setOnApply([&](const Status &) { ++applied; });
    const QByteArray presetsBefore = readFile(PresetStore::url());
    const QByteArray bindingsBefore = readFile(Config::bindingsURL());
    ASSERT_FALSE(presetsBefore.isEmpty());
    // Reloading has left a providers file behind. Removing it gives the save an edited document
    // with no earlier version to copy.
    QFile::remove(ProvidersConfig::url());

    store.addPreset();
    store.addProvider(ProviderTemplate::anthropic);
    ASSERT_TRUE(store.save());
    EXPECT_FALSE(store.isDirty());
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(readFile(PresetStore::url() + QStringLiteral(".bak")), presetsBefore);
    EXPECT_FALSE(QFile::exists(ProvidersConfig::url() + QStringLiteral(".bak"))) << "there was nothing to back up";
    EXPECT_FALSE(QFile::exists(Config::bindingsURL() + QStringLiteral(".bak"))) << "the shortcuts were not edited";
    EXPECT_EQ(readFile(Config::bindingsURL()), bindingsBefore);
    // These bytes are the state after the first save, and so the backup expected from the second
    // one.
    const QByteArray presetsFirst = readFile(PresetStore::url());
    EXPECT_NE(presetsFirst, presetsBefore);
    EXPECT_EQ(ProvidersConfig::load(), store.providers());

    store.addPreset();
    ASSERT_TRUE(store.save());
    EXPECT_EQ(readFile(PresetStore::url() + QStringLiteral(".bak")), presetsFirst);
    // The providers file exists by now, so a save that backed up unedited documents would create
    // this backup. Only presets were edited the second time.
    EXPECT_FALSE(QFile::exists(ProvidersConfig::url() + QStringLiteral(".bak")));
    EXPECT_EQ(applied, 2);
}

TEST_F(SettingsStoreTest, AnAutomaticSaveKeepsTheBackupOfTheVersionBeforeTheUsersEdit)
{
    SettingsStore &store = loadedStore();
    // Bytes are captured before the edit because a successful save replaces the file, and the
    // backup is compared byte for byte.
    const QByteArray beforeEdit = readFile(PresetStore::url());
    const QByteArray providersBeforeEdit = readFile(ProvidersConfig::url());
    ASSERT_FALSE(providersBeforeEdit.isEmpty());
    store.addPreset();
    store.addProvider(ProviderTemplate::anthropic);
    ASSERT_TRUE(store.save());
    const QByteArray edited = readFile(PresetStore::url());

    // A sign-in link saves the gateway row on its own, and signing out removes it, with and without other
    // edits pending: the providers file changes each time, its backup stays the one of the user's Save.
    ASSERT_TRUE(store.saveChange([](SettingsStore &s) { s.ensureSubscriptionProvider(); }));
    // Leaves a shortcut edit pending across the next saveChange. The shortcuts file must gain no
    // backup from it, since that edit has not been saved yet.
    store.addBinding();
    ASSERT_TRUE(store.saveChange([](SettingsStore &s) { s.removeSubscriptionProvider(); }));

    EXPECT_EQ(readFile(PresetStore::url()), edited);
    EXPECT_EQ(readFile(PresetStore::url() + QStringLiteral(".bak")), beforeEdit);
    EXPECT_EQ(readFile(ProvidersConfig::url() + QStringLiteral(".bak")), providersBeforeEdit);
    EXPECT_FALSE(QFile::exists(Config::bindingsURL() + QStringLiteral(".bak")));

    // The user's next Save keeps what was on disk before it, automatic changes included.
    const QByteArray providersBeforeSave = readFile(ProvidersConfig::url());
    const QByteArray bindingsBeforeSave = readFile(Config::bindingsURL());
    // Together with the binding added earlier, this makes two documents dirty, so one save must
    // refresh two backups. The presets are unedited here.
    store.addProvider(ProviderTemplate::anthropic);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(readFile(ProvidersConfig::url() + QStringLiteral(".bak")), providersBeforeSave);
    EXPECT_EQ(readFile(Config::bindingsURL() + QStringLiteral(".bak")), bindingsBeforeSave);
}

TEST_F(SettingsStoreTest, AFailedSaveNeverLosesThePreviousBackup)
{
    SettingsStore &store = loadedStore();
    writeFile(PresetStore::url() + QStringLiteral(".bak"), "previous");
    // A folder in the file's place: it can be neither copied nor replaced.
    ASSERT_TRUE(QFile::remove(PresetStore::url()));
    ASSERT_TRUE(QDir().mkpath(PresetStore::url()));
    // Without an edit the save would have no reason to touch the presets path, and the failure
    // would not occur.
    store.addPreset();
    EXPECT_FALSE(store.save());
    EXPECT_EQ(readFile(PresetStore::url() + QStringLiteral(".bak")), QByteArray("previous"));
}

// Covers a save where one document can be written and another cannot, then one where nothing can
// be written. Each case has its own message, and a document that was written stops counting as
// unsaved even though the save as a whole reports failure.
TEST_F(SettingsStoreTest, PartialSaveNamesWhatWasSavedAndKeepsOnlyTheRestUnsaved)
{
    SettingsStore &store = loadedStore();
    int applied = 0;
    QString appliedOutcome;
    // The callback also runs after a partial failure and receives the same outcome that save()
    // returns. Reloading the list here lets the test see the new preset as the application would.
    store.setOnApply([&](const Status &outcome) {
        ++applied;
        appliedOutcome = outcome.error();
        m_inUse.load(); // as the application reloads its configuration
    });
    // Kept so that the provider edit can be undone by hand later, which isolates whether the
    // presets are still considered dirty.
    const ProvidersConfig providersOnDisk = store.providers();
    // A folder in the file's place: nothing can be written there.
    QFile::remove(ProvidersConfig::url());
    ASSERT_TRUE(QDir().mkpath(ProvidersConfig::url()));

    const Preset added = store.addPreset();
    store.addProvider(ProviderTemplate::openAI);
    const Status saved = store.save();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), QStringLiteral("Saved presets.json, but could not save providers.json. The changes to "
                                            "providers.json are still unsaved."));
    EXPECT_EQ(applied, 1) << "the documents that were written are applied";
    EXPECT_EQ(appliedOutcome, saved.error());
    EXPECT_EQ(m_inUse.all().last().id, added.id);
    EXPECT_TRUE(store.isDirty());
    // Removes the only edit that could not be written. If the presets were still compared with
    // their state before the save, the store would stay dirty.
    store.setProviders(providersOnDisk);
    EXPECT_FALSE(store.isDirty()) << "the written presets count as saved";

    // Nothing written: the message says so; Discard returns to the files.
    store.addProvider(ProviderTemplate::openAI);
    const Status none = store.save();
    EXPECT_EQ(none.error(), QStringLiteral("Could not save providers.json. Your changes are still unsaved."));
    // The folder still stands in the file's place, yet reloading gives the same providers as at
    // the start and drops the unsaved row.
    store.reload();
    EXPECT_EQ(store.presets(), m_inUse.all());
    EXPECT_EQ(store.providers(), providersOnDisk);

    // Frees the path, so the same kind of edit that failed above can now be written.
    QDir(ProvidersConfig::url()).removeRecursively();
    store.addProvider(ProviderTemplate::openAI);
    ASSERT_TRUE(store.save());
    EXPECT_FALSE(store.isDirty());
    EXPECT_EQ(ProvidersConfig::load(), store.providers());
}

TEST_F(SettingsStoreTest, BrokenFileIsLeftAloneUntilItsDocumentIsEdited)
{
    writeFile(Config::bindingsURL(), "[ not json");
    // A valid empty list, distinct from the defaults. The check on the bindings below therefore
    // also shows that a broken file is not replaced in memory by its backup.
    writeFile(Config::bindingsURL() + QStringLiteral(".bak"), "[]");
    SettingsStore &store = loadedStore();
    EXPECT_EQ(store.bindings(), Config::defaults());
    EXPECT_FALSE(store.isDirty());

    // Dirties the presets alone. Writing the shortcuts as well would overwrite the user's broken
    // file with defaults and push "[]" out of the backup.
    store.addPreset();
    ASSERT_TRUE(store.save());
    EXPECT_EQ(readFile(Config::bindingsURL()), QByteArray("[ not json"));
    EXPECT_EQ(readFile(Config::bindingsURL() + QStringLiteral(".bak")), QByteArray("[]"))
        << "the last good backup is kept";

    // Now the shortcuts themselves are edited, so the file is replaced and its unreadable text
    // moves to the backup, where it can still be recovered.
    store.addBinding();
    ASSERT_TRUE(store.save());
    EXPECT_EQ(Config::load(), store.bindings());
    EXPECT_EQ(readFile(Config::bindingsURL() + QStringLiteral(".bak")), QByteArray("[ not json"));
}

TEST_F(SettingsStoreTest, BrokenPresetsFileIsNotRewrittenByAnUnrelatedSave)
{
    writeFile(PresetStore::url(), "{ broken");
    SettingsStore &store = loadedStore();
    // The edit concerns providers only, so the unreadable presets must keep their exact bytes
    // although the store holds other presets in memory.
    store.addProvider(ProviderTemplate::openRouter);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(readFile(PresetStore::url()), QByteArray("{ broken"));
    EXPECT_FALSE(QFile::exists(PresetStore::url() + QStringLiteral(".bak")));
}

TEST_F(SettingsStoreTest, AFileTheLoaderRefusedIsKeptByAnUnrelatedSave)
{
    // Valid, but over the loader's limit: the shortcuts in use are the defaults and the file is kept.
    const QByteArray oversized = Config::encode(Config::defaults()) + QByteArray(1100 * 1024, ' ');
    // Confirms that the content itself decodes, so the refusal below comes from loading the file
    // and not from a parse error.
    ASSERT_TRUE(Config::decode(oversized));
    writeFile(Config::bindingsURL(), oversized);
    SettingsStore &store = loadedStore();
    EXPECT_EQ(store.bindings(), Config::defaults());
    store.addPreset();
    ASSERT_TRUE(store.save());
    EXPECT_EQ(readFile(Config::bindingsURL()), oversized);
}

TEST_F(SettingsStoreTest, APipeInADocumentsPlaceIsNeverWaitedOn)
{
    const QString pipe = Config::bindingsURL();
    // mkfifo does not create parent folders, so the configuration folder has to exist first.
    ASSERT_TRUE(platform::ensureConfigFolder());
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Each step runs aside; one stuck opening the pipe is freed by a writer, and fails the test.
    const auto withoutWaiting = [&](const std::function<void()> &step) {
        auto running = std::async(std::launch::async, step);
        if (running.wait_for(std::chrono::seconds(60)) == std::future_status::ready)
            return;
        ADD_FAILURE() << "waited on the pipe";
        QFile writer(pipe);
        writer.open(QIODevice::WriteOnly);
        writer.close();
        running.wait();
    };

    // loadedStore() is not used because it would reload on the test's own thread, outside the
    // timeout.
    m_inUse.load();
    SettingsStore store(m_inUse);
    withoutWaiting([&] { store.reload(); });
    EXPECT_EQ(store.bindings(), Config::defaults());
    // Only presets are dirty, so this save succeeds and leaves the pipe alone. The binding added
    // afterwards makes the next save need the pipe's path.
    store.addPreset();
    withoutWaiting([&] { EXPECT_TRUE(store.save()); });
    store.addBinding();
    withoutWaiting([&] { EXPECT_FALSE(store.save()) << "a pipe cannot be kept aside, so it is not replaced"; });
    // The failed save must leave the special file itself in place, not an ordinary file under the
    // same name.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(SettingsStoreTest, ReloadAndDiscardDropUnsavedEditsAndShowFilesEditedByHand)
{
    SettingsStore &store = loadedStore();
    store.addPreset();
    store.addBinding();
    ASSERT_TRUE(store.isDirty());
    store.reload();
    EXPECT_FALSE(store.isDirty());
    EXPECT_EQ(store.presets(), m_inUse.all());

    // Config::save writes past the store, standing in for a change made in an editor. Dropping the
    // last default makes the result differ from what the store holds.
    QList<KeyBinding> byHand = Config::defaults();
    byHand.removeLast();
    ASSERT_TRUE(Config::save(byHand));
    store.reload();
    EXPECT_EQ(store.bindings(), byHand);
}

TEST_F(SettingsStoreTest, SaveChangeCommitsOnlyTheChangeAndKeepsOtherEditsUnsaved)
{
    SettingsStore &store = loadedStore();
    const QByteArray presetsOnDisk = readFile(PresetStore::url());
    const Preset added = store.addPreset();
    ASSERT_TRUE(store.isDirty());

    ASSERT_TRUE(store.saveChange([](SettingsStore &s) { s.ensureSubscriptionProvider(); }));

    // The preset added above is still pending, so the providers are committed while the presets
    // file keeps its old bytes.
    EXPECT_EQ(readFile(PresetStore::url()), presetsOnDisk);
    const ProvidersConfig onDisk = ProvidersConfig::load();
    ASSERT_EQ(onDisk.providers.size(), 1u);
    EXPECT_EQ(onDisk.providers[0].id, Subscription::managedID);
    EXPECT_TRUE(store.isDirty());
    EXPECT_EQ(store.presets().last().id, added.id);
    ASSERT_EQ(store.providers().providers.size(), 1u);
    EXPECT_EQ(store.providers().providers[0].id, Subscription::managedID);

    // The kept edits are measured against the new files: dropping the preset makes the store clean.
    QList<Preset> without = store.presets();
    without.removeLast();
    store.setPresets(without);
    EXPECT_FALSE(store.isDirty());
}

TEST_F(SettingsStoreTest, SaveChangeOnACleanStoreSavesAndStaysClean)
{
    SettingsStore &store = loadedStore();
    int applied = 0;
    store.setOnApply([&](const Status &) { ++applied; });
    ASSERT_TRUE(store.saveChange([](SettingsStore &s) { s.ensureSubscriptionProvider(); }));
    EXPECT_FALSE(store.isDirty());
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(ProvidersConfig::load(), store.providers());
}

// Covers both ways of ensuring the gateway row. When it is absent, it is inserted at the front,
// ahead of "a" and "b". When it exists, it keeps its position and its name, while its address is
// set again and it is enabled.
TEST_F(SettingsStoreTest, EnsureSubscriptionProvider)
{
    SettingsStore &store = loadedStore();
    store.setProviders({{row(QStringLiteral("a")), row(QStringLiteral("b"))}});
    store.ensureSubscriptionProvider();
    const auto &rows = store.providers().providers;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, QStringLiteral("morvella"));
    EXPECT_EQ(rows[0].name, QStringLiteral("Tavrenix"));
    EXPECT_EQ(rows[0].kind, ProviderKind::subscription);
    EXPECT_EQ(rows[0].baseURL, QStringLiteral("https://gateway.test/v1"));
    EXPECT_EQ(rows[0].model, QStringLiteral("quick"));
    EXPECT_EQ(rows[0].keychainAccount, std::optional<QString>(QStringLiteral("morvella")));
    EXPECT_TRUE(rows[0].enabled);

    // Starts disabled, with the local address from row() and a custom name, so each field the
    // store rewrites or preserves can be told apart.
    ProviderConfig managed = row(QStringLiteral("morvella"), false);
    managed.name = QStringLiteral("Mine");
    store.setProviders({{row(QStringLiteral("a")), row(QStringLiteral("b")), managed}});
    store.ensureSubscriptionProvider();
    const auto &after = store.providers().providers;
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[2].id, QStringLiteral("morvella"));
    EXPECT_TRUE(after[2].enabled);
    EXPECT_EQ(after[2].baseURL, QStringLiteral("https://gateway.test/v1"));
    EXPECT_EQ(after[2].name, QStringLiteral("Mine"));
}

// An unset chain and an empty one are different states. Removing the row turns ["morvella"] into a
// present but empty list and ["b", "morvella", "a"] into ["b", "a"] in the same order. The preset
// without a chain stays without one.
TEST_F(SettingsStoreTest, RemoveSubscriptionProviderLeavesEmptiedChainsPresent)
{
    SettingsStore &store = loadedStore();
    store.setProviders({{row(QStringLiteral("a")), row(QStringLiteral("morvella")), row(QStringLiteral("b"))}});
    Preset only = preset(QStringLiteral("only"));
    only.providerChain = QStringList{QStringLiteral("morvella")};
    Preset mixed = preset(QStringLiteral("mixed"));
    mixed.providerChain = QStringList{QStringLiteral("b"), QStringLiteral("morvella"), QStringLiteral("a")};
    const Preset shared = preset(QStringLiteral("shared"));
    store.setPresets({only, mixed, shared});

    store.removeSubscriptionProvider();
    ASSERT_EQ(store.providers().providers.size(), 2u);
    EXPECT_EQ(store.providers().providers[1].id, QStringLiteral("b"));
    ASSERT_TRUE(store.presets()[0].providerChain.has_value());
    EXPECT_TRUE(store.presets()[0].providerChain->isEmpty());
    EXPECT_EQ(*store.presets()[1].providerChain, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_FALSE(store.presets()[2].providerChain.has_value());
}

TEST_F(SettingsStoreTest, AddPresetAndDuplicate)
{
    SettingsStore &store = loadedStore();
    const Preset added = store.addPreset();
    EXPECT_TRUE(added.id.startsWith(QStringLiteral("preset-")));
    // "preset-" is 7 characters long, so mid(7) leaves just the random part; "fix-copy-" below is
    // 9.
    EXPECT_TRUE(suffix.match(added.id.mid(7)).hasMatch()) << added.id.toStdString();
    EXPECT_EQ(added.name, QStringLiteral("New preset"));
    EXPECT_EQ(added.systemPrompt, QStringLiteral("Rewrite the user's text.\n\nReturn ONLY the resulting text."));
    EXPECT_EQ(added.maxTokens, 4096);
    EXPECT_FALSE(added.script.has_value());
    EXPECT_EQ(store.presets().last(), added);

    Preset source = preset(QStringLiteral("fix"), QStringLiteral("f"));
    source.providerChain = QStringList{QStringLiteral("a")};
    source.script = QStringLiteral("return 1");
    // The copy's name is worded in the current language, so the switch surrounds only this call
    // and English returns before the checks.
    Language::setResolved(Language::vietnamese);
    const Preset copy = store.duplicate(source);
    Language::setResolved(Language::english);
    EXPECT_TRUE(copy.id.startsWith(QStringLiteral("fix-copy-")));
    EXPECT_TRUE(suffix.match(copy.id.mid(9)).hasMatch());
    EXPECT_EQ(copy.name, QStringLiteral("fix (bản sao)"));
    // The source has the chord "f". The copy drops it, as two presets with one chord would
    // conflict, but keeps the chain and the script.
    EXPECT_TRUE(copy.chord.isEmpty());
    EXPECT_EQ(copy.providerChain, source.providerChain);
    EXPECT_EQ(copy.script, source.script);
    EXPECT_EQ(store.presets().last(), copy);
}

TEST_F(SettingsStoreTest, MoveCountsSlotsBeforeTheMove)
{
    struct Case {
        QString id;
        int slot;
        QStringList expected;
    };
    const QStringList start{"a", "b", "c", "d", "e"};
    // Five rows have slots 0 to 5, counted while the moved row is still in place. Moving "a" to 5
    // puts it last, at index 4 once it has been taken out, and moving it to 1 means the gap right
    // after itself, so nothing changes. Slots 99 and -3 are clamped to the ends, and the unknown
    // id "x" leaves the list alone.
    const Case cases[] = {
        {"a", 5, {"b", "c", "d", "e", "a"}}, {"a", 1, start},  {"a", 0, start},
        {"x", 2, start},                     {"e", 0, {"e", "a", "b", "c", "d"}},
        {"b", 99, {"a", "c", "d", "e", "b"}}, {"d", -3, {"d", "a", "b", "c", "e"}},
    };
    SettingsStore store(m_inUse);
    for (const Case &c : cases) {
        QList<Preset> list;
        for (const QString &id : start)
            list.append(preset(id));
        // The list is set anew for each case, so every expected order starts from a to e.
        store.setPresets(list);
        store.move(c.id, c.slot);
        EXPECT_EQ(ids(store.presets()), c.expected) << c.id.toStdString() << " to " << c.slot;
    }
}

TEST_F(SettingsStoreTest, ChordConflict)
{
    SettingsStore store(m_inUse);
    // "s" and "S" conflict, so case is ignored. "c" and "d" both have an empty chord, which does
    // not count as shared, and "x" occurs once.
    store.setPresets({preset("a", "s"), preset("b", "S"), preset("c"), preset("d"), preset("e", "x")});
    EXPECT_TRUE(store.chordConflict(store.presets()[0]));
    EXPECT_FALSE(store.chordConflict(store.presets()[2]));
    EXPECT_FALSE(store.chordConflict(store.presets()[4]));
}

TEST_F(SettingsStoreTest, TriggerConflictAndLeaderTrigger)
{
    SettingsStore store(m_inUse);
    const KeyBinding added = store.addBinding();
    EXPECT_TRUE(added.id.startsWith(QStringLiteral("binding-")));
    EXPECT_EQ(added.trigger, Trigger::keyCombo(49, {ModifierKind::control, ModifierKind::option, ModifierKind::shift}));
    EXPECT_EQ(added.action, TriggerAction::openPalette());
    EXPECT_FALSE(store.triggerConflict(added)) << "never with itself";

    KeyBinding same = added;
    same.id = QStringLiteral("same");
    same.enabled = false;
    KeyBinding reordered = added;
    reordered.id = QStringLiteral("reordered");
    reordered.trigger = Trigger::keyCombo(49, {ModifierKind::option, ModifierKind::control, ModifierKind::shift});
    // The check is not symmetric: the other binding must be enabled, but the one being checked
    // need not be. That is why "same" conflicts with "added" and not the reverse.
    store.setBindings({added, same, reordered});
    EXPECT_FALSE(store.triggerConflict(added)) << "a disabled twin and another order do not count";
    EXPECT_TRUE(store.triggerConflict(same)) << "the enabled original counts";

    const auto side = [](ModifierSide s) { return Trigger::modifierDoubleTap(SidedModifier{ModifierKind::option, s}); };
    const auto leaderOn = [](const QString &id, const Trigger &trigger) {
        // Starts from a default binding and overwrites what matters here, so the leaders differ
        // only in id and trigger until a test changes more.
        KeyBinding b = Config::defaults().first();
        b.id = id;
        b.trigger = trigger;
        b.action = TriggerAction::enterLeader();
        b.source.reset();
        b.enabled = true;
        b.appScope = AppScope::all();
        return b;
    };
    KeyBinding ocrLeader = leaderOn(QStringLiteral("ocr"), side(ModifierSide::left));
    ocrLeader.source = TextSource::ocr;
    KeyBinding offLeader = leaderOn(QStringLiteral("off"), side(ModifierSide::right));
    offLeader.enabled = false;
    const KeyBinding leader = leaderOn(QStringLiteral("leader"), side(ModifierSide::any));
    KeyBinding anyTwin = leader;
    anyTwin.id = QStringLiteral("twin");
    anyTwin.trigger = side(ModifierSide::left);
    // The leader sits last on purpose. The search has to pass a binding with another action, a
    // leader with a text source and a disabled leader before it reaches the one with side "any".
    store.setBindings({added, ocrLeader, offLeader, leader});
    EXPECT_EQ(store.leaderTrigger(), std::optional<Trigger>(side(ModifierSide::any)));
    EXPECT_TRUE(store.triggerConflict(anyTwin)) << "same kind and side as the OCR leader";
    // The enabled leader listens on side "any", yet a right-side trigger does not conflict with
    // it. Sides are compared for equality, not for overlap.
    anyTwin.trigger = side(ModifierSide::right);
    EXPECT_FALSE(store.triggerConflict(anyTwin)) << "the right-side leader is disabled";

    // A leader limited to a text source does not count even when it is the only one, so the result
    // is empty.
    store.setBindings({ocrLeader});
    EXPECT_FALSE(store.leaderTrigger().has_value());
}

TEST_F(SettingsStoreTest, AddProviderTakesTheNextFreeNumber)
{
    SettingsStore store(m_inUse);
    const ProviderConfig first = store.addProvider(ProviderTemplate::custom);
    EXPECT_EQ(first.id, QStringLiteral("provider-1"));
    EXPECT_EQ(first.keychainAccount, std::optional<QString>(QStringLiteral("provider-1")));
    EXPECT_TRUE(first.name.isEmpty());
    EXPECT_TRUE(first.enabled);
    EXPECT_FALSE(first.extraHeaders.has_value());

    // The search begins at the number of rows plus one and goes up while the id is taken. Two rows
    // give 3, which exists, so the result is 4 and the gap at 2 stays unused. With "a" and "b"
    // below, 3 is free and is taken.
    store.setProviders({{row(QStringLiteral("provider-1")), row(QStringLiteral("provider-3"))}});
    EXPECT_EQ(store.addProvider(ProviderTemplate::gemini).id, QStringLiteral("provider-4"));
    store.setProviders({{row(QStringLiteral("a")), row(QStringLiteral("b"))}});
    const ProviderConfig third = store.addProvider(ProviderTemplate::anthropic);
    EXPECT_EQ(third.id, QStringLiteral("provider-3"));
    EXPECT_EQ(third.name, QStringLiteral("Anthropic (Claude)"));
    EXPECT_EQ(store.providers().providers.back(), third);
}

} // namespace
