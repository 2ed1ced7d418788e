/*
 * Drives the settings window through its real widgets and checks what the user would see, what the
 * store holds and what reaches the disk. The fixture owns the window object; tests edit through
 * its store or by typing, answer the question box, then often read the files back with a fresh
 * store. The top-level widget exists only between a show and a close, while the store lives as
 * long as the window object. Language, motion, appearance and user defaults outlast a window, so
 * the fixture puts them back after a test. Closing asks without blocking the test, but quitting
 * blocks until it is answered, so quit answers are queued beforehand.
 */
#include "design/appearancecontroller.h"
#include "design/containers.h"
#include "design/controls.h"
#include "design/motion.h"
#include "design/palette.h"
#include "model/config.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "platform/configfolder.h"
#include "platform/fake/fakedesktopappearance.h"
#include "platform/fake/fakemachinecrypto.h"
#include "platform/userdefaults.h"
#include "providers/secrets.h"
#include "settings/listpieces.h"
#include "settings/presets/presetssection.h"
#include "settings/presets/processingstage.h"
#include "settings/providers/providerdetail.h"
#include "settings/settingsview.h"
#include "settings/settingswindow.h"
#include "settings/shortcuts/bindingdetail.h"
#include "settings/shortcuts/timingfield.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

using settings::SettingsNav;
using settings::SettingsWindow;

namespace {

class SettingsWindowTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        // The base set-up runs before anything loads from disk. The window comes last because it
        // takes m_inUse and m_appearance, and its texts are built in the language set here.
        TempHomeTest::SetUp();
        Language::setResolved(Language::english);
        // With motion reduced, checks on opacity, expansion or footer texts need not sit through
        // animations. The switch is global, so TearDown turns it off again.
        design::Motion::setReduceMotion(true);
        m_inUse.load();
        m_window = std::make_unique<SettingsWindow>(m_inUse, m_appearance);
        m_window->nav().secrets = &m_secrets;
    }
    void TearDown() override
    {
        // The window goes first, while the objects it was given are still alive and before the
        // appearance and language change under it. The rest resets state that would leak into the
        // next test.
        m_window.reset();
        platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, false);
        m_appearance.apply(Appearance::light);
        Language::setResolved(Language::english);
        design::Motion::setReduceMotion(false);
        TempHomeTest::TearDown();
    }

    // The reference belongs to the current m_window, so it must not be kept across a reset or a
    // replacement of that object.
    SettingsStore &store() { return m_window->store(); }
    // Null before the first show and again after a close, so a test must show the window before
    // using helpers that go through it.
    QWidget *window() { return m_window->window(); }

    /// The save or discard question now showing on the window.
    QMessageBox *question()
    {
        // Polls, because the box may appear only after some events have run. Hidden boxes are
        // passed over, since an answered one can still be a child of the window. Returns null when
        // the wait runs out, so callers check the result or hand it to click(), which does.
        QMessageBox *box = nullptr;
        waitFor([&] {
            for (QMessageBox *candidate : window()->findChildren<QMessageBox *>())
                if (candidate->isVisible())
                    box = candidate;
            return box != nullptr;
        });
        return box;
    }

    // Finds the button by its exact text, so the title must be in the language now in force. It is
    // static so that timer callbacks can use it without the fixture. A failed assertion here
    // leaves only this helper; the calling test runs on.
    static void click(QMessageBox *box, const QString &title)
    {
        ASSERT_NE(box, nullptr) << "no question shows";
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == title) {
                // Returns straight after the click, as the click may close the box whose buttons
                // are being walked.
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << title.toStdString();
    }

    /// The visible text labels of the window.
    QStringList visibleTexts()
    {
        QStringList texts;
        // isVisibleTo() asks whether the label would show if the window did, so labels on hidden
        // tabs are left out even when the window itself is not on screen.
        for (const QLabel *label : window()->findChildren<QLabel *>())
            if (label->isVisibleTo(window()))
                texts.append(label->text());
        return texts;
    }

    // Gives the first match on the exact text, or null when no such button would show. Callers
    // that use the result directly rely on the window being shown in English.
    QAbstractButton *button(const QString &title)
    {
        for (QAbstractButton *b : window()->findChildren<QAbstractButton *>())
            if (b->text() == title && b->isVisibleTo(window()))
                return b;
        return nullptr;
    }

    /// The three documents as they are on disk.
    static QByteArray files()
    {
        // Joined into one value, so a single comparison before and after a step reveals a change
        // in any of the documents.
        return readFile(PresetStore::url()) + readFile(Config::bindingsURL()) + readFile(ProvidersConfig::url());
    }

    /// The Shortcuts tab's hold-threshold field (100–1500 ms), its card opened.
    QLineEdit *holdField()
    {
        // Null when the detail or its timing toggle is absent. The toggle is clicked only while
        // the content is hidden, because a click on an open card would close it; repeated calls
        // therefore leave the card open.
        auto *detail = window()->findChild<settings::BindingDetail *>();
        if (!detail || !detail->timingToggle())
            return nullptr;
        if (detail->timingContent()->isHidden())
            detail->timingToggle()->click();
        return detail->holdField()->editor();
    }

    /// Shows the window at `tab`, with the keyboard.
    void showActive(int tab)
    {
        // Keyboard focus needs an active window, so tests that type wait for activation first. If
        // it fails, only this helper returns early.
        m_window->show(tab);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    }

    /// An unsaved edit away from every field the tests type into: the last preset's name.
    void editElsewhere()
    {
        // Works on a copy and hands it back through updatePreset(), which is what makes the store
        // dirty. There must be at least one preset, since last() needs a non-empty list.
        Preset last = store().presets().last();
        last.name += QStringLiteral(" edited");
        store().updatePreset(last);
    }

    // Declaration order matters: m_appearance takes m_desktop and m_secrets takes m_crypto.
    // Members die in reverse order, so m_window, declared last, goes before everything it uses.
    platform::FakeDesktopAppearance m_desktop;
    design::AppearanceController m_appearance{m_desktop};
    platform::FakeMachineCrypto m_crypto;
    Secrets m_secrets{m_crypto};
    PresetStore m_inUse;
    std::unique_ptr<SettingsWindow> m_window;
};

