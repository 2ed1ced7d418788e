// The status menu's order and titles, and its actions that touch files, the clipboard and the key store.
#include "appfixture.h"

#include "app/installation.h"
#include "model/historystore.h"
#include "model/keybinding.h"
#include "model/config.h"
#include "model/presetstore.h"
#include "platform/userdefaults.h"
#include "providers/providersconfig.h"
#include "providers/secrets.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

/// Receives what the application asks the desktop to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival with repeats, so a test can check how often something was opened as
    // well as what.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by the name "open" given in SetUp, so it has to stay a slot with
    // that name and one QUrl parameter.
    void open(const QUrl &url) { urls << url; }
};

// Starts from the shared application fixture and diverts file URLs into `opened`, so a menu action
// that opens a file or folder starts no desktop program and leaves a trace to compare.
class StatusMenuTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    }
    void TearDown() override
    {
        // The handler is registered for the whole process and points at a member of this fixture.
        // Without this line a later test could call into a destroyed object.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        AppTest::TearDown();
    }
    // Asks the current controller at each call, because some tests reset it and launch again. A
    // menu pointer from before a relaunch must not be used afterwards.
    QMenu *menu() const { return controller->statusMenu(); }
    // Gives null both when no item has the title and when the item opens no submenu, so callers
    // assert the result before they list its lines.
    QMenu *submenu(const QMenu *parent, const QString &title) const
    {
        QAction *item = find(parent, title);
        return item ? item->menu() : nullptr;
    }
    /// Runs a menu item; its action is queued until the menu would have closed.
    static void click(QAction *item)
    {
        // A failed ASSERT returns from this function alone; the test that called it carries on and
        // fails at its next expectation.
        ASSERT_TRUE(item);
        item->trigger();
        // Runs the queued action before returning, so the caller can check its effects at once.
        QCoreApplication::processEvents();
    }

    OpenedUrls opened;
};

// Launches once per combination of advanced options, accessibility and stored key, then compares
// the whole menu line by line. An item added, moved or renamed has to be entered in the expected
// lists here.
TEST_F(StatusMenuTest, OrderAndTitlesFollowAdvancedOptionsAndSetup)
{
    ProviderConfig keyed = serverRow(QStringLiteral("keyed"));
    struct Case {
        const char *name;
        bool advanced;
        bool accessibility;
        bool keyStored;
        QStringList expected;
    };
    const QString pause = QStringLiteral("Pause (Ctrl+Alt+Super+P)");
    const QString resume = QStringLiteral("Resume (Ctrl+Alt+Super+P)");
    // The closing lines shared by the four cases. The version is read at run time, so a new
    // release does not break the comparison.
    const QStringList tail = {QStringLiteral("—"), QStringLiteral("Check for updates… (") + app::Installation::currentVersion() + ")",
                              QStringLiteral("Help & contact…"), QStringLiteral("Quit")};
    const Case cases[] = {
        {"plain, setup complete", false, true, true,
         QStringList{"Close all result cards", "Settings…", "—", "History (0) ▸", "—", pause} + tail},
        {"plain, no key stored", false, true, false,
         QStringList{"Close all result cards", "Settings…", "—", "History (0) ▸", "—", pause, "Finish setting up"} + tail},
        {"advanced, setup complete", true, true, true,
         QStringList{"(Listening)", "(   Double-tap left Alt → opens the presets)",
                     "(   Double-tap left Shift → opens the presets · OCR)", "—", "Close all result cards", "Settings…", "—",
                     "History (0) ▸", "—", pause, "Open the walkthrough", "Advanced ▸"}
             + tail},
        {"advanced, without accessibility", true, false, true,
         QStringList{"(Paused)", "(   Double-tap left Alt → opens the presets)",
                     "(   Double-tap left Shift → opens the presets · OCR)", "—", "Close all result cards", "Settings…", "—",
                     "History (0) ▸", "—", resume, "Finish setting up", "Advanced ▸"}
             + tail},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The old controller goes before settings, files and permissions change, so the launch
        // below starts from this case's state and nothing of the last one.
        controller.reset();
        platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, c.advanced);
        permissions.accessibility = c.accessibility;
        ASSERT_TRUE(ProvidersConfig::save({{keyed}}));
        // An empty key leaves the account without one. The second case needs this, since the first
        // has just stored "sk-1" in the same place.
        ASSERT_TRUE(Secrets(crypto).setKey(c.keyStored ? QStringLiteral("sk-1") : QString(), QStringLiteral("test")));
        // Without a bindings file the launch falls back to the built-in double-tap bindings, which
        // are the ones the advanced cases expect to see listed.
        QFile::remove(Config::bindingsURL());
        launch();
        EXPECT_EQ(lines(menu()), c.expected);
        // Both halves are needed: the second case lacks just the key and the fourth just
        // accessibility, and both menus offer "Finish setting up".
        EXPECT_EQ(controller->isSetupComplete(), c.accessibility && c.keyStored);
        EXPECT_EQ(controller->statusItem()->icon().isMask(), c.accessibility && c.keyStored); // the mark, else the warning
    }
    // Still the menu of the last case, which had advanced options on; the plain cases have no such
    // submenu.
    const QMenu *advanced = submenu(menu(), QStringLiteral("Advanced"));
    ASSERT_TRUE(advanced);
    EXPECT_EQ(lines(advanced), (QStringList{"Provider: keyed ▸", "—", "Reload configuration", "Open configuration folder",
                                            "(Forget learned apps (0 apps learned))", "Help with shortcuts and text access"}));
}

