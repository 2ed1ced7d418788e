/*
 * Drives the whole presets tab through its widgets and checks the result in the settings store.
 * The fixture's open() fills the store and builds a section on it; tests then click, type or drag,
 * and read the outcome through ids() and edited(). Selection decides which preset the detail pane
 * shows, and some editor state, such as an open group or a set-aside script, passes from one
 * preset to the next. The language and the user defaults are shared outside the section, so they
 * are set before it is built.
 */
#include "design/buttons.h"
#include "design/codeeditor.h"
#include "design/containers.h"
#include "design/controls.h"
#include "design/keycap.h"
#include "model/chordcases.h"
#include "model/config.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "platform/userdefaults.h"
#include "settings/modelfield.h"
#include "settings/presets/layermap.h"
#include "settings/presets/outputexample.h"
#include "settings/presets/presetdetail.h"
#include "settings/presets/presetfields.h"
#include "settings/presets/presetssection.h"
#include "settings/settingsstore.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QCheckBox>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using settings::PresetDetail;
using settings::PresetsSection;
using Processing = settings::PresetFields::Processing;

// The name is the id in upper case, so a check can tell which of the two a widget shows.
Preset preset(const QString &id, const QString &chord = QString())
{
    Preset p;
    p.id = id;
    p.name = id.toUpper();
    p.chord = chord;
    p.systemPrompt = QStringLiteral("Do it.");
    return p;
}

class PresetsSectionTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        // The base class goes first here and last in TearDown, so the temporary home surrounds
        // everything the section does.
        TempHomeTest::SetUp();
        Language::setResolved(Language::english);
        store.setBindings(Config::defaults());
    }
    void TearDown() override
    {
        // The section is destroyed while the store it refers to and the temporary home still
        // exist.
        section.reset();
        Language::setResolved(Language::english);
        TempHomeTest::TearDown();
    }
    PresetsSection &open(const QList<Preset> &presets)
    {
        // The presets go in before the section is built, so it starts with them already there. A
        // further call replaces the section, after which references from the earlier one must not
        // be used.
        store.setPresets(presets);
        section = std::make_unique<PresetsSection>(store);
        section->resize(820, 640);
        section->show();
        return *section;
    }
    QStringList ids() const
    {
        QStringList ids;
        for (const Preset &p : store.presets())
            ids.append(p.id);
        return ids;
    }
    // Asks the section again at each call; a reference kept across a change of selection may
    // belong to an earlier pane.
    PresetDetail &detail() { return *section->detail(); }
    // Returns a copy of the stored preset, so it has to be called again after an edit. If the
    // selected id is not in the store, the result is a default Preset.
    Preset edited() const
    {
        for (const Preset &p : store.presets())
            if (p.id == section->selection())
                return p;
        return {};
    }

    // The order of these members matters: the store is built on inUse and the section on the
    // store, and destruction runs in reverse.
    PresetStore inUse;
    SettingsStore store{inUse};
    std::unique_ptr<PresetsSection> section;
};

TEST_F(PresetsSectionTest, AnEmptyListOffersOnlyAdd)
{
    PresetsSection &tab = open({});
    EXPECT_EQ(tab.selection(), "");
    EXPECT_TRUE(tab.placeholder()->isVisible());
    EXPECT_EQ(tab.countLabel()->text(), "0 presets");
    EXPECT_FALSE(tab.duplicateButton()->isEnabled());
    EXPECT_FALSE(tab.deleteButton()->isEnabled());
    EXPECT_EQ(tab.addButton()->accessibleName(), "Add preset");

    tab.addButton()->click();
    // ASSERT is needed because the next line indexes the first preset.
    ASSERT_EQ(store.presets().size(), 1);
    EXPECT_EQ(tab.selection(), store.presets()[0].id);
    EXPECT_TRUE(tab.detail()->isVisible());
    EXPECT_EQ(tab.countLabel()->text(), "1 preset");
    EXPECT_TRUE(tab.deleteButton()->isEnabled());
}

TEST_F(PresetsSectionTest, TheFirstPresetIsSelectedWhenShown)
{
    PresetsSection &tab = open({preset("a"), preset("b")});
    EXPECT_EQ(tab.selection(), "a");
    EXPECT_EQ(detail().presetID(), "a");
    EXPECT_EQ(detail().nameField()->text(), "A");
}