TEST(NeighbourTest, PicksTheNextElseThePreviousItem)
{
    struct Case {
        QStringList removed;
        QStringList all;
        std::optional<QString> expected;
    };
    // The next item is sought after the last removed one: taking a and c out of a, b, c, d gives
    // d, not b. With nothing after it, the choice falls before the first removed one: taking b and
    // d gives a, not c. An unknown item, or a list that ends up empty, gives no neighbour.
    const Case cases[] = {
        {{"b"}, {"a", "b", "c"}, "c"},          {{"c"}, {"a", "b", "c"}, "b"},
        {{"a"}, {"a"}, std::nullopt},           {{"x"}, {"a", "b"}, std::nullopt},
        {{"a", "c"}, {"a", "b", "c", "d"}, "d"}, {{"b", "d"}, {"a", "b", "c", "d"}, "a"},
        {{"a", "b"}, {"a", "b"}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(settings::neighbour(c.removed, c.all), c.expected) << c.removed.join(',').toStdString();
}

TEST_F(SettingsWindowTest, OpensAtTheChosenTabAndKeepsItsWindow)
{
    // The navigation state exists before any widget does, so the section can be read while
    // window() is still null.
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(m_window->nav().section(), SettingsNav::presets);
    m_window->show();
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_GE(window()->width(), 920);
    // Qt replaces [*] with the modified mark when it draws the title, but windowTitle() returns
    // the raw text, so the placeholder is part of the expected string.
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("Tavrenix — Settings[*]"));
    auto *presets = window()->findChild<settings::PresetsSection *>();
    ASSERT_NE(presets, nullptr);
    EXPECT_TRUE(presets->isVisible());

    // A second show with another tab must move the existing widget to that tab rather than build a
    // new one, hence the pointer comparison.
    QWidget *const first = window();
    m_window->show(SettingsNav::plan);
    EXPECT_EQ(window(), first);
    EXPECT_EQ(m_window->nav().section(), SettingsNav::plan);
    EXPECT_TRUE(visibleTexts().contains(QStringLiteral("Plan")));
    auto *switcher = window()->findChild<design::SectionSwitcher *>();
    ASSERT_NE(switcher, nullptr);
    // Switcher positions and SettingsNav values must stay in the same order, as the test uses one
    // as the other here and in the click below.
    EXPECT_EQ(switcher->selectedIndex(), SettingsNav::plan);

    switcher->clickItem(SettingsNav::general);
    EXPECT_EQ(m_window->nav().section(), SettingsNav::general);
}

TEST_F(SettingsWindowTest, AClosedWindowGivesItsMemoryBackAndReopensOnItsTab)
{
    // With no unsaved edits both routes must close without a question, so one body serves them
    // both.
    const std::pair<const char *, std::function<void()>> closes[] = {
        {"title bar", [&] { window()->close(); }},
        {"Close button", [&] { m_window->requestClose(); }},
    };
    for (const auto &[label, close] : closes) {
        SCOPED_TRACE(label);
        m_window->show(SettingsNav::plan);
        // The guarded pointer turns null when the widget is really destroyed. window() is null
        // right after the close, but the deletion itself may need the event loop, so it is waited
        // for.
        const QPointer<QWidget> shown = window();
        close();
        EXPECT_EQ(window(), nullptr);
        EXPECT_TRUE(waitFor([&] { return shown.isNull(); }));

        // No tab is passed, so finding Plan selected shows that the section outlived the destroyed
        // widget.
        m_window->show();
        ASSERT_NE(window(), nullptr);
        auto *switcher = window()->findChild<design::SectionSwitcher *>();
        ASSERT_NE(switcher, nullptr);
        EXPECT_EQ(switcher->selectedIndex(), SettingsNav::plan);
        EXPECT_TRUE(visibleTexts().contains(QStringLiteral("Plan")));
        // Leaves no window behind, so the next route starts from a fresh one.
        window()->close();
    }
}

TEST_F(SettingsWindowTest, ShowReloadsAStoreWithoutEditsAndKeepsOneWithEdits)
{
    m_window->show();
    // Stands for a change made to the file outside the window: the defaults less their last
    // binding. The store has no edits, so the next show must pick it up.
    QList<KeyBinding> byHand = Config::defaults();
    byHand.removeLast();
    ASSERT_TRUE(Config::save(byHand));
    m_window->show();
    EXPECT_EQ(store().bindings(), byHand);

    // Now the store is dirty and the file changes again underneath it. Reloading at this point
    // would lose the added binding, so show must leave the store alone.
    store().addBinding();
    const QList<KeyBinding> edited = store().bindings();
    ASSERT_TRUE(Config::save(Config::defaults()));
    m_window->show();
    EXPECT_EQ(store().bindings(), edited);
}

TEST_F(SettingsWindowTest, EditedMarkAndFooterFollowUnsavedEdits)
{
    m_window->show();
    EXPECT_FALSE(window()->isWindowModified());
    EXPECT_FALSE(button(QStringLiteral("Save"))->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("Discard changes"))->isEnabled());
    EXPECT_FALSE(visibleTexts().contains(QStringLiteral("Unsaved")));

    // This is a copy; nothing in the store changes until updatePreset() receives it. The old name
    // is kept so that the edit can be undone by value.
    Preset first = store().presets().first();
    const QString name = first.name;
    first.name = QStringLiteral("Edited");
    store().updatePreset(first);
    EXPECT_TRUE(window()->isWindowModified());
    EXPECT_TRUE(button(QStringLiteral("Save"))->isEnabled());
    // The title mark and the buttons are checked at once, but the footer text is waited for, as it
    // may change a little later.
    EXPECT_TRUE(waitFor([&] { return visibleTexts().contains(QStringLiteral("Unsaved")); }));

    // Dirtiness follows from comparing values, not from a flag set by the first edit, so restoring
    // the old name makes the store clean again.
    first.name = name;
    store().updatePreset(first);
    EXPECT_FALSE(window()->isWindowModified()) << "typing the old value back is no edit";

    first.name = QStringLiteral("Edited");
    store().updatePreset(first);
    button(QStringLiteral("Save"))->click();
    EXPECT_FALSE(store().isDirty());
    EXPECT_FALSE(window()->isWindowModified());
    EXPECT_TRUE(waitFor([&] { return visibleTexts().contains(QStringLiteral("Saved")); }));
    // A separate store that loads from disk proves the name was written, not merely kept in
    // memory.
    PresetStore onDisk;
    onDisk.load();
    EXPECT_EQ(onDisk.all().first().name, QStringLiteral("Edited"));
}

