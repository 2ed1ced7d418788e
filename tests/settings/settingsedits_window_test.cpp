// Edits made through the real settings window land where the user meant: provider keys, deleted presets and
// values at the edges.
#include "design/appearancecontroller.h"
#include "design/buttons.h"
#include "design/containers.h"
#include "design/controls.h"
#include "design/motion.h"
#include "design/palette.h"
#include "model/config.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "platform/fake/fakedesktopappearance.h"
#include "platform/fake/fakesystemsound.h"
#include "platform/userdefaults.h"
#include "presentation/chime.h"
#include "providers/modelcatalog.h"
#include "providers/providersconfig.h"
#include "providers/secrets.h"
#include "settings/modelfield.h"
#include "settings/plan/gatewaysignin.h"
#include "settings/presets/layermap.h"
#include "settings/presets/presetdetail.h"
#include "settings/presets/presetssection.h"
#include "settings/presets/processingstage.h"
#include "settings/providers/keybuttons.h"
#include "settings/providers/providerdetail.h"
#include "settings/providers/providerssection.h"
#include "settings/settingsnav.h"
#include "settings/settingsstore.h"
#include "settings/settingswindow.h"
#include "settings/shortcuts/bindingssection.h"
#include "support/loopbackgateway.h"
#include "support/tabround.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using settings::SettingsNav;
using settings::SettingsWindow;

// Drives a real settings window through its widgets on a temporary home, then checks both what the
// window shows and what reached the disk. A test usually writes its presets, bindings, providers
// or keys first, calls open(), edits by key presses and clicks, and reads the result back through
// a fresh load. The window works on objects the fixture owns, among them the loopback gateway and
// its secrets, so a test can change the server or read a key while the window is open. Those
// objects have to outlive the window.
class SettingsEditsWindowTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The helpers and tests look widgets up by their literal English text, such as "Save", so
        // the language has to be fixed before a window is built.
        Language::setResolved(Language::english);
        // This is a static switch and not a property of one window, which is why TearDown has to
        // put it back.
        design::Motion::setReduceMotion(true);
        platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    }
    void TearDown() override
    {
        // The window's nav holds a non-owning pointer to the sign-in, so the window goes first,
        // while the sign-in still exists.
        m_window.reset();
        m_signIn.reset();
        platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, false);
        design::Motion::setReduceMotion(false);
        TempHomeTest::TearDown();
    }

    /// Opens the window at `tab` on what the home holds now.
    QWidget *open(int tab)
    {
        // Presets are read from the home at this moment, so a test has to write its files before
        // it calls open().
        m_inUse.load();
        m_window = std::make_unique<SettingsWindow>(m_inUse, m_appearance);
        // Nav and services take plain addresses of fixture members. They are set before show(), so
        // the first tab already finds them.
        m_window->nav().secrets = &m_secrets;
        m_window->nav().subscription = &m_gateway.subscription;
        m_window->services.catalog = &m_catalog;
        // The sign-in needs the window's store and the window needs the sign-in, so it can be made
        // only after the window and is then handed back through nav.
        m_signIn = std::make_unique<settings::GatewaySignIn>(m_gateway.subscription, m_window->store(), m_chime);
        m_window->nav().signIn = m_signIn.get();
        m_window->show(tab);
        QWidget *window = m_window->window();
        window->resize(1000, 900);
        // Keyboard focus exists only in an active window, and typeAndLeave() and tabTo() both
        // depend on hasFocus().
        window->activateWindow();
        return window;
    }
    SettingsStore &store() { return m_window->store(); }
    // Looks in the window's own store, so it sees edits that are not saved yet. An unknown id
    // records a failure and yields a default preset, and the calling test carries on.
    Preset selected(const QString &id)
    {
        for (const Preset &preset : store().presets())
            if (preset.id == id)
                return preset;
        ADD_FAILURE() << "no preset " << id.toStdString();
        return {};
    }
    // Finds the first button whose text or accessible name is exactly `title`. Hidden ones are
    // skipped, since widgets of a tab not on display may still be in the tree. The result is null
    // when nothing matches, so check it before clicking.
    QAbstractButton *button(const QString &title)
    {
        for (QAbstractButton *b : m_window->window()->findChildren<QAbstractButton *>())
            if ((b->text() == title || b->accessibleName() == title) && b->isVisibleTo(m_window->window()))
                return b;
        return nullptr;
    }
    /// Whether a visible label of the window reads `text`.
    bool shows(const QString &text)
    {
        // A label that still exists but is hidden counts as not shown. This lets a test check that
        // a waiting text such as "Checking…" has gone.
        for (const QLabel *label : m_window->window()->findChildren<QLabel *>())
            if (label->text() == text && label->isVisibleTo(m_window->window()))
                return true;
        return false;
    }
    // Looks a widget up by its object name. A widget that does not exist and one that is hidden
    // both give false, so a false result does not tell which of the two it was.
    bool showsPiece(const char *name)
    {
        const QWidget *piece = m_window->window()->findChild<QWidget *>(QLatin1String(name));
        return piece && piece->isVisibleTo(m_window->window());
    }
    /// Saves with the footer's button, as the user does.
    void save()
    {
        QAbstractButton *saveButton = button(QStringLiteral("Save"));
        // A failed ASSERT in this helper leaves only the helper; the test that called it continues
        // with its next line.
        ASSERT_NE(saveButton, nullptr);
        ASSERT_TRUE(saveButton->isEnabled());
        saveButton->click();
        // Checked straight after the click with no wait, so saving has to be complete by the time
        // click() returns.
        ASSERT_FALSE(store().isDirty());
    }
    /// Replaces a field's text by typing, then leaves the field with Tab.
    static void typeAndLeave(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        // Focus may arrive only once the window system has activated the window, hence a wait and
        // not a plain check.
        ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));
        field->selectAll();
        // Backspace does the clearing, so an empty `text` works too: keyClicks() then types
        // nothing and the field stays empty.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        // Leaving the field makes a line edit report that editing has finished; typing alone
        // reports only changed text.
        QTest::keyClick(field, Qt::Key_Tab);
    }

    // Members are built in the order they are declared, and several take an earlier one as
    // argument: the appearance needs the desktop, the catalog the gateway, the chime the sound.
    // Keep that order when adding to the list.
    platform::FakeDesktopAppearance m_desktop;
    design::AppearanceController m_appearance{m_desktop};
    LoopbackGateway m_gateway;
    // Another name for the gateway's own secrets, so a key set by a test is the one the window and
    // the gateway see.
    Secrets &m_secrets = m_gateway.secrets;
    ModelCatalog m_catalog{m_gateway.network, m_gateway.secrets};
    platform::FakeSystemSound m_sound;
    presentation::Chime m_chime{m_sound};
    PresetStore m_inUse;
    std::unique_ptr<settings::GatewaySignIn> m_signIn;
    // Declared last and therefore destroyed first, before the objects it points to, even if
    // TearDown did not reset it.
    std::unique_ptr<SettingsWindow> m_window;
};

