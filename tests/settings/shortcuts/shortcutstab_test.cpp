/*
 * Drives the shortcuts section of the settings window through its own controls and checks what
 * lands in the settings store, in bindings.json and in the row texts. A test first puts its
 * bindings into the store, then calls open(), which builds the section on that store with the
 * first binding selected. Edits go from the detail's controls into the store at once, while the
 * file changes only on save(). The recorder is fed key events by hand, so no keyboard hook or
 * display server input is involved.
 */
#include "design/buttons.h"
#include "design/codeeditor.h"
#include "design/containers.h"
#include "design/controls.h"
#include "design/palette.h"
#include "input/triggerrecorder.h"
#include "model/config.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "platform/configfolder.h"
#include "platform/keycodes.h"
#include "platform/userdefaults.h"
#include "settings/settingsstore.h"
#include "settings/shortcuts/bindingdetail.h"
#include "settings/shortcuts/bindingssection.h"
#include "settings/shortcuts/recorderpanel.h"
#include "settings/shortcuts/timingfield.h"
#include "support/settingshometest.h"
#include "support/waitfor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using settings::BindingDetail;
using settings::BindingsSection;

namespace {

constexpr quint16 kK = 40, kSpace = 49;

// Builds a binding that opens the palette in all apps, with default tuning and no source, so a
// test spells out only what it is about.
KeyBinding binding(const QString &id, const Trigger &trigger, bool enabled = true)
{
    return KeyBinding{id, trigger, TriggerAction::openPalette(), enabled, AppScope::all(), TriggerTuning{}, std::nullopt};
}

const Trigger ctrlAltK = Trigger::keyCombo(kK, {ModifierKind::control, ModifierKind::option});

// The section refers to the recorder and to the base fixture's stores, so it has to go before
// them.
class ShortcutsTabTest : public SettingsHomeTest {
protected:
    // Recording ends while the panel still exists, then the section is destroyed, and only then
    // does the base fixture clean up what the section was using.
    void TearDown() override
    {
        recorder.stop();
        section.reset();
        SettingsHomeTest::TearDown();
    }

    // Bindings set before this call are the ones the section starts with. Calling it again
    // replaces the earlier section, so pointers to the old detail or rows must not be kept.
    BindingsSection &open(std::function<QStringList()> taken = {})
    {
        section = std::make_unique<BindingsSection>(store, inUse, recorder, std::move(taken));
        section->resize(900, 640);
        section->show();
        QCoreApplication::processEvents();
        return *section;
    }

    QStringList ids() const
    {
        QStringList out;
        for (const KeyBinding &b : store.bindings())
            out << b.id;
        return out;
    }

    // The row must exist: value() gives a null pointer for an index out of range, and it is
    // dereferenced here.
    QString rowName(int i) const { return section->rows().value(i)->accessibleName(); }

    // Time stands still at 0, so these tests record key combinations, which need no time to pass,
    // rather than holds.
    input::TriggerRecorder recorder{[] { return 0; }};
    std::unique_ptr<BindingsSection> section;
};

} // namespace

TEST_F(ShortcutsTabTest, TheDefaultsListTwoLeaderRowsAndTheFirstIsSelected)
{
    open();
    ASSERT_EQ(section->rows().size(), 2);
    EXPECT_TRUE(rowName(0).contains(QStringLiteral("opens the presets")));
    // The second row's text also contains "opens the presets", so the missing OCR suffix is what
    // tells the first row apart.
    EXPECT_FALSE(rowName(0).contains(QStringLiteral("OCR")));
    EXPECT_TRUE(rowName(1).contains(QStringLiteral("opens the presets · OCR")));
    EXPECT_EQ(section->selection(), store.bindings().first().id);
    ASSERT_NE(section->detail(), nullptr);
    EXPECT_EQ(section->detail()->bindingId(), store.bindings().first().id);
    EXPECT_TRUE(section->placeholder()->isHidden());
}

