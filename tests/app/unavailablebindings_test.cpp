// Shortcuts that another program already holds are named to the user, once per start or reload.
#include "appfixture.h"

#include "model/config.h"
#include "model/keybinding.h"
#include "model/language.h"
#include "platform/keycodes.h"
#include "platform/userdefaults.h"

#include <QMenu>
#include "settings/settingsnav.h"
#include "settings/settingsview.h"
#include "settings/shortcuts/bindingssection.h"

using presentation::HUDModel;

namespace {

// Runs the application's controller inside the test and plays the display's part: hook.refuse()
// hands over the combinations that could not be grabbed, and the tests read the result from the
// HUD, the status menu and the Shortcuts tab. Two bindings are saved before launch(), which has to
// come before any refusal. Each call to refuse() gives the whole current set, so an empty list
// means that everything was grabbed. The HUD is shared and keeps showing its last message, so a
// test hides it before checking whether a new one appears.
constexpr quint16 keyK = 40;
constexpr quint16 keyJ = 38;
// These have to match the key codes and modifiers of the bindings saved in SetUp(), or a refusal
// would fit neither of them. The option modifier is shown to the user as Alt.
const platform::KeyCombo ctrlAltK{keyK, platform::KeyCodes::controlFlag | platform::KeyCodes::optionFlag};
const platform::KeyCombo ctrlJ{keyJ, platform::KeyCodes::controlFlag};

class UnavailableBindingsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        const auto binding = [](const char *id, Trigger trigger, TriggerAction action) {
            return KeyBinding{QString::fromLatin1(id), std::move(trigger), std::move(action), true, AppScope::all(),
                              TriggerTuning{}, std::nullopt};
        };
        // The order matters: the HUD subtitle, the tab's rows and the engine's list are all
        // expected with the leader first and the palette second.
        ASSERT_TRUE(Config::save(
            {binding("leader", Trigger::keyCombo(keyK, {ModifierKind::control, ModifierKind::option}),
                     TriggerAction::enterLeader()),
             binding("palette", Trigger::keyCombo(keyJ, {ModifierKind::control}), TriggerAction::openPalette())}));
        platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    }
    void TearDown() override
    {
        // The resolved language outlives a test, and the language cases end in Vietnamese.
        Language::setResolved(Language::english);
        AppTest::TearDown();
    }
    // Empty while the HUD is hidden, so a title left in the model is not taken for a new message.
    QString shownTitle() { return hud().shown() ? hud().model().title : QString(); }
};

TEST_F(UnavailableBindingsTest, RefusedCombinationIsNamedInTheUsersLanguage)
{
    struct Case {
        Language::Value language;
        QString title;
        QString menuLine;
    };
    const Case cases[] = {
        {Language::english, "Some shortcuts are taken by another program", "   Ctrl+Alt+K → opens the presets — taken"},
        {Language::vietnamese, "Một số phím tắt đang bị chương trình khác giữ",
         "   Ctrl+Alt+K → mở danh sách lệnh — đang bị giữ"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Language::rawValue(c.language).toStdString());
        controller.reset(); // one engine on the hook at a time
        // Set before launch(), so that the start already runs in the language of this case.
        Language::setResolved(c.language);
        launch();
        hook.refuse({ctrlAltK});

        ASSERT_TRUE(hud().shown());
        const HUDModel &model = hud().model();
        EXPECT_EQ(model.title, c.title);
        EXPECT_EQ(model.subtitle, "Ctrl+Alt+K");
        EXPECT_EQ(model.tone, HUDModel::Tone::failure);
        EXPECT_FALSE(model.action.has_value());
        // With no action to press, the message has to go away by itself.
        EXPECT_TRUE(presentation::HUD::shared().isAutoHidePending());

        // The menu is rebuilt after the refusal, so its lines can carry the mark.
        controller->refreshMenu();
        const QStringList menuLines = lines(controller->statusMenu());
        EXPECT_TRUE(menuLines.contains('(' + c.menuLine + ')')) << menuLines.join('\n').toStdString();
        // Takes the part after the dash, "taken" in the English case, and counts the menu lines
        // containing it; the palette's Ctrl+J was not refused and must not have it.
        EXPECT_EQ(menuLines.filter(c.menuLine.section(QStringLiteral(" — "), 1)).size(), 1) << "only the taken line";
    }
}