TEST_F(SettingsWindowTest, FailedSaveKeepsTheEditsUnsaved)
{
    m_window->show();
    // A folder takes the place of the providers file, so writing a file at that path cannot
    // succeed. The provider added next gives Save a change to that document.
    ASSERT_TRUE(QFile::remove(ProvidersConfig::url()));
    ASSERT_TRUE(QDir().mkpath(ProvidersConfig::url()));
    store().addProvider(ProviderTemplate::openAI);
    button(QStringLiteral("Save"))->click();
    EXPECT_TRUE(store().isDirty());
    EXPECT_TRUE(window()->isWindowModified());
    EXPECT_FALSE(visibleTexts().contains(QStringLiteral("Saved")));

    // The close question's Save fails the same way: the window stays with its edits.
    window()->close();
    click(question(), QStringLiteral("Save"));
    EXPECT_TRUE(window()->isVisible());
    EXPECT_TRUE(store().isDirty());
}

TEST_F(SettingsWindowTest, DiscardChangesAsksFirst)
{
    m_window->show();
    store().addPreset();
    // The click returns while the question is still open, which lets the test look at the box and
    // answer it afterwards.
    button(QStringLiteral("Discard changes"))->click();
    QMessageBox *box = question();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Throw away all unsaved changes?"));
    click(box, QStringLiteral("Cancel"));
    EXPECT_TRUE(store().isDirty());

    button(QStringLiteral("Discard changes"))->click();
    click(question(), QStringLiteral("Discard changes"));
    EXPECT_FALSE(store().isDirty());
    // m_inUse was loaded in SetUp and nothing has been saved since, so it still holds the state a
    // discard must return to.
    EXPECT_EQ(store().presets(), m_inUse.all());
}