TEST_F(ShortcutsTabTest, AddAppendsTheNewShortcutDefaultsAndOpensIt)
{
    open();
    section->addButton()->click();
    ASSERT_EQ(store.bindings().size(), 3);
    const KeyBinding &added = store.bindings().last();
    // The id differs from run to run, so only its shape is checked: the prefix and eight lowercase
    // hex digits.
    EXPECT_TRUE(added.id.contains(QRegularExpression(QStringLiteral("^binding-[0-9a-f]{8}$")))) << added.id.toStdString();
    EXPECT_EQ(added.trigger, Trigger::keyCombo(kSpace, {ModifierKind::control, ModifierKind::option, ModifierKind::shift}));
    EXPECT_EQ(added.action, TriggerAction::openPalette());
    EXPECT_TRUE(added.enabled);
    EXPECT_EQ(added.appScope, AppScope::all());
    EXPECT_EQ(added.tuning, (TriggerTuning{300, 350, 3000, 400, true}));
    EXPECT_FALSE(added.source.has_value());
    EXPECT_EQ(section->selection(), added.id);
    EXPECT_EQ(section->detail()->bindingId(), added.id);
    EXPECT_TRUE(rowName(2).contains(QStringLiteral("opens the palette")));
    EXPECT_TRUE(store.isDirty());
}

TEST_F(ShortcutsTabTest, DeleteSelectsTheNextElseThePreviousElseNothing)
{
    // All three share one trigger, so the right row can be found only by its id.
    store.setBindings({binding(QStringLiteral("A"), ctrlAltK), binding(QStringLiteral("B"), ctrlAltK),
                        binding(QStringLiteral("C"), ctrlAltK)});
    open();
    section->select(QStringLiteral("B"));
    // From A, B, C with B selected, the next one is C. Deleting C, now the last, falls back to A,
    // and deleting A leaves nothing selected.
    section->deleteButton()->click();
    EXPECT_EQ(ids(), (QStringList{"A", "C"}));
    EXPECT_EQ(section->selection(), QStringLiteral("C"));
    section->deleteButton()->click();
    EXPECT_EQ(section->selection(), QStringLiteral("A"));
    section->deleteButton()->click();
    EXPECT_TRUE(store.bindings().isEmpty());
    EXPECT_EQ(section->selection(), std::nullopt);
    EXPECT_EQ(section->detail(), nullptr);
    EXPECT_FALSE(section->placeholder()->isHidden());
    EXPECT_FALSE(section->deleteButton()->isEnabled());
    // "plus" on the empty list adds one and opens it.
    section->addButton()->click();
    EXPECT_EQ(section->selection(), store.bindings().first().id);
}

TEST_F(ShortcutsTabTest, SaveWritesBindingsJsonAndAReloadKeepsOrderAndIds)
{
    open();
    section->addButton()->click();
    // The list in a new order, as a reordered document would hold it.
    QList<KeyBinding> reordered = store.bindings();
    // Reversing puts the added shortcut first, so an order rebuilt from the defaults would not
    // match.
    std::reverse(reordered.begin(), reordered.end());
    store.setBindings(reordered);
    const QStringList order = ids();
    ASSERT_TRUE(store.save());

    // The file is parsed directly, so a save and a load that both changed the order could not hide
    // each other's error.
    const QJsonArray saved = QJsonDocument::fromJson(readFile(platform::configFile(QStringLiteral("bindings.json")))).array();
    QStringList savedIds;
    for (const QJsonValue &v : saved)
        savedIds << v.toObject().value(QStringLiteral("id")).toString();
    EXPECT_EQ(savedIds, order);

    SettingsStore again(inUse);
    again.reload();
    QStringList reloaded;
    for (const KeyBinding &b : again.bindings())
        reloaded << b.id;
    EXPECT_EQ(reloaded, order);
    // Beyond order and ids, every field that takes part in the comparison has to survive the round
    // trip.
    EXPECT_EQ(again.bindings(), store.bindings());
}

TEST_F(ShortcutsTabTest, SameTriggersAreMarkedAndOnlyTheDisabledOneKeepsTheMarkWhenOneIsOff)
{
    store.setBindings({binding(QStringLiteral("A"), ctrlAltK), binding(QStringLiteral("B"), ctrlAltK)});
    open();
    const QString mark = QStringLiteral("Same keys as another enabled shortcut");
    EXPECT_TRUE(rowName(0).contains(mark));
    EXPECT_TRUE(rowName(1).contains(mark));
    EXPECT_FALSE(section->detail()->conflictNotice()->isHidden());

    // A is the first binding, so opening the section has already selected it and this box belongs
    // to it.
    section->detail()->enabledBox()->click(); // A off
    EXPECT_FALSE(store.bindings()[0].enabled);
    // A still matches the enabled B, so it keeps the mark. B loses it because its only rival is
    // off.
    EXPECT_TRUE(rowName(0).contains(mark));
    EXPECT_TRUE(rowName(0).contains(QStringLiteral("off")));
    EXPECT_FALSE(rowName(1).contains(mark));
}