TEST_F(PresetsSectionTest, DeleteSelectsTheNeighbour)
{
    struct Case {
        const char *name;
        QStringList before;
        QString deleted;
        QString selected;
    };
    // The next row takes over, and the one before only when there is no next. Deleting b from a,
    // b, c selects c, while deleting c selects b.
    const Case cases[] = {
        {"a middle one selects the next", {"a", "b", "c"}, "b", "c"},
        {"the first selects the next", {"a", "b", "c"}, "a", "b"},
        {"the last selects the one before", {"a", "b", "c"}, "c", "b"},
        {"the only one selects nothing", {"a"}, "a", ""},
    };
    for (const Case &c : cases) {
        QList<Preset> presets;
        for (const QString &id : c.before)
            presets.append(preset(id));
        PresetsSection &tab = open(presets);
        tab.select(c.deleted);
        tab.deleteButton()->click();
        QStringList remaining = c.before;
        remaining.removeOne(c.deleted);
        EXPECT_EQ(ids(), remaining) << c.name;
        EXPECT_EQ(tab.selection(), c.selected) << c.name;
        EXPECT_EQ(tab.placeholder()->isVisible(), c.selected.isEmpty()) << c.name;
    }
}

TEST_F(PresetsSectionTest, DuplicateAppendsAnUnkeyedCopyAndSelectsIt)
{
    // The first row is selected on opening, so the button copies "a", the preset with chord A.
    // Five presets make it visible that the copy goes to the end and not next to its original.
    PresetsSection &tab = open({preset("a", "A"), preset("b", "B"), preset("c"), preset("d"), preset("e")});
    tab.duplicateButton()->click();
    ASSERT_EQ(store.presets().size(), 6);
    const Preset copy = store.presets().last();
    EXPECT_TRUE(copy.id.startsWith("a-copy-"));
    EXPECT_EQ(copy.name, "A (copy)");
    EXPECT_EQ(tab.selection(), copy.id);
    // The copy must not keep chord A, or both rows would be in conflict; a dot stands in the row
    // for no key.
    EXPECT_EQ(tab.rowKeyLabel(copy.id), "·");
    EXPECT_FALSE(tab.rowHasConflictMark(copy.id));
}

TEST_F(PresetsSectionTest, ConflictMarksAgreeWithTheSharedCases)
{
    for (const ChordCase &c : chordCases()) {
        PresetsSection &tab = open(c.list());
        // Row marks are checked before a selection is made, since they depend on the list and not
        // on the preset being edited.
        for (const Preset &p : store.presets())
            EXPECT_EQ(tab.rowHasConflictMark(p.id), c.marked.contains(p.id)) << c.name << " " << p.id.toStdString();

        tab.select(c.edited);
        settings::LayerMap &map = *detail().keyMap();
        for (const QChar letter : QStringLiteral("QWERTYUIOPASDFGHJKLZXCVBNM")) {
            const QString key(letter);
            const QString tooltip = c.taken.contains(key) ? c.taken.value(key).toUpper() : QStringLiteral("free");
            EXPECT_EQ(map.keyButton(key)->toolTip(), tooltip) << c.name << " " << key.toStdString();
        }
        // The notice in the pane and the mark in the list must agree for the edited preset.
        EXPECT_EQ(detail().conflictNotice()->isVisible(), c.marked.contains(c.edited)) << c.name;
    }
}