TEST_F(SettingsWindowTest, ClosingWithUnsavedEditsAsksSaveDontSaveOrCancel)
{
    m_window->show();
    // The baseline for both later checks: discarding must return to it, and saving must add
    // exactly one preset to it.
    const QList<Preset> saved = store().presets();

    // Cancel: the window and the edits stay.
    const Preset added = store().addPreset();
    window()->close();
    QMessageBox *box = question();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Save changes before closing?"));
    click(box, QStringLiteral("Cancel"));
    EXPECT_TRUE(window()->isVisible());
    EXPECT_TRUE(store().isDirty());

    // Don't save: the window hides, the edits go, the files stay.
    window()->close();
    click(question(), QStringLiteral("Don't save"));
    EXPECT_TRUE(waitFor([&] { return !window(); }));
    // The store can still be read with the widget gone, because it belongs to the SettingsWindow
    // object.
    EXPECT_FALSE(store().isDirty());
    EXPECT_EQ(store().presets(), saved);

    // Save, from the Close button: written, then hidden.
    m_window->show();
    store().addPreset();
    m_window->requestClose();
    click(question(), QStringLiteral("Save"));
    EXPECT_TRUE(waitFor([&] { return !window(); }));
    EXPECT_FALSE(store().isDirty());
    PresetStore onDisk;
    onDisk.load();
    // Only the second added preset may be on disk. The size rules out both being written, and the
    // differing id rules out the discarded one coming back.
    EXPECT_EQ(onDisk.all().size(), saved.size() + 1);
    EXPECT_NE(onDisk.all().last().id, added.id);
}