TEST_F(ShortcutsTabTest, RecordingAnotherShortcutsTriggerShowsTheConflictAtOnce)
{
    store.setBindings({binding(QStringLiteral("A"), ctrlAltK),
                        binding(QStringLiteral("B"), Trigger::modifierHold({ModifierKind::command, ModifierSide::right}))});
    open();
    section->select(QStringLiteral("B"));
    EXPECT_TRUE(section->detail()->conflictNotice()->isHidden());
    section->detail()->recorderPanel()->recordButton()->click();
    // The key goes straight to the recorder with both modifier flags set, which makes it the same
    // combination as A's.
    recorder.handleKeyDown(kK, platform::KeyCodes::controlFlag | platform::KeyCodes::optionFlag);
    EXPECT_EQ(store.bindings()[1].trigger, ctrlAltK);
    // The detail is fetched anew on each poll, since it may be absent or replaced while the
    // section refreshes.
    ASSERT_TRUE(waitFor([&] { return section->detail() && !section->detail()->conflictNotice()->isHidden(); }));
    EXPECT_TRUE(store.isDirty());
}

TEST_F(ShortcutsTabTest, AShortcutAnotherProgramHoldsReadsTaken)
{
    store.setBindings({binding(QStringLiteral("A"), ctrlAltK), binding(QStringLiteral("B"), ctrlAltK, false)});
    // Both ids are reported as taken, so the missing mark on B can come only from its being
    // disabled.
    open([] { return QStringList{QStringLiteral("A"), QStringLiteral("B")}; });
    EXPECT_TRUE(rowName(0).contains(QStringLiteral("taken")));
    EXPECT_FALSE(rowName(1).contains(QStringLiteral("taken"))) << "a disabled shortcut holds nothing";
}

TEST_F(ShortcutsTabTest, SummariesNameThePresetsInUse)
{
    // The bindings described here are never put into the store: describe() works on the value it
    // is given, and looks up preset names in inUse.
    KeyBinding run = binding(QStringLiteral("r"), ctrlAltK);
    run.action = TriggerAction::runPreset(inUse.all().first().id);
    KeyBinding missing = binding(QStringLiteral("m"), ctrlAltK);
    // No preset has this id, so the summary falls back to the id itself.
    missing.action = TriggerAction::runPreset(QStringLiteral("preset-unsaved"));
    KeyBinding palette = binding(QStringLiteral("p"), ctrlAltK);
    palette.source = TextSource::ocr;
    open();
    EXPECT_EQ(section->describe(run), QStringLiteral("runs ") + inUse.all().first().name);
    EXPECT_EQ(section->describe(missing), QStringLiteral("runs preset-unsaved"));
    EXPECT_EQ(section->describe(palette), QStringLiteral("opens the palette · OCR"));
}

TEST_F(ShortcutsTabTest, TheActionPickerReplacesTheWholeAction)
{
    open();
    BindingDetail *detail = section->detail();
    EXPECT_EQ(detail->actionPicker()->currentText(), QStringLiteral("Open the presets"));
    EXPECT_TRUE(detail->presetRow()->isHidden());
    const QString first = store.presets().first().id;
    const QString second = store.presets().value(1).id;

    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
    // emits it to stand for a click. Index 1 opens the palette and index 2 runs a preset.
    emit detail->actionPicker()->activated(2);
    EXPECT_EQ(store.bindings()[0].action, TriggerAction::runPreset(first));
    EXPECT_FALSE(detail->presetRow()->isHidden());
    EXPECT_EQ(detail->presetPicker()->currentData().toString(), first);
    emit detail->presetPicker()->activated(1);
    EXPECT_EQ(store.bindings()[0].action, TriggerAction::runPreset(second));
    emit detail->actionPicker()->activated(1);
    EXPECT_EQ(store.bindings()[0].action, TriggerAction::openPalette());
    EXPECT_TRUE(detail->presetRow()->isHidden());
    // Coming back to running a preset starts from the first one again; the earlier choice of the
    // second is not remembered.
    emit detail->actionPicker()->activated(2);
    EXPECT_EQ(store.bindings()[0].action, TriggerAction::runPreset(first));

    // With no presets to choose from, the action is still stored, with an empty id, and the picker
    // shows nothing selected.
    store.setPresets({});
    emit detail->actionPicker()->activated(2);
    EXPECT_EQ(store.bindings()[0].action, TriggerAction::runPreset(QString()));
    EXPECT_EQ(detail->presetPicker()->currentIndex(), -1);
}