TEST_F(SettingsEditsWindowTest, TheTokenLimitKeepsOnlyWhatARequestCarries)
{
    // The accepted values end at the limits of a signed 32-bit number. 2147483647 is the largest
    // and is stored; 2147483648 is one too many and -2147483649 one too few, so both leave the old
    // limit in place.
    const struct {
        const char *typed;
        std::optional<qint64> stored; // absent: the limit stays as it was
    } cases[] = {
        {"3000000000", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"2147483647", 2147483647},
        {"8192", 8192},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from an empty configuration; otherwise the 2147483647 saved by one case
        // would be the starting limit of the next.
        QDir(configFolder()).removeRecursively();
        open(SettingsNav::presets);
        auto *tab = m_window->window()->findChild<settings::PresetsSection *>();
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(waitFor([&] { return !tab->selection().isEmpty(); }));
        const QString id = tab->selection();
        settings::ProcessingStage &stage = *tab->detail()->processing();
        // A field inside a collapsed group is hidden and could not take the focus that
        // typeAndLeave() waits for.
        stage.advancedGroup()->setExpanded(true);
        QLineEdit *tokens = stage.tokenField();
        // Read before typing. For a refused value such as 3000000000 the expected result is the
        // limit the preset has now, so the field must go back to that number.
        const qint64 stored = c.stored.value_or(selected(id).maxTokens);

        typeAndLeave(tokens, QString::fromLatin1(c.typed));
        // The field shows the number in the locale's form, so 8192 may read "8,192"; comparing
        // with the typed characters would fail there.
        EXPECT_EQ(tokens->text(), QLocale().toString(stored));
        // Something else edited too, so Save writes the presets whatever the limit did.
        typeAndLeave(tab->detail()->nameField(), QStringLiteral("Edited"));
        save();
        // A separate store loaded from disk shows what was really written, which the window's own
        // store could not prove.
        PresetStore saved;
        saved.load();
        ASSERT_TRUE(saved.byID(id));
        EXPECT_EQ(saved.byID(id)->maxTokens, stored);
        // Closes the window before the next case deletes the folder it was opened on.
        m_window.reset();
    }
}