TEST_F(StatusMenuTest, TheTextAccessHelpShowsOnEveryClickAndSaysWhatItTurnedOn)
{
    platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    // Starts switched off, so that the first click has something to turn on and the second finds
    // it done.
    permissions.assistiveText = false;
    launch();
    // Taken after launch, so a prompt made during start-up is not counted as the menu item's.
    const int promptsBefore = permissions.accessibilityPrompts;
    QStringList shown;
    // Collects the instructions in place of showing them. It captures `shown` by reference, so the
    // list has to outlive the clicks.
    controller->accessibility().showInstructions = [&](const QString &text) { shown << text; };
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        click(find(submenu(menu(), QStringLiteral("Advanced")), QStringLiteral("Help with shortcuts and text access")));
        // Asserted rather than expected, because last() on an empty list below would be invalid.
        ASSERT_EQ(shown.size(), time);
        EXPECT_TRUE(shown.last().contains(QStringLiteral("X11 (Xorg) session"))) << shown.last().toStdString();
        // Only the first click turned something on, and says so.
        EXPECT_EQ(shown.last().contains(QStringLiteral("Accessibility support is now turned on")), time == 1)
            << shown.last().toStdString();
        // Stays at one more on the second round as well: the instructions come back with a second
        // click, the system prompt does not.
        EXPECT_EQ(permissions.accessibilityPrompts, promptsBefore + 1);
        EXPECT_TRUE(permissions.assistiveTextEnabled());
    }
}

TEST_F(StatusMenuTest, BindingLinesNameThePresetOrTheRawIdAndSkipDisabledBindings)
{
    platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    ASSERT_TRUE(PresetStore::save({preset(QStringLiteral("fix"), QStringLiteral("f"))}));
    // Builds a Ctrl+Alt combination whose id comes from its key code, such as "b3". The menu lines
    // show that codes 3, 4 and 5 are the keys F, H and G.
    const auto binding = [](quint16 key, TriggerAction action, bool enabled = true) {
        KeyBinding b{QStringLiteral("b%1").arg(key), Trigger::keyCombo(key, {ModifierKind::control, ModifierKind::option}),
                     std::move(action), enabled, AppScope::all(), TriggerTuning(), std::nullopt};
        return b;
    };
    const QList<KeyBinding> bindings = {
        binding(3, TriggerAction::runPreset(QStringLiteral("fix"))),
        binding(4, TriggerAction::runPreset(QStringLiteral("gone"))),
        binding(5, TriggerAction::openPalette()),
        binding(6, TriggerAction::enterLeader(), false),
    };
    ASSERT_TRUE(Config::save(bindings));
    launch();
    // The fifth line being the separator proves that the disabled fourth binding left no line.
    // "gone" matches no stored preset, so its id appears as it is, while "fix" is resolved to the
    // preset's name.
    EXPECT_EQ(lines(menu()).mid(0, 5), (QStringList{"(Listening)", "(   Ctrl+Alt+F → Preset fix)", "(   Ctrl+Alt+H → gone)",
                                                    "(   Ctrl+Alt+G → opens the palette)", "—"}));
}