TEST_F(SettingsWindowTest, QuitAsksWithUnsavedEditsAndCancelStopsIt)
{
    EXPECT_TRUE(m_window->shouldQuit()) << "nothing to lose";
    m_window->show();
    // Hiding the widget directly is not a close: no question is asked and window() stays valid.
    // The quit below must bring it forward again.
    m_window->window()->hide();
    store().addPreset();

    // shouldQuit() returns only once the question is answered, so the answer is queued first. The
    // timer fires inside the box's own event loop, waits until the box is the active modal widget
    // and then clicks. Call this before shouldQuit(); the other way round the test would hang.
    const auto answerWith = [](const QString &title) {
        QTimer::singleShot(0, [title] {
            waitFor([] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr; });
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            click(box, title);
        });
    };
    answerWith(QStringLiteral("Cancel"));
    EXPECT_FALSE(m_window->shouldQuit());
    EXPECT_TRUE(window()->isVisible()) << "the window came forward with its edits";
    EXPECT_TRUE(store().isDirty());

    answerWith(QStringLiteral("Save"));
    EXPECT_TRUE(m_window->shouldQuit());
    EXPECT_FALSE(store().isDirty());

    // Saving left the store clean, so a new edit is needed before the third answer can be asked
    // for.
    store().addPreset();
    answerWith(QStringLiteral("Don't save"));
    EXPECT_TRUE(m_window->shouldQuit());
}

TEST_F(SettingsWindowTest, ReturnInASingleLineFieldActsOnThatFieldAndOnlyElsewhereSaves)
{
    // Set before the window is first shown, so its tabs are built with the advanced settings on.
    platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    ProviderConfig row;
    row.id = QStringLiteral("a");
    row.baseURL = QStringLiteral("http://127.0.0.1:1/v1");
    row.model = QStringLiteral("m");
    row.keychainAccount = QStringLiteral("a");
    ASSERT_TRUE(ProvidersConfig::save(ProvidersConfig{{row}}));

    struct Case {
        const char *field;
        int tab;
        std::function<QLineEdit *()> find;
        QString typed;
        /// What Return in the field did.
        std::function<void()> expect;
    };
    // The finders run inside the loop, after the tab is shown, because no widget exists yet when
    // this table is built. The timing case also checks clamping: 50 lies under the minimum of 100,
    // so both the store and the field end at 100.
    const Case cases[] = {
        {"new key", SettingsNav::provider,
         [&] {
             auto *detail = window()->findChild<settings::ProviderDetail *>();
             return detail ? detail->keyField() : nullptr;
         },
         QStringLiteral("sk-typed"), [&] { EXPECT_EQ(m_secrets.key(QStringLiteral("a")), QStringLiteral("sk-typed")); }},
        {"timing below its range", SettingsNav::shortcuts, [&] { return holdField(); }, QStringLiteral("50"),
         [&] {
             EXPECT_EQ(store().bindings().first().tuning.tapThresholdMs, 100);
             EXPECT_EQ(holdField()->text(), QStringLiteral("100"));
         }},
        {"max tokens", SettingsNav::presets,
         [&]() -> QLineEdit * {
             auto *stage = window()->findChild<settings::ProcessingStage *>();
             if (!stage)
                 return nullptr;
             stage->advancedGroup()->setExpanded(true);
             return stage->tokenField();
         },
         QStringLiteral("2048"), [&] { EXPECT_EQ(store().presets().first().maxTokens, 2048); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        showActive(c.tab);
        // Makes the store dirty before Return is pressed. If the key also reached the window's
        // Save, that edit would be written, which both the dirty check and the file comparison
        // would catch.
        editElsewhere();
        const QByteArray before = files();
        QLineEdit *field = c.find();
        ASSERT_NE(field, nullptr);
        field->setFocus();
        // With the old text selected, the typed text replaces it instead of being added to it.
        field->selectAll();
        QTest::keyClicks(field, c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        c.expect();
        EXPECT_TRUE(store().isDirty()) << "Return in a field is not the window's Save";
        EXPECT_EQ(files(), before);
        // Drops the edits of this case so that the next one starts from the saved state.
        store().reload();
    }

    // With no field focused, Return is the window's Save.
    editElsewhere();
    window()->setFocus();
    QTest::keyClick(window(), Qt::Key_Return);
    EXPECT_FALSE(store().isDirty());
    PresetStore onDisk;
    onDisk.load();
    EXPECT_EQ(onDisk.all(), store().presets());
}

TEST_F(SettingsWindowTest, AValueTypedButNotCommittedIsCommittedBeforeTheQuestion)
{
    platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    // Leaves a value in the editor without committing it. The last assertion holds that typing
    // alone does not touch the store, so a question on close can only come from a commit made by
    // the close itself.
    const auto typeHold = [&](const QString &text) {
        showActive(SettingsNav::shortcuts);
        QLineEdit *hold = holdField();
        ASSERT_NE(hold, nullptr);
        hold->setFocus();
        hold->selectAll();
        QTest::keyClicks(hold, text);
        ASSERT_FALSE(store().isDirty());
    };

    // Close: the question shows; Cancel keeps the committed value and the field with the keyboard.
    typeHold(QStringLiteral("700"));
    window()->close();
    click(question(), QStringLiteral("Cancel"));
    EXPECT_EQ(store().bindings().first().tuning.tapThresholdMs, 700);
    // The field is looked up anew, so this holds whether or not the card was rebuilt by the
    // commit.
    EXPECT_EQ(QApplication::focusWidget(), holdField());

    // Quit: the question shows, and Save writes the typed value.
    store().reload();
    // Typing 50 commits as 100, the lower bound, so 100 is what Save must write to the file.
    typeHold(QStringLiteral("50"));
    QTimer::singleShot(0, [] {
        waitFor([] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr; });
        click(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()), QStringLiteral("Save"));
    });
    EXPECT_TRUE(m_window->shouldQuit());
    EXPECT_EQ(Config::load().first().tuning.tapThresholdMs, 100);

    // The window goes with a value still typed in a field, as it does when the application ends.
    typeHold(QStringLiteral("900"));
    // There is nothing to compare afterwards: the check is that destroying the window with 900
    // still uncommitted does no harm. store() and window() cannot be used from here on, and the
    // reset in TearDown finds nothing left to do.
    m_window.reset();
}

TEST_F(SettingsWindowTest, LanguageChangeRebuildsEveryTextAndKeepsTheTab)
{
    m_window->show(SettingsNav::shortcuts);
    auto *picker = window()->findChild<design::LanguagePicker *>();
    ASSERT_NE(picker, nullptr);
    picker->clickItem(0); // Vietnamese
    // The texts may be rebuilt after the click has returned, so the new tab label is waited for
    // before the title and buttons are read.
    EXPECT_TRUE(waitFor([&] { return visibleTexts().contains(QStringLiteral("Phím tắt")); }));
    EXPECT_EQ(platform::UserDefaults::string(platform::DefaultsKey::language), QStringLiteral("vi"));
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("Tavrenix — Cài đặt[*]"));
    EXPECT_NE(button(QStringLiteral("Lưu")), nullptr);
    EXPECT_EQ(m_window->nav().section(), SettingsNav::shortcuts);
}