TEST_F(SettingsEditsWindowTest, TheManagedRowsTierIsPickedFromTheGatewaysModels)
{
    ASSERT_TRUE(m_gateway.storeToken());
    m_gateway.server.route("/v1/models", FakeResponse::body(200, R"({"data":[{"id":"quick"},{"id":"deep"}]})"));
    // The row is saved without a model, so the "deep" found at the end can only come from the pick
    // made in the list.
    ProviderConfig managed;
    managed.id = Subscription::managedID;
    managed.name = QStringLiteral("Tavrenix");
    managed.kind = ProviderKind::subscription;
    managed.keychainAccount = Subscription::managedID;
    ASSERT_TRUE(ProvidersConfig::save(ProvidersConfig{{managed}}));
    open(SettingsNav::provider);
    auto *tab = m_window->window()->findChild<settings::ProvidersSection *>();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(waitFor([&] { return tab->detail() && tab->detail()->isManaged(); }));

    settings::ModelField *tier = tab->detail()->modelPicker();
    ASSERT_NE(tier, nullptr);
    EXPECT_EQ(tier->textField()->accessibleName(), QStringLiteral("Tier"));
    EXPECT_EQ(tier->textField()->placeholderText(), QStringLiteral("quick"));
    ASSERT_TRUE(tier->browseButton()->isEnabled());
    tier->browseButton()->click();
    ASSERT_NE(tier->list(), nullptr);
    // The rows come from the gateway's answer and appear some time after the click, so the test
    // waits for both models before taking the last one.
    ASSERT_TRUE(waitFor([&] { return tier->list()->rows().size() == 2; }));
    tier->list()->rows().last()->click();
    save();
    EXPECT_EQ(ProvidersConfig::load().providers.front().model, QStringLiteral("deep"));
    // Opening the list, picking from it and saving have to manage with a single request for the
    // models.
    EXPECT_EQ(m_gateway.server.count("/v1/models"), 1);
}

// The answer to /v1/me for a signed-in account, shared by the tests that need the account card on
// display.
const QByteArray accountJson = R"({"email":"an@example.com","name":"An","avatar_url":"","plan":"Pro","status":"active",
    "remaining":120,"monthly_credits":500,"cancel_at_period_end":false,"tiers":[]})";