TEST_F(PresetsSectionTest, DraggingARowReordersOnDrop)
{
    PresetsSection &tab = open({preset("p0"), preset("p1"), preset("p2"), preset("p3"), preset("p4")});
    QWidget *row1 = tab.rowOf("p1");
    const QPoint start = row1->rect().center();
    QTest::mousePress(row1, Qt::LeftButton, {}, start);
    // Down towards row 3's lower half, in steps, as a pointer moves.
    const int distance = tab.rowOf("p3")->geometry().center().y() + 3 - row1->geometry().center().y();
    // Four equal steps carry the pointer from the middle of row 1 to 3 below the middle of row 3.
    // That passes row 3 but not row 4, hence slot 4.
    for (int step = 1; step <= 4; ++step) {
        // The move events are built by hand so that they carry the left button as held; positions
        // are relative to row 1, where the press began.
        QMouseEvent move(QEvent::MouseMove, QPointF(start.x(), start.y() + distance * step / 4),
                         row1->mapToGlobal(QPointF(start.x(), start.y() + distance * step / 4)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(row1, &move);
    }
    ASSERT_TRUE(tab.drag().isDragging());
    EXPECT_EQ(tab.drag().targetSlot(), 4);
    EXPECT_EQ(tab.selection(), "p1");
    EXPECT_EQ(ids(), QStringList({"p0", "p1", "p2", "p3", "p4"})) << "nothing moves before the drop";
    QTest::mouseRelease(row1, Qt::LeftButton, {}, QPoint(start.x(), start.y() + distance));
    EXPECT_FALSE(tab.drag().isDragging());
    // Slot 4 was counted with p1 in its old place, so after the move p1 stands at index 3, behind
    // p3.
    EXPECT_EQ(ids(), QStringList({"p0", "p2", "p3", "p1", "p4"}));
}

TEST_F(PresetsSectionTest, AShortMovementSelectsWithoutDragging)
{
    PresetsSection &tab = open({preset("a"), preset("b")});
    QWidget *row = tab.rowOf("b");
    const QPoint start = row->rect().center();
    QTest::mousePress(row, Qt::LeftButton, {}, start);
    // Two pixels are too little to start a drag, so press and release count as a plain click that
    // selects the row.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, 2)), row->mapToGlobal(QPointF(start + QPoint(0, 2))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(row, &move);
    EXPECT_FALSE(tab.drag().isDragging());
    QTest::mouseRelease(row, Qt::LeftButton, {}, start + QPoint(0, 2));
    EXPECT_EQ(tab.selection(), "b");
    EXPECT_EQ(ids(), QStringList({"a", "b"}));
}

TEST_F(PresetsSectionTest, KeyNoticesFollowTheLeaderAndTheChord)
{
    // Preset "a" starts without a key and "b" holds a lower-case k, which sets up both the
    // missing-key notice and a later conflict.
    open({preset("a"), preset("b", "k")});
    EXPECT_TRUE(detail().noKeyNotice()->isVisible());
    EXPECT_FALSE(detail().noLeaderNotice()->isVisible());
    EXPECT_FALSE(detail().routeLine()->isVisible());

    detail().keyMap()->keyButton("J")->click();
    EXPECT_EQ(edited().chord, "J");
    EXPECT_FALSE(detail().noKeyNotice()->isVisible());
    EXPECT_TRUE(detail().routeLine()->isVisible());
    EXPECT_EQ(detail().routeKey()->label(), "J");

    detail().keyMap()->keyButton("K")->click();
    EXPECT_EQ(edited().chord, "J") << "another preset's key is not taken from the map";

    // The map refuses a key held by another preset, so the conflict is written straight into the
    // store. This also shows that the open pane follows a change made from outside.
    QList<Preset> presets = store.presets();
    presets[0].chord = "K";
    store.setPresets(presets);
    ASSERT_TRUE(detail().conflictNotice()->isVisible());
    EXPECT_TRUE(detail().conflictNotice()->findChild<QLabel *>()->text().startsWith("Key K is already taken"));
    section->select("b");
    EXPECT_TRUE(detail().conflictNotice()->findChild<QLabel *>()->text().startsWith("Key k is already taken"))
        << "the warning quotes the chord as stored";
    // The warning quotes the stored "k", whereas the keycap in the route line shows it in upper
    // case.
    EXPECT_EQ(detail().routeKey()->label(), "K");

    // Without bindings there is no leader key, so a chord cannot be reached: the route line gives
    // way to the missing-leader notice, although "b" has a key.
    store.setBindings({});
    EXPECT_TRUE(detail().noLeaderNotice()->isVisible());
    EXPECT_FALSE(detail().routeLine()->isVisible());
    EXPECT_FALSE(detail().noKeyNotice()->isVisible());
}

TEST_F(PresetsSectionTest, TheClipboardSwitchShowsWhileAdvancedOrOn)
{
    Preset forced = preset("forced");
    forced.forceClipboard = true;
    open({preset("plain"), forced});
    EXPECT_FALSE(detail().clipboardField()->isVisible());
    // With advanced settings off the group is not built at all, so callers get a null pointer and
    // not a hidden widget.
    EXPECT_EQ(detail().processing()->advancedGroup(), nullptr);
    section->select("forced");
    ASSERT_TRUE(detail().clipboardField()->isVisible());
    // Switching the option off removes the one reason the field was shown, so it disappears along
    // with the click.
    detail().clipboardBox()->click();
    EXPECT_FALSE(edited().forceClipboard);
    EXPECT_FALSE(detail().clipboardField()->isVisible());
}

TEST_F(PresetsSectionTest, ResultModeShowsItsHintAndPicture)
{
    open({preset("a")});
    for (OutputMode::Value mode : {OutputMode::window, OutputMode::preview, OutputMode::clipboard, OutputMode::replace}) {
        // The switch is addressed by the enum's integer value, so the order of its items must
        // match the order of the modes.
        detail().outputSwitch()->clickItem(int(mode));
        EXPECT_EQ(edited().output, mode);
        EXPECT_EQ(detail().outputField()->hint(), OutputMode::hint(mode));
        EXPECT_EQ(detail().outputExample()->mode(), mode);
    }
}

TEST_F(PresetsSectionTest, TheInstructionCounterCountsWhatTheUserSees)
{
    open({preset("a")});
    design::CodeEditor &instruction = *detail().processing()->instructionEditor();
    // The flag and the thumb with a skin tone are two code points and four UTF-16 units each, yet
    // count as one character; a count by size() would give far more than 3.
    instruction.textEdit()->setPlainText(QStringLiteral("🇻🇳👍🏽é"));
    EXPECT_EQ(edited().systemPrompt, QStringLiteral("🇻🇳👍🏽é"));
    EXPECT_EQ(detail().processing()->counter()->text(), "3 characters");
    instruction.textEdit()->setPlainText(QStringLiteral("x"));
    EXPECT_EQ(detail().processing()->counter()->text(), "1 character");
    instruction.textEdit()->setPlainText(QString());
    EXPECT_EQ(detail().processing()->counter()->text(), "0 characters");
}

TEST_F(PresetsSectionTest, TheEditorStateCarriesOverToTheNextPreset)
{
    platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    Preset scripted = preset("s");
    scripted.script = QStringLiteral("return input;");
    open({scripted, preset("a")});
    settings::ProcessingStage *stage = detail().processing();
    EXPECT_TRUE(stage->scriptBlock()->isVisible());
    // Going to reasoning clears the script of "s" and sets its text aside, ready for the switch to
    // custom further down.
    stage->modeSwitch()->clickItem(int(Processing::reasoning));
    EXPECT_EQ(edited().script, std::nullopt);
    EXPECT_TRUE(stage->instructionBlock()->isVisible());
    stage->advancedGroup()->header()->click();
    ASSERT_TRUE(stage->advancedGroup()->isExpanded());

    section->select("a");
    // The stage is fetched again after the selection changes, since the old pointer may belong to
    // the pane of "s".
    stage = detail().processing();
    EXPECT_TRUE(stage->advancedGroup()->isExpanded()) << "the open group carries over";
    // Preset "a" never had a script, so without the carried-over text this switch would bring the
    // template.
    stage->modeSwitch()->clickItem(int(Processing::custom));
    EXPECT_EQ(edited().script, "return input;") << "the set-aside script carries over";
}

TEST_F(PresetsSectionTest, EditingEveryStageRoundTripsThroughPresetsJson)
{
    platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    PresetsSection &tab = open({preset("first", "f")});
    // The new preset becomes the selected one, so the edits below go to it and "first" keeps its
    // key f.
    tab.addButton()->click();
    PresetDetail &editor = detail();

    editor.nameField()->setFocus();
    // The cursor goes to the end without selecting, so the typed text is appended to the default
    // name and does not replace it.
    editor.nameField()->end(false);
    // The event carries text but no key code, so the field has to take the text itself.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral(" — sửa"));   // as an input method commits
    QApplication::sendEvent(editor.nameField(), &typed);
    editor.keyMap()->keyButton("Q")->click();
    editor.clipboardBox()->click();
    settings::ProcessingStage &stage = *editor.processing();
    stage.modeSwitch()->clickItem(int(Processing::custom));
    stage.scriptEditor()->textEdit()->setPlainText(QStringLiteral("function process(input) { return input; }"));
    // The script typed above is set aside by this switch, which is why the saved preset is
    // expected to have none.
    stage.modeSwitch()->clickItem(int(Processing::reasoning));
    stage.instructionEditor()->textEdit()->setPlainText(QStringLiteral("Trả lời ngắn gọn.\nOnly the text."));
    stage.advancedGroup()->header()->click();
    QTest::keyClicks(stage.modelField()->textField(), QStringLiteral("gpt-test"));
    // Item 3 of the switch is the one stored as "xhigh", as checked below.
    stage.effortSwitch()->clickItem(3);
    stage.tokenField()->setFocus();
    stage.tokenField()->selectAll();
    QTest::keyClicks(stage.tokenField(), QStringLiteral("12000"));
    // Return commits the number; typing alone is not relied on here.
    QTest::keyClick(stage.tokenField(), Qt::Key_Return);
    QTest::keyClicks(stage.chainField(), QStringLiteral(" local ,, backup ,"));
    editor.outputSwitch()->clickItem(int(OutputMode::window));

    const Preset made = edited();
    EXPECT_EQ(made.name, QStringLiteral("New preset — sửa"));
    EXPECT_EQ(made.chord, "Q");
    EXPECT_TRUE(made.forceClipboard);
    EXPECT_EQ(made.script, std::nullopt);
    EXPECT_EQ(made.systemPrompt, QStringLiteral("Trả lời ngắn gọn.\nOnly the text."));
    EXPECT_EQ(made.model, "gpt-test");
    EXPECT_EQ(made.effort, "xhigh");
    EXPECT_EQ(made.maxTokens, 12000);
    EXPECT_EQ(made.providerChain, QStringList({"local", "backup"}));
    EXPECT_EQ(made.output, OutputMode::window);

    ASSERT_TRUE(store.save());
    QFile file(PresetStore::url());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // A second store reads the file afresh, so the comparison covers what was written and not what
    // is still in memory.
    PresetStore reread;
    reread.load();
    EXPECT_EQ(reread.all(), store.presets());
    // Saving the reread list must give the same bytes, which would catch a field that is lost,
    // reordered or formatted differently on its way through the file.
    ASSERT_TRUE(PresetStore::save(reread.all()));
    QFile again(PresetStore::url());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), written) << "the file round-trips byte for byte";
}