TEST_F(SettingsWindowTest, AdvancedShowsTheConfigurationFolder)
{
    m_window->show();
    // The label is recognised by its tooltip, which must be the exact folder path, so its visible
    // text is free to differ.
    const auto folderShown = [&] {
        for (const QLabel *label : window()->findChildren<QLabel *>())
            if (label->isVisibleTo(window()) && label->toolTip() == platform::configFolder())
                return true;
        return false;
    };
    EXPECT_FALSE(folderShown());
    m_window->nav().setShowAdvanced(true);
    EXPECT_TRUE(folderShown());
    m_window->nav().setShowAdvanced(false);
    EXPECT_FALSE(folderShown());
}

TEST_F(SettingsWindowTest, EveryControlHasAnAccessibleName)
{
    m_window->show();
    for (const QWidget *widget : window()->findChildren<QWidget *>()) {
        // Covers buttons and track controls on the tab shown first, hidden ones included. A button
        // may rely on its text, which Qt uses as its name when none is set; a track control has to
        // set its own.
        const bool control = qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const design::TrackControl *>(widget);
        if (!control)
            continue;
        const auto *asButton = qobject_cast<const QAbstractButton *>(widget);
        const QString name = widget->accessibleName().isEmpty() && asButton ? asButton->text() : widget->accessibleName();
        EXPECT_FALSE(name.isEmpty()) << widget->metaObject()->className();
    }
}