TEST_F(ShortcutsTabTest, ChoosingSelectedTextStoresItExplicitly)
{
    open();
    ASSERT_FALSE(store.bindings()[0].source.has_value());
    EXPECT_EQ(section->detail()->sourcePicker()->selection().toInt(), int(TextSource::selection));
    // The picker already shows this item while the source is unset, so clicking it must store the
    // value even though the display does not change.
    section->detail()->sourcePicker()->clickItem(0);
    EXPECT_EQ(store.bindings()[0].source, TextSource::selection);
}

TEST_F(ShortcutsTabTest, AdvancedCardsEditScopeAndTiming)
{
    open();
    EXPECT_EQ(section->detail()->scopeCard(), nullptr);
    EXPECT_EQ(section->detail()->timingCard(), nullptr);

    platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    store.setBindings({binding(QStringLiteral("A"), ctrlAltK)});
    // The advanced cards are expected in a section built after the flag is set. The new section is
    // built before the old one is destroyed, so the detail is fetched only afterwards.
    section = std::make_unique<BindingsSection>(store, inUse, recorder);
    section->show();
    BindingDetail *detail = section->detail();
    ASSERT_NE(detail->scopeCard(), nullptr);
    EXPECT_TRUE(detail->timingContent()->isHidden());
    EXPECT_TRUE(detail->bundleRow()->isHidden());

    emit detail->scopePicker()->activated(1);
    EXPECT_FALSE(detail->emptyScopeNotice()->isHidden());
    EXPECT_FALSE(detail->bundleRow()->isHidden());
    // Four lines go in and two identifiers come out: the outer spaces are trimmed and the blank
    // lines dropped.
    detail->bundleEditor()->textEdit()->setPlainText(
        QStringLiteral("  org.gnome.Terminal  \n\n   \nkitty"));
    EXPECT_EQ(store.bindings()[0].appScope, AppScope::only({QStringLiteral("org.gnome.Terminal"), QStringLiteral("kitty")}));
    EXPECT_TRUE(detail->emptyScopeNotice()->isHidden());
    // Switching from "only" to "except" keeps the list, while passing through index 0 clears it,
    // so the next "only" starts empty.
    emit detail->scopePicker()->activated(2);
    EXPECT_EQ(store.bindings()[0].appScope, AppScope::except({QStringLiteral("org.gnome.Terminal"), QStringLiteral("kitty")}));
    emit detail->scopePicker()->activated(0);
    emit detail->scopePicker()->activated(1);
    EXPECT_EQ(store.bindings()[0].appScope, AppScope::only({}));

    detail->timingToggle()->click();
    EXPECT_FALSE(detail->timingContent()->isHidden());
    QLineEdit *hold = detail->holdField()->editor();
    hold->selectAll();
    // The typed 0 replaces the selected text and Return commits it. The stored value is 100, so an
    // entry that is too low is raised to the minimum.
    QTest::keyClicks(hold, QStringLiteral("0"));
    QTest::keyClick(hold, Qt::Key_Return);
    EXPECT_EQ(store.bindings()[0].tuning.tapThresholdMs, 100);
    detail->passthroughBox()->click();
    EXPECT_FALSE(store.bindings()[0].tuning.unboundKeyPassthrough);
    // Changing the other timing values leaves this one at its default.
    EXPECT_EQ(store.bindings()[0].tuning.hintDelayMs, 400);
    ASSERT_TRUE(store.save());
    const QByteArray json = readFile(platform::configFile(QStringLiteral("bindings.json")));
    EXPECT_TRUE(json.contains("100")) << json.constData();
}

TEST(BindingDetailBundles, KeepIdentifiersOnlyTrimmedOfSpaces)
{
    // Lines are split at \n alone and a carriage return is not trimmed, so "com.b\r" keeps it. The
    // line holding only spaces and a tab disappears.
    EXPECT_EQ(BindingDetail::bundleList(QStringLiteral("  com.a  \n\n \t \ncom.b\r\n")),
              (QStringList{QStringLiteral("com.a"), QStringLiteral("com.b\r")}));
    // Trimming also covers Unicode spaces, here a no-break space and an em space.
    EXPECT_EQ(BindingDetail::bundleList(QStringLiteral("\u00a0x\u2003")), QStringList{QStringLiteral("x")});
}