TEST_F(PresetsSectionTest, TokenTextThatIsNotANumberKeepsTheLimit)
{
    platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    open({preset("a")});
    settings::ProcessingStage &stage = *detail().processing();
    stage.advancedGroup()->header()->click();
    stage.tokenField()->setFocus();
    stage.tokenField()->selectAll();
    // "lots" cannot be parsed as a number, so Return must leave the stored 4096 alone and put it
    // back into the field, grouped as the default locale does.
    QTest::keyClicks(stage.tokenField(), QStringLiteral("lots"));
    QTest::keyClick(stage.tokenField(), Qt::Key_Return);
    EXPECT_EQ(edited().maxTokens, 4096);
    EXPECT_EQ(stage.tokenField()->text(), QLocale().toString(4096));
}

TEST_F(PresetsSectionTest, VietnameseTexts)
{
    // Set before open(), so the section is built with Vietnamese already chosen.
    Language::setResolved(Language::vietnamese);
    PresetsSection &tab = open({preset("a"), preset("b")});
    EXPECT_EQ(tab.countLabel()->text(), "2 lệnh");
    EXPECT_EQ(tab.addButton()->toolTip(), "Thêm lệnh");
    EXPECT_EQ(tab.deleteButton()->toolTip(), "Xoá");
}

} // namespace