// Three rows cover a key that is set, a key that is missing and no key needed. The disabled row
// stands in the middle, so counting it by mistake would turn the last row's 2 into a 3.
TEST_F(StatusMenuTest, ProviderPositionsCountEnabledRowsOnly)
{
    platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    ProviderConfig a = serverRow(QStringLiteral("a"));
    a.name = QStringLiteral("Alpha");
    ProviderConfig b = serverRow(QStringLiteral("b"));
    // An account of its own, for which no key gets stored; on the shared account this row would
    // read "key set".
    b.keychainAccount = QStringLiteral("other");
    b.enabled = false;
    ProviderConfig c = serverRow(QStringLiteral("c"));
    // A row without an account is one that needs no key, which the menu tells apart from a missing
    // key.
    c.keychainAccount.reset();
    ASSERT_TRUE(ProvidersConfig::save({{a, b, c}}));
    storeKey(QStringLiteral("test"), QStringLiteral("sk-1"));
    launch();

    // The beginning of the title is enough to find the item; its full text goes on with the
    // provider names.
    const QMenu *providers = submenu(submenu(menu(), QStringLiteral("Advanced")), QStringLiteral("Provider: "));
    ASSERT_TRUE(providers);
    EXPECT_EQ(lines(providers), (QStringList{"1. Alpha · test-model · key set", "—  b · test-model · NO KEY · OFF",
                                             "(2. c · test-model · no key needed)", "—", "Edit providers.json…"}));
    // The title gives the order in which providers are tried, and the disabled row between the two
    // is left out.
    EXPECT_EQ(find(submenu(menu(), QStringLiteral("Advanced")), QStringLiteral("Provider: "))->text(),
              QStringLiteral("Provider: Alpha → c"));
}