TEST_F(SettingsEditsWindowTest, AnAccountAnswerArrivingAfterRemovalIsIgnored)
{
    // The order of events is the point here: a second account request is under way, the user
    // removes the sign-in, and only then does the answer come. Accepting it would bring back an
    // account whose token is gone.
    ASSERT_TRUE(m_gateway.storeToken());
    m_gateway.server.route("/v1/me", FakeResponse::body(200, accountJson));
    m_gateway.server.route("/v1/plans", FakeResponse::body(200, "[]"));
    open(SettingsNav::plan);
    ASSERT_TRUE(waitFor([&] { return showsPiece("accountCard"); }));

    // The tab shown again asks again; this answer is held back until after the removal.
    FakeResponse late;
    late.contentType = "application/json";
    late.thenWhenReleased(accountJson);
    m_gateway.server.route("/v1/me", late);
    m_window->nav().setSection(SettingsNav::general);
    m_window->nav().setSection(SettingsNav::plan);
    // The second request must have reached the server before the removal; without this wait the
    // removal could come first and no late answer would exist.
    ASSERT_TRUE(waitFor([&] { return m_gateway.server.count("/v1/me") == 2; }));
    QAbstractButton *remove = button(QStringLiteral("Remove from this computer"));
    ASSERT_NE(remove, nullptr);
    remove->click();
    ASSERT_TRUE(waitFor([&] { return showsPiece("pitchCard"); }));

    m_gateway.server.release();
    // Once the request is over, one more turn of the event loop lets queued updates reach the
    // widgets. A card that wrongly came back would then be visible to the checks below.
    ASSERT_TRUE(waitFor([&] { return !m_gateway.subscription.loading(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_gateway.subscription.account());
    EXPECT_TRUE(showsPiece("pitchCard"));
    EXPECT_FALSE(showsPiece("accountCard"));
    EXPECT_FALSE(m_secrets.key(Subscription::managedID));
}

TEST_F(SettingsEditsWindowTest, OfflineThePlansSayWhyInsteadOfCheckingForever)
{
    // Nothing listens on port 1 of this computer: every request fails as it does offline.
    qputenv("TAVRENIX_GATEWAY", "http://127.0.0.1:1");
    // The address is replaced before the window opens, because showing the Plan tab is what starts
    // the requests.
    open(SettingsNav::plan);
    // Well within the requests' own 20-second limit.
    ASSERT_TRUE(waitFor([&] { return shows(QStringLiteral("Can't reach the Internet — check your connection and try again")); },
                        std::chrono::seconds(40)));
    // The error has to take the place of the waiting text, not stand beside it.
    EXPECT_FALSE(shows(QStringLiteral("Checking…")));
    EXPECT_TRUE(showsPiece("pitchCard"));

    // Back online, the next showing lists them.
    qputenv("TAVRENIX_GATEWAY", m_gateway.server.baseUrl().toUtf8());
    m_gateway.server.route("/v1/plans", FakeResponse::body(200, R"([{"code":"basic","name":"Basic","price_cents":900,"monthly_credits":100}])"));
    // Leaving the tab and coming back starts a new request in the same window. The gateway address
    // therefore has to be looked up again for later requests and not kept from the first one.
    m_window->nav().setSection(SettingsNav::general);
    m_window->nav().setSection(SettingsNav::plan);
    ASSERT_TRUE(waitFor([&] { return shows(QStringLiteral("Basic")); }));
    EXPECT_FALSE(shows(QStringLiteral("Can't reach the Internet — check your connection and try again")));
}

TEST_F(SettingsEditsWindowTest, ASignOutThatCannotRemoveTheTokenSaysSoAndKeepsTheAccount)
{
    ASSERT_TRUE(m_gateway.storeToken());
    m_gateway.server.route("/v1/me", FakeResponse::body(200, accountJson));
    m_gateway.server.route("/v1/plans", FakeResponse::body(200, "[]"));
    // The provider row belonging to the token is on disk as well, so the test can show that a
    // failed sign-out leaves both in place.
    ProviderConfig managed;
    managed.id = Subscription::managedID;
    managed.kind = ProviderKind::subscription;
    managed.keychainAccount = Subscription::managedID;
    ASSERT_TRUE(ProvidersConfig::save(ProvidersConfig{{managed}}));
    open(SettingsNav::plan);
    ASSERT_TRUE(waitFor([&] { return showsPiece("accountCard"); }));

    QAbstractButton *remove = button(QStringLiteral("Remove from this computer"));
    ASSERT_NE(remove, nullptr);
    {
        // No file may grow past one byte (root ignores permissions, not this limit): the secrets file cannot
        // be rewritten.
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        // A write beyond the limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored the write simply fails, and the window gets an error it can report.
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit tiny = old;
        // Only the soft limit is lowered. An ordinary process may raise that again up to the hard
        // limit, so the old value can be restored afterwards.
        tiny.rlim_cur = 1;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
        remove->click();
        // Lifted right after the click, before any expectation runs, since test output sent to a
        // file would be subject to the same limit. The removal must therefore try its write within
        // the click.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldSignal);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_gateway.subscription.account());
    EXPECT_TRUE(showsPiece("accountCard"));
    EXPECT_FALSE(showsPiece("pitchCard"));
    EXPECT_TRUE(shows(QStringLiteral("Couldn't remove the sign-in from this computer — check that the settings folder "
                                     "can be written, then try again.")));
    EXPECT_EQ(ProvidersConfig::load().providers.size(), 1u) << "the managed row stays with the token";
}

TEST_F(SettingsEditsWindowTest, ShortcutsOfADeletedPresetKeepItsIdAndAreMarked)
{
    const QList<Preset> presets = PresetStore::defaults();
    ASSERT_GE(presets.size(), 2);
    const QString gone = presets[1].id;
    // The extra shortcut is appended to the defaults, so its row is the last one, which rowOfIt
    // relies on.
    QList<KeyBinding> bindings = Config::defaults();
    bindings.append(KeyBinding{QStringLiteral("runs-it"), Trigger::keyCombo(quint16(38), {ModifierKind::control}),
                               TriggerAction::runPreset(gone), true, AppScope::all(), TriggerTuning{}, std::nullopt});
    ASSERT_TRUE(PresetStore::save(presets));
    ASSERT_TRUE(Config::save(bindings));
    const auto rowOfIt = [&]() -> QString {
        auto *shortcuts = m_window->window()->findChild<settings::BindingsSection *>();
        // Returns an empty string until the list has one row for each binding. Waiting for a
        // non-empty result thus means waiting for the complete list, and the section is looked up
        // afresh on every call because the tabs change in between.
        if (!shortcuts || shortcuts->rows().size() != bindings.size())
            return {};
        return shortcuts->rows().last()->accessibleName();
    };
    open(SettingsNav::shortcuts);
    ASSERT_TRUE(waitFor([&] { return !rowOfIt().isEmpty(); }));
    // The same row before the deletion, to show that the mark comes from the deletion and is not
    // there from the start.
    EXPECT_FALSE(rowOfIt().contains(QStringLiteral("preset deleted")));

    m_window->nav().setSection(SettingsNav::presets);
    auto *tab = m_window->window()->findChild<settings::PresetsSection *>();
    ASSERT_NE(tab, nullptr);
    tab->select(gone);
    tab->deleteButton()->click();
    m_window->nav().setSection(SettingsNav::shortcuts);
    // The deletion is not saved yet at this point; the mark has to follow the presets as edited in
    // the window.
    ASSERT_TRUE(waitFor([&] { return !rowOfIt().isEmpty(); }));
    EXPECT_TRUE(rowOfIt().contains(QStringLiteral("preset deleted"))) << rowOfIt().toStdString();
    // Drawn in the warning colour, though it sits inside the row's button.
    QLabel *mark = nullptr;
    for (QLabel *label : m_window->window()->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("preset deleted"))
            mark = label;
    ASSERT_NE(mark, nullptr);
    // Compares the colour the label really draws its text with, taken through its foreground role,
    // with the warning colour resolved for this same widget.
    EXPECT_EQ(mark->palette().color(mark->foregroundRole()), design::Palette::warn.in(mark));
    save();
    // Compares the complete list, so deleting a preset may neither drop the shortcut nor change
    // its target or any other binding.
    EXPECT_EQ(Config::load(), bindings) << "the shortcut still runs the deleted preset's id";

    // Still marked when the window opens afresh on what was saved.
    m_window.reset();
    open(SettingsNav::shortcuts);
    ASSERT_TRUE(waitFor([&] { return !rowOfIt().isEmpty(); }));
    EXPECT_TRUE(rowOfIt().contains(QStringLiteral("preset deleted"))) << rowOfIt().toStdString();
    // With the preset gone there is no name left to show, so the row falls back on the id.
    EXPECT_TRUE(rowOfIt().contains(QStringLiteral("runs ") + gone)) << rowOfIt().toStdString();
}

// Builds a provider row whose name is the id in capitals, "a" giving "A". `account` is the name
// its key is stored under; two rows may be given the same one to share a key.
ProviderConfig keyedRow(const QString &id, const QString &account)
{
    ProviderConfig row;
    row.id = id;
    row.name = id.toUpper();
    row.kind = ProviderKind::openaiCompatible;
    row.baseURL = QStringLiteral("https://example.test/v1");
    row.keychainAccount = account;
    return row;
}

TEST_F(SettingsEditsWindowTest, TheKeyCardFollowsTheKeyNameAndRemoveNeverReachesAnotherRowsKey)
{
    ASSERT_TRUE(ProvidersConfig::save(ProvidersConfig{{keyedRow("a", "a"), keyedRow("b", "b")}}));
    ASSERT_TRUE(m_secrets.setKey(QStringLiteral("sk-a"), QStringLiteral("a")));
    ASSERT_TRUE(m_secrets.setKey(QStringLiteral("sk-b"), QStringLiteral("b")));
    ASSERT_TRUE(m_secrets.setKey(QStringLiteral("sk-spare"), QStringLiteral("spare")));
    open(SettingsNav::provider);
    auto *tab = m_window->window()->findChild<settings::ProvidersSection *>();
    ASSERT_NE(tab, nullptr);
    tab->select(QStringLiteral("a"));
    settings::ProviderDetail *detail = tab->detail();
    ASSERT_NE(detail, nullptr);

    // The cases run one after another in the same window without saving, so "own" keeps meaning
    // the saved name "a". Remove is offered when a key exists under the typed name and no other
    // row uses it: "b" has a key but belongs to row b, "fresh" has no key, "spare" has one and no
    // user.
    const struct {
        const char *keyName;
        const char *status; // empty: no key line at all
        bool removable;
    } cases[] = {
        {"b", "saved, encrypted", false},     // another row's key
        {"fresh", "no key yet", false},
        {"spare", "saved, encrypted", true},  // no row uses it
        {"", "", false},
        {"a", "saved, encrypted", true},      // the row's own, as saved
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keyName);
        typeAndLeave(detail->keyNameField(), QString::fromLatin1(c.keyName));
        // Tests the first character: an empty C string starts with its terminating zero, so the
        // line is expected to be hidden.
        EXPECT_EQ(detail->keyStatus()->isVisibleTo(detail), *c.status != 0);
        if (*c.status) {
            EXPECT_EQ(detail->keyStatus()->text(), QString::fromUtf8(c.status));
        }
        EXPECT_EQ(detail->keyButtons()->removeButton()->isVisibleTo(detail), c.removable);
    }

    // Typed another row's key name, Remove (however reached) leaves that key alone.
    typeAndLeave(detail->keyNameField(), QStringLiteral("b"));
    // Called directly because the button is hidden for this name; the rule has to hold in the
    // action itself and not only in what the card shows.
    detail->removeKey();
    EXPECT_EQ(m_secrets.key(QStringLiteral("b")), QStringLiteral("sk-b"));
    // The row's saved key stays as well: Remove must not fall back on the saved name when the
    // typed one is refused.
    EXPECT_EQ(m_secrets.key(QStringLiteral("a")), QStringLiteral("sk-a"));

    // Discard brings the saved key name back, and the status with it.
    typeAndLeave(detail->keyNameField(), QStringLiteral("fresh"));
    EXPECT_EQ(detail->keyStatus()->text(), QStringLiteral("no key yet"));
    // Reloading drops the unsaved edits. The same `detail` is used afterwards, so the card has to
    // refresh in place.
    store().reload();
    EXPECT_EQ(detail->keyNameField()->text(), QStringLiteral("a"));
    EXPECT_EQ(detail->keyStatus()->text(), QStringLiteral("saved, encrypted"));
    EXPECT_TRUE(detail->keyButtons()->removeButton()->isVisibleTo(detail));
}

TEST_F(SettingsEditsWindowTest, SavingWithoutADeletedRowRemovesItsKeyUnlessAnotherRowUsesIt)
{
    ProviderConfig managed = keyedRow(Subscription::managedID, Subscription::managedID);
    managed.kind = ProviderKind::subscription;
    // Rows b and c share one key, which lets the test delete one user of a key while another
    // remains.
    ASSERT_TRUE(ProvidersConfig::save(ProvidersConfig{
        {keyedRow("a", "a"), keyedRow("b", "shared"), keyedRow("c", "shared"), keyedRow("d", "d"), managed}}));
    for (const char *account : {"a", "shared", "d", "morvella"})
        ASSERT_TRUE(m_secrets.setKey(QStringLiteral("sk-") + QLatin1String(account), QLatin1String(account)));
    open(SettingsNav::provider);
    auto *tab = m_window->window()->findChild<settings::ProvidersSection *>();
    ASSERT_NE(tab, nullptr);

    // Deleted, then discarded: nothing was saved, so every key stays.
    tab->select(QStringLiteral("d"));
    tab->deleteButton()->click();
    // After the reload row d is back and counts as a user of its key again, so the later save must
    // leave that key alone.
    store().reload();
    EXPECT_TRUE(m_secrets.key(QStringLiteral("d")));

    for (const char *id : {"a", "b"}) {
        tab->select(QLatin1String(id));
        tab->deleteButton()->click();
    }
    EXPECT_TRUE(m_secrets.key(QStringLiteral("a"))) << "not before Save";
    save();
    // Row a was the only user of "a", so the key goes with it. Row b is gone too, but "shared" is
    // still named by row c.
    EXPECT_FALSE(m_secrets.key(QStringLiteral("a")));
    EXPECT_EQ(m_secrets.key(QStringLiteral("shared")), QStringLiteral("sk-shared")) << "row c still uses it";
    EXPECT_TRUE(m_secrets.key(QStringLiteral("d")));
    EXPECT_TRUE(m_secrets.key(Subscription::managedID));

    // The Plan tab's removal of the managed row leaves the gateway token to the sign-out.
    store().removeSubscriptionProvider();
    // This save also writes a list without a row whose key nobody else uses, the case in which "a"
    // was removed above. The managed key is the exception.
    save();
    EXPECT_TRUE(m_secrets.key(Subscription::managedID));
}

/// Presses Tab in the window until `target` has the focus; false when a full round never reaches it.
bool tabTo(QWidget *window, QWidget *target)
{
    // The bound keeps a target outside the tab order from looping forever. Focus is checked before
    // each press, so a target that already has it gets no key, and once more after the last press.
    for (int presses = 0; presses < 80; ++presses) {
        if (target->hasFocus())
            return true;
        // Keys go to whatever has the focus now, as on a real keyboard, or to the window when
        // nothing has it yet.
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window, Qt::Key_Tab);
    }
    return target->hasFocus();
}

TEST_F(SettingsEditsWindowTest, TheKeyCardWorksFromTheKeyboardAlone)
{
    ASSERT_TRUE(ProvidersConfig::save(ProvidersConfig{{keyedRow("a", "a"), keyedRow("b", "b")}}));
    ASSERT_TRUE(m_secrets.setKey(QStringLiteral("sk-b"), QStringLiteral("b")));
    QWidget *window = open(SettingsNav::provider);
    // In a window that is not active hasFocus() stays false, and tabTo() would use up its presses
    // without finding anything.
    ASSERT_TRUE(waitFor([&] { return window->isActiveWindow(); }));
    auto *tab = window->findChild<settings::ProvidersSection *>();
    ASSERT_NE(tab, nullptr);
    settings::ProviderDetail *detail = tab->detail();
    ASSERT_NE(detail, nullptr);
    // Nothing was selected by hand: the card is expected to open on the first row.
    ASSERT_EQ(detail->id(), QStringLiteral("a"));

    // The key name, typed over with another row's: saved under that name, but not this row's to remove.
    ASSERT_TRUE(tabTo(window, detail->keyNameField()));
    // Ctrl+A selects the old name so that the next character replaces it. Focus stays in the field
    // throughout, so the status has to follow each keystroke and not wait for Tab.
    QTest::keyClick(detail->keyNameField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(detail->keyNameField(), QStringLiteral("b"));
    EXPECT_EQ(detail->keyStatus()->text(), QStringLiteral("saved, encrypted"));
    EXPECT_FALSE(detail->keyButtons()->removeButton()->isVisibleTo(window));
    QTest::keyClick(detail->keyNameField(), Qt::Key_Backspace);
    QTest::keyClicks(detail->keyNameField(), QStringLiteral("a"));
    EXPECT_EQ(detail->keyStatus()->text(), QStringLiteral("no key yet"));

    // A new key, saved with the Save key button reached by Tab and pressed with Space.
    ASSERT_TRUE(tabTo(window, detail->keyField()));
    QTest::keyClicks(detail->keyField(), QStringLiteral("sk-typed-123"));
    ASSERT_TRUE(tabTo(window, detail->keyButtons()->saveButton()));
    QTest::keyClick(detail->keyButtons()->saveButton(), Qt::Key_Space);
    // The key is stored as soon as its button is pressed, without the footer's Save.
    EXPECT_EQ(m_secrets.key(QStringLiteral("a")), QStringLiteral("sk-typed-123"));
    // Row a now has a key under its own name, which brings up the Remove button that the next step
    // looks for.
    EXPECT_EQ(detail->keyStatus()->text(), QStringLiteral("saved, encrypted"));

    // Remove key, reached the same way, removes this row's key and never the other's.
    ASSERT_TRUE(tabTo(window, detail->keyButtons()->removeButton()));
    QTest::keyClick(detail->keyButtons()->removeButton(), Qt::Key_Space);
    EXPECT_FALSE(m_secrets.key(QStringLiteral("a")));
    EXPECT_EQ(m_secrets.key(QStringLiteral("b")), QStringLiteral("sk-b"));
}


TEST_F(SettingsEditsWindowTest, EveryTabIsOneRoundOfStopsFromTheSectionsToTheFooter)
{
    ASSERT_TRUE(ProvidersConfig::save(ProvidersConfig{{keyedRow("a", "a"), keyedRow("b", "b")}}));
    for (int section = 0; section < SettingsNav::sectionCount; ++section) {
        SCOPED_TRACE(section);
        QWidget *window = open(section);
        ASSERT_TRUE(waitFor([&] { return window->isActiveWindow(); }));
        // Something in the tab first, as the user leaves it: the footer must still come after the tab.
        store().addPreset();
        // The round is measured from the section switcher: tabRound() presses the key until it is
        // back there, and gives an empty list if that does not happen.
        auto *sections = window->findChild<design::SectionSwitcher *>();
        sections->setFocus(Qt::TabFocusReason);

        const QList<QWidget *> forward = tabRound(window, Qt::Key_Tab);
        ASSERT_FALSE(forward.isEmpty()) << "Tab never came back to the section switcher";
        QList<QWidget *> backward = tabRound(window, Qt::Key_Backtab);
        // Going back meets the stops from "Close" to "Language", so the list is turned round
        // before it is compared with the forward one.
        std::reverse(backward.begin(), backward.end());
        // Compared as descriptions and not as pointers, so a failure prints the stops in readable
        // form.
        EXPECT_EQ(describe(backward), describe(forward)) << "Shift+Tab walks the same stops back";

        const QString round = describe(forward);
        EXPECT_EQ(accessibleNameOf(forward.constFirst()), QStringLiteral("Language")) << round.toStdString();
        EXPECT_EQ(accessibleNameOf(forward.constLast()), QStringLiteral("Close")) << round.toStdString();
        int keys = 0;
        for (QWidget *stop : forward) {
            EXPECT_TRUE(stop->isVisible()) << round.toStdString();
            // A scroll area without buttons may be a stop, since the keyboard would otherwise have
            // no way to scroll it.
            EXPECT_FALSE(qobject_cast<QScrollArea *>(stop) && stop->findChild<QAbstractButton *>())
                << "a scroll area holding controls is no stop of its own: " << round.toStdString();
            // Counts the stops that sit directly in a key map. One is expected on the presets tab
            // and none elsewhere, so a map with every key in the tab order would fail.
            keys += qobject_cast<settings::LayerMap *>(stop->parentWidget()) ? 1 : 0;
        }
        EXPECT_EQ(keys, section == SettingsNav::presets ? 1 : 0) << "the key map is one stop: " << round.toStdString();
        // The added preset was not saved, so the next section opens on the same home as this one.
        m_window.reset();
    }
}

TEST_F(SettingsEditsWindowTest, Screenshots)
{
    const QDir folder(QStringLiteral(TVX_SCREENSHOTS));
    QDir().mkpath(folder.path());
    ProviderConfig managed = keyedRow(Subscription::managedID, Subscription::managedID);
    managed.kind = ProviderKind::subscription;
    managed.name = QStringLiteral("Tavrenix");
    ASSERT_TRUE(ProvidersConfig::save(ProvidersConfig{{managed, keyedRow("a", "a"), keyedRow("b", "b")}}));
    ASSERT_TRUE(m_secrets.setKey(QStringLiteral("sk-b"), QStringLiteral("b")));
    // The shortcut names the id "gone" without a preset being saved for it, which gives the
    // deleted mark with no deletion to perform.
    QList<KeyBinding> bindings = Config::defaults();
    bindings.append(KeyBinding{QStringLiteral("runs-it"), Trigger::keyCombo(quint16(38), {ModifierKind::control}),
                               TriggerAction::runPreset(QStringLiteral("gone")), true, AppScope::all(), TriggerTuning{},
                               std::nullopt});
    ASSERT_TRUE(Config::save(bindings));
    qputenv("TAVRENIX_GATEWAY", "http://127.0.0.1:1"); // offline

    // Two looks and two languages with four pictures each make sixteen files.
    for (const Appearance::Value look : {Appearance::light, Appearance::dark}) {
        for (const Language::Value language : {Language::english, Language::vietnamese}) {
            // Look and language are set before open(), so the window is built with them from the
            // start.
            m_appearance.apply(look);
            Language::setResolved(language);
            // The base and the name given to shoot() make the file name, for example
            // "edits-dark-vi-plan-offline.png".
            const QString base = QStringLiteral("edits-%1-%2-")
                                     .arg(look == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                          language == Language::english ? QStringLiteral("en") : QStringLiteral("vi"));
            QWidget *window = open(SettingsNav::provider);
            const auto shoot = [&](const QString &what) {
                ASSERT_TRUE(waitFor([] { return design::Motion::isSettled(); }));
                // After the animations have settled, a short turn of the event loop lets pending
                // layout and painting finish before the picture is taken.
                QTest::qWait(50);
                EXPECT_TRUE(window->grab().save(folder.filePath(base + what + QStringLiteral(".png"))));
            };
            auto *providers = window->findChild<settings::ProvidersSection *>();
            ASSERT_NE(providers, nullptr);
            providers->select(Subscription::managedID);
            shoot(QStringLiteral("providers-managed"));
            providers->select(QStringLiteral("a"));
            typeAndLeave(providers->detail()->keyNameField(), QStringLiteral("b"));
            shoot(QStringLiteral("providers-shared-key"));
            // Throws away the key name typed for the picture, so the pictures that follow show no
            // unsaved edit.
            store().reload();

            m_window->nav().setSection(SettingsNav::plan);
            // Waits on the subscription's error and not on a label, because the wording on screen
            // changes with the language.
            ASSERT_TRUE(waitFor([&] { return m_gateway.subscription.plansError().has_value(); }, std::chrono::seconds(40)));
            shoot(QStringLiteral("plan-offline"));
            m_window->nav().setSection(SettingsNav::shortcuts);
            shoot(QStringLiteral("shortcuts-deleted-preset"));
            m_window.reset();
        }
    }
}

} // namespace