namespace {

TEST_F(PresetsSectionTest, DeletingAPresetLeavesTheShortcutsThatRanItPointingAtIt)
{
    const auto runs = [](const QString &id, const QString &preset) {
        // The key code is the length of the id, so "x" gets 1 and "yy" gets 2 and the two
        // shortcuts do not share a combination.
        return KeyBinding{id, Trigger::keyCombo(quint16(id.size()), {ModifierKind::control}), TriggerAction::runPreset(preset),
                          true, AppScope::all(), TriggerTuning{}, std::nullopt};
    };
    PresetsSection &tab = open({preset("a"), preset("b"), preset("c")});
    const QList<KeyBinding> bindings{runs("x", "b"), runs("yy", "c"), Config::defaults().first()};
    store.setBindings(bindings);
    // The counter is connected after the presets and bindings are in place, so it starts from zero
    // at the first deletion.
    int changes = 0;
    QObject::connect(&store, &SettingsStore::changed, [&] { ++changes; });

    tab.select("b");
    tab.deleteButton()->click();
    EXPECT_EQ(changes, 1) << "one change of the store";
    tab.select("a");
    tab.deleteButton()->click();
    // Deleting the last preset leaves nothing that a shortcut could be moved to, so the check of
    // the bindings covers that end as well.
    tab.select("c");
    tab.deleteButton()->click();
    EXPECT_TRUE(store.presets().isEmpty());
    EXPECT_EQ(store.bindings(), bindings) << "never re-pointed to another preset";
}

} // namespace