TEST_F(StatusMenuTest, HistoryTitlesAreCutAfterSixtyCharactersAndCopyTheirOwnEntry)
{
    // Sixty characters but more than sixty UTF-16 units, since the emoji alone takes two. A cut
    // that counted units would shorten this title or split the emoji.
    const QString sixty = QString(58, QLatin1Char('x')) + QStringLiteral("é👍");
    // 18 characters up to the last space plus 43 make 61, one over the limit. With the line break
    // shown as a space, the title keeps those 18 and 42 of the y's, then the ellipsis.
    const QString sixtyOne = QStringLiteral("line one\nline two ") + QString(43, QLatin1Char('y'));
    ASSERT_EQ(sixtyOne.size(), 61);
    launch();
    controller->history().record(QStringLiteral("Fix"), sixty);
    controller->history().record(QStringLiteral("Tone"), sixtyOne);
    controller->refreshMenu();

    const QMenu *history = submenu(menu(), QStringLiteral("History (2)"));
    ASSERT_TRUE(history);
    const QStringList titles = lines(history);
    // Two entries, a separator and the clear item. The newest entry comes first, so "Tone" is at 0
    // although it was recorded second.
    ASSERT_EQ(titles.size(), 4);
    EXPECT_TRUE(titles[0].endsWith(QStringLiteral("  Tone: line one line two ") + QString(42, QLatin1Char('y')) + "…"))
        << titles[0].toStdString();
    EXPECT_TRUE(titles[1].endsWith(QStringLiteral("  Fix: ") + sixty)) << titles[1].toStdString();
    EXPECT_EQ(titles.mid(2), (QStringList{"—", "Clear history"}));
    EXPECT_TRUE(history->actions()[0]->toolTip().endsWith(QStringLiteral("\n\n") + sixtyOne));

    // The history moves on while the menu is open: the item still copies the text it shows.
    QAction *tone = history->actions()[0];
    controller->history().record(QStringLiteral("Newer"), QStringLiteral("something else"));
    click(tone);
    // An action that looked its entry up by position at the time of the click would copy
    // "something else" here.
    EXPECT_EQ(clipboard.text(), sixtyOne);
    EXPECT_EQ(hud().model().title, QStringLiteral("The original is on the clipboard"));

    click(find(history, QStringLiteral("Clear history")));
    EXPECT_TRUE(controller->history().entries().isEmpty());
    controller->refreshMenu(); // as every opening of the menu does
    // Fetched again because the refresh changed the count in the title and the contents below it.
    const QMenu *empty = submenu(menu(), QStringLiteral("History (0)"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(lines(empty), QStringList{"(nothing yet)"});
}

TEST_F(StatusMenuTest, TitlesShowAmpersandsAsTheyAreWithoutMnemonics)
{
    launch();
    controller->history().record(QStringLiteral("Q&A"), QStringLiteral("R&D notes"));
    controller->refreshMenu();
    QAction *help = find(menu(), QStringLiteral("Help & contact…"));
    ASSERT_TRUE(help);
    // Qt reads a single ampersand in a menu text as the mark of a shortcut letter and draws a
    // doubled one as a plain ampersand. The lookup above takes the title as the user sees it,
    // text() gives the doubled form.
    EXPECT_EQ(help->text(), QStringLiteral("Help && contact…"));
    const QMenu *history = submenu(menu(), QStringLiteral("History (1)"));
    ASSERT_TRUE(history);
    EXPECT_TRUE(history->actions()[0]->text().endsWith(QStringLiteral("  Q&&A: R&&D notes")))
        << history->actions()[0]->text().toStdString();
}

TEST_F(StatusMenuTest, AHistoryThatCannotBeClearedSaysSo)
{
    launch();
    // Recording has to write history.json at once, because its removal just below is asserted.
    controller->history().record(QStringLiteral("Fix"), QStringLiteral("text"));
    // A folder where history.json belongs can be neither deleted nor emptied.
    ASSERT_TRUE(QFile::remove(HistoryStore::url()));
    ASSERT_TRUE(QDir().mkpath(HistoryStore::url() + "/inside"));
    controller->refreshMenu();
    click(find(submenu(menu(), QStringLiteral("History (1)")), QStringLiteral("Clear history")));
    EXPECT_EQ(hud().model().title, QStringLiteral("Couldn't clear the history"));
    EXPECT_EQ(hud().model().subtitle, QStringLiteral("history.json could not be deleted; its texts are still on disk."));
    EXPECT_EQ(hud().model().tone, presentation::HUDModel::Tone::failure);
}

TEST_F(StatusMenuTest, EditProvidersFileWritesItOnlyWhenMissing)
{
    platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    ASSERT_TRUE(ProvidersConfig::save({{serverRow()}}));
    launch();
    // Differs from the configuration loaded at launch, so an action that wrote the loaded rows
    // over the file would be caught.
    const QByteArray handEdited = "{ \"providers\": [] , \"note\": \"edited after launch\" }";
    writeFile(ProvidersConfig::url(), handEdited);

    const auto edit = [&] {
        click(find(submenu(submenu(menu(), "Advanced"), "Provider: "), QStringLiteral("Edit providers.json…")));
    };
    edit();
    EXPECT_EQ(readFile(ProvidersConfig::url()), handEdited);
    ASSERT_TRUE(QFile::remove(ProvidersConfig::url()));
    edit();
    // The new file holds the rows loaded at launch, not the hand-edited text, which was not
    // reloaded before it was deleted.
    EXPECT_EQ(ProvidersConfig::decode(readFile(ProvidersConfig::url())).value(), ProvidersConfig{{serverRow()}});
    // The file is opened both times, whether or not it had to be written first.
    EXPECT_EQ(opened.urls, (QList<QUrl>{QUrl::fromLocalFile(ProvidersConfig::url()),
                                        QUrl::fromLocalFile(ProvidersConfig::url())}));
}

TEST_F(StatusMenuTest, SavingAKeyReportsWhatTheStoreHolds)
{
    struct Case {
        const char *name;
        bool machineHasId;
        QString entered;
        QString title;
        bool stored;
    };
    // The cases share one store and depend on their order: the second removes the key the first
    // saved, so the third begins with none and a failed write must leave it that way.
    const Case cases[] = {
        {"a new key", true, QStringLiteral("  sk-new  "), QStringLiteral("Saved the key for test"), true},
        {"an empty field removes it", true, QString(), QStringLiteral("Removed the key for test"), false},
        {"a failed write is no removal", false, QStringLiteral("sk-new"), QStringLiteral("Couldn't save the key for test"),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        controller.reset();
        // The store cannot save a key without a machine id, which is how the third case makes the
        // write fail.
        crypto.setMachineId(c.machineHasId ? std::optional<QByteArray>("fake-machine") : std::nullopt);
        launch();
        controller->saveKey(QStringLiteral("test"), c.entered);
        EXPECT_EQ(hud().model().title, c.title);
        EXPECT_EQ(hud().model().tone, c.machineHasId ? presentation::HUDModel::Tone::success
                                                     : presentation::HUDModel::Tone::failure);
        // Read through a new Secrets object, so the answer comes from the store and not from
        // anything the controller remembers.
        EXPECT_EQ(Secrets(crypto).key(QStringLiteral("test")).has_value(), c.stored);
    }
}

} // namespace

#include "statusmenu_test.moc"