TEST_F(SettingsWindowTest, NoTabSpeaksAnotherSystemOrTheCode)
{
    // Words of another desktop, code syntax, and English words left in the Vietnamese texts.
    const QRegularExpression foreign(QStringLiteral("\\bAX\\b|`|⌘|⌥|⌃|System Settings|\\bMac\\b|macOS|\\bDock\\b|Finder"));
    const QRegularExpression english(QStringLiteral("\\b(Reasoning|Custom|palette)\\b"));
    for (const Language::Value language : {Language::english, Language::vietnamese}) {
        Language::setResolved(language);
        // A new window for each language, so every text is built in it. Replacing the object also
        // drops the provider added in the previous round, which was never saved.
        m_window = std::make_unique<SettingsWindow>(m_inUse, m_appearance);
        m_window->nav().setShowAdvanced(true);
        // Gives the provider tab something to show. It survives the show calls below because a
        // store with edits is not reloaded.
        store().addProvider(ProviderTemplate::openAI, {});
        for (const auto section : {SettingsNav::general, SettingsNav::presets, SettingsNav::shortcuts,
                                   SettingsNav::provider, SettingsNav::plan}) {
            m_window->show(section);
            QStringList texts;
            for (const QWidget *widget : window()->findChildren<QWidget *>()) {
                if (!widget->isVisibleTo(window()))
                    continue;
                if (const auto *label = qobject_cast<const QLabel *>(widget))
                    texts << label->text();
                if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
                    texts << button->text();
                // The items of a track control are not widgets of their own, so their names are
                // read by index.
                if (const auto *track = qobject_cast<const design::TrackControl *>(widget))
                    for (int i = 0; i < track->count(); ++i)
                        texts << track->accessibleNameFor(i);
            }
            for (const QString &text : texts) {
                EXPECT_FALSE(foreign.match(text).hasMatch()) << section << ": " << text.toStdString();
                if (language == Language::vietnamese) {
                    EXPECT_FALSE(english.match(text).hasMatch()) << section << ": " << text.toStdString();
                }
            }
        }
    }
}

TEST_F(SettingsWindowTest, Screenshots)
{
    // The build must define TVX_SCREENSHOTS as a string literal naming the output folder.
    const QDir folder(QStringLiteral(TVX_SCREENSHOTS));
    QDir().mkpath(folder.path());
    for (const Appearance::Value look : {Appearance::light, Appearance::dark}) {
        for (const Language::Value language : {Language::english, Language::vietnamese}) {
            m_appearance.apply(look);
            Language::setResolved(language);
            m_window = std::make_unique<SettingsWindow>(m_inUse, m_appearance);
            m_window->show(SettingsNav::general);
            store().addPreset(); // shows the unsaved mark
            // A grab taken in mid-animation would differ from run to run, so the picture waits
            // until motion has settled.
            ASSERT_TRUE(waitFor([] { return design::Motion::isSettled(); }));
            // Dark and Vietnamese, for example, give settings-dark-vi.png, and the box below takes
            // the same name with question- in front.
            const QString name = QStringLiteral("settings-%1-%2.png")
                                     .arg(look == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                          language == Language::english ? QStringLiteral("en") : QStringLiteral("vi"));
            EXPECT_TRUE(window()->grab().save(folder.filePath(name)));

            // The unsaved preset makes this ask. The box is a window of its own and does not
            // appear in a grab of the settings window, so it gets its own picture.
            m_window->requestClose();
            QMessageBox *box = question();
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->grab().save(folder.filePath(QStringLiteral("question-") + name)));
            // The button is found by its text, so the title has to follow the language of this
            // round. Cancel keeps the window open; the next round replaces it.
            click(box, Language::pick(QStringLiteral("Cancel"), QStringLiteral("Huỷ")));
        }
    }
    // Just saved, with the advanced footer.
    Language::setResolved(Language::english);
    m_appearance.apply(Appearance::light);
    m_window = std::make_unique<SettingsWindow>(m_inUse, m_appearance);
    m_window->show(SettingsNav::presets);
    m_window->nav().setShowAdvanced(true);
    store().addPreset();
    button(QStringLiteral("Save"))->click();
    ASSERT_TRUE(waitFor([] { return design::Motion::isSettled(); }));
    EXPECT_TRUE(window()->grab().save(folder.filePath(QStringLiteral("settings-saved-advanced.png"))));
}

} // namespace