namespace {

TEST_F(PresetsSectionTest, AReloadThatDropsTheSelectedPresetShowsThePlaceholder)
{
    PresetsSection &tab = open({preset("a")});
    tab.addButton()->click();
    const QString added = tab.selection();
    store.reload();   // Discard: the unsaved preset is gone
    // A selection that is not empty does not prove that a preset is shown: the id must also be
    // found in the store, and the placeholder and the buttons go by that.
    EXPECT_EQ(tab.selection(), added) << "the stale id stays";
    EXPECT_TRUE(tab.placeholder()->isVisible());
    EXPECT_FALSE(tab.duplicateButton()->isEnabled());
    EXPECT_FALSE(tab.deleteButton()->isEnabled());
}

TEST_F(PresetsSectionTest, EveryControlHasAnAccessibleName)
{
    platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    // The two presets differ so that both editors come up: "s" has a script, while "a" shows the
    // instruction and the clipboard switch.
    Preset scripted = preset("s", "s");
    scripted.script = QStringLiteral("return input;");
    Preset forced = preset("a", "a");
    forced.forceClipboard = true;
    PresetsSection &tab = open({forced, scripted});
    // Opened once, the group stays open for the next selection, so its fields are visited for both
    // presets.
    tab.detail()->processing()->advancedGroup()->header()->click();
    for (const QString &id : {QStringLiteral("a"), QStringLiteral("s")}) {
        tab.select(id);
        for (QWidget *widget : tab.findChildren<QWidget *>()) {
            const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<design::TrackControl *>(widget)
                                 || qobject_cast<QLineEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget);
            // Visibility is judged relative to the tab, so controls in the hidden editor are
            // skipped and get their turn with the other preset.
            if (!control || !widget->isVisibleTo(&tab))
                continue;
            const auto *button = qobject_cast<QAbstractButton *>(widget);
            // A button may rely on its own text for a name, but text fields and track controls
            // have to set one explicitly.
            const QString name = widget->accessibleName().isEmpty() && button ? button->text() : widget->accessibleName();
            EXPECT_FALSE(name.isEmpty()) << id.toStdString() << ": " << widget->metaObject()->className();
        }
    }
}

} // namespace

namespace {

TEST_F(PresetsSectionTest, TheChainFieldKeepsWhatIsTypedUntilLeft)
{
    platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    open({preset("a")});
    settings::ProcessingStage &stage = *detail().processing();
    stage.advancedGroup()->header()->click();
    QLineEdit &chain = *stage.chainField();
    chain.setFocus();
    // The preset is updated while typing, but the field is not rewritten from it; otherwise the
    // comma after "one" would vanish before "two" could be typed.
    QTest::keyClicks(&chain, QStringLiteral("one, two ,"));
    EXPECT_EQ(chain.text(), QStringLiteral("one, two ,")) << "typing a separator is not undone";
    EXPECT_EQ(edited().providerChain, QStringList({"one", "two"}));
    QTest::keyClick(&chain, Qt::Key_Return);
    EXPECT_EQ(chain.text(), QStringLiteral("one, two")) << "read back joined with \", \"";
    // Select all and delete leaves an empty field, which must store no chain at all and not an
    // empty list.
    QTest::keyClick(&chain, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&chain, Qt::Key_Delete);
    EXPECT_EQ(edited().providerChain, std::nullopt);
}

} // namespace