TEST_F(UnavailableBindingsTest, SameRefusalIsToldOncePerStartOrReload)
{
    const QString taken = QStringLiteral("Some shortcuts are taken by another program");
    launch();
    hook.refuse({ctrlAltK});
    EXPECT_EQ(shownTitle(), taken);

    // A request grabs Escape and so grabs everything again; the display refuses the same combination again.
    presentation::HUD::shared().hide();
    // Setting and then clearing the handler stands for the start and end of a request; the same
    // refusal follows each step.
    controller->engine().setCancelHandler([] {});
    hook.refuse({ctrlAltK});
    controller->engine().setCancelHandler({});
    hook.refuse({ctrlAltK});
    EXPECT_EQ(shownTitle(), QString()) << "nothing new to tell";

    // The set has grown, so the message returns and names both combinations, not just the new one.
    hook.refuse({ctrlAltK, ctrlJ});
    EXPECT_EQ(shownTitle(), taken) << "a second combination is taken";
    EXPECT_EQ(hud().model().subtitle, "Ctrl+Alt+K  ·  Ctrl+J");

    presentation::HUD::shared().hide();
    // A reload forgets what was already told, so a refusal the user has seen counts as new.
    controller->reloadConfig();
    hook.refuse({ctrlAltK});
    EXPECT_EQ(shownTitle(), taken) << "after a reload";
    EXPECT_EQ(hud().model().subtitle, "Ctrl+Alt+K");

    presentation::HUD::shared().hide();
    // The first call pauses and the second resumes; listening again also makes the same refusal
    // worth telling.
    controller->togglePaused();
    controller->togglePaused();
    hook.refuse({ctrlAltK});
    EXPECT_EQ(shownTitle(), taken) << "after listening again";
}

TEST_F(UnavailableBindingsTest, NothingRefusedLeavesTheRunningMessage)
{
    launch();
    // An empty refusal must not replace the start message, whose subtitle lists both working
    // shortcuts.
    hook.refuse({});
    EXPECT_EQ(shownTitle(), "Tavrenix is running");
    EXPECT_EQ(hud().model().subtitle, "Ctrl+Alt+K  ·  Ctrl+J");
    controller->refreshMenu();
    EXPECT_TRUE(lines(controller->statusMenu()).filter(QStringLiteral("taken")).isEmpty());
}

} // namespace

TEST_F(UnavailableBindingsTest, TheShortcutsTabMarksTheTakenShortcut)
{
    launch();
    controller->settings().show(settings::SettingsNav::shortcuts);
    // Refused while the tab is open: the row follows at once.
    hook.refuse({ctrlAltK});
    // The cast gives null if another tab is open, hence the check before its rows are read.
    auto *tab = qobject_cast<settings::BindingsSection *>(controller->settings().view()->tabContent());
    ASSERT_NE(tab, nullptr);
    const QList<QWidget *> rows = tab->rows();
    ASSERT_EQ(rows.size(), 2);
    // The mark is read from the accessible name, so this also covers what a screen reader is
    // given.
    EXPECT_TRUE(rows[0]->accessibleName().endsWith(QStringLiteral("taken"))) << rows[0]->accessibleName().toStdString();
    EXPECT_FALSE(rows[1]->accessibleName().contains(QStringLiteral("taken")));
}

TEST_F(UnavailableBindingsTest, AShortcutChangedInTheTabReachesTheEngineOnSave)
{
    launch();
    controller->settings().show(settings::SettingsNav::shortcuts);
    auto *tab = qobject_cast<settings::BindingsSection *>(controller->settings().view()->tabContent());
    ASSERT_NE(tab, nullptr);
    // Removing the palette and adding a binding keeps the count at two (2 - 1 + 1), so only the
    // ids and actions can show that the engine took the change.
    tab->select(QStringLiteral("palette"));
    tab->removeSelected();
    tab->add();
    SettingsStore &store = controller->settings().store();
    // No reload is called here: saving alone has to bring the new list to the running engine.
    ASSERT_TRUE(store.save());
    ASSERT_EQ(controller->engine().bindings().size(), 2);
    EXPECT_EQ(controller->engine().bindings()[0].id, QStringLiteral("leader"));
    // The added binding has an id of its own, so it is compared with the store's entry, not with a
    // fixed text.
    EXPECT_EQ(controller->engine().bindings()[1].id, store.bindings()[1].id);
    EXPECT_EQ(controller->engine().bindings()[1].action, TriggerAction::openPalette());
}
