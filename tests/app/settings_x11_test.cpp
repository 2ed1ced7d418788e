// The settings window of the application on a real X display with a window manager: the edited mark in the
// title the desktop shows, the save question answered from the keyboard, a quit that the user cancels, and a
// preset and a provider made with the keyboard alone.
#include "appfixture.h"
#include "design/keyboardfocus.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "platform/userdefaults.h"
#include "providers/providersconfig.h"
#include "providers/secrets.h"
#include "settings/presets/presetdetail.h"
#include "settings/presets/presetssection.h"
#include "settings/settingsnav.h"
#include "settings/settingsview.h"
#include "settings/settingswindow.h"
#include "support/keyboarduser.h"
#include "support/xdotool.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

constexpr std::chrono::seconds deadline{60};
const QString title = QStringLiteral("Tavrenix — Settings");

/// The name of the window that has the keyboard focus.
QString activeWindowName()
{
    QProcess active;
    active.start(QStringLiteral("xdotool"), {"getactivewindow", "getwindowname"});
    active.waitForFinished(10000);
    return QString::fromUtf8(active.readAllStandardOutput()).trimmed();
}

class SettingsX11 : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        launch();
    }

    settings::SettingsWindow &settings() { return controller->settings(); }
    SettingsStore &store() { return settings().store(); }

    /// Opens the window and waits until it has the keyboard.
    bool openWindow()
    {
        settings().show();
        return waitFor([] { return activeWindowName().startsWith(title); }, deadline);
    }

    /// The save question, once it shows.
    static QMessageBox *question()
    {
        QMessageBox *box = nullptr;
        waitFor([&] {
            box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            return box && box->isVisible() && activeWindowName() != title + QStringLiteral("*");
        }, deadline);
        return box;
    }

    static bool questionGone()
    {
        return waitFor([] { return QApplication::activeModalWidget() == nullptr; }, deadline);
    }
};

TEST_F(SettingsX11, EditedMarkInTheTitleAndTheCloseQuestionFromTheKeyboard)
{
    ASSERT_TRUE(openWindow());
    EXPECT_EQ(activeWindowName(), title);
    store().addPreset();
    EXPECT_TRUE(waitFor([] { return activeWindowName() == title + QStringLiteral("*"); }, deadline)) << activeWindowName().toStdString();

    // Ctrl+W asks; Escape is Cancel: the window and the edits stay.
    xdotool({"key", "ctrl+w"});
    ASSERT_NE(question(), nullptr);
    EXPECT_EQ(question()->text(), QStringLiteral("Save changes before closing?"));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(questionGone());
    EXPECT_TRUE(settings().window()->isVisible());
    EXPECT_TRUE(store().isDirty());

    // Return is Save: written, then the window goes.
    ASSERT_TRUE(waitFor([] { return activeWindowName().startsWith(title); }, deadline));
    xdotool({"key", "ctrl+w"});
    ASSERT_NE(question(), nullptr);
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitFor([&] { return !settings().window(); }, deadline));
    EXPECT_FALSE(store().isDirty());
    PresetStore onDisk;
    onDisk.load();
    EXPECT_EQ(onDisk.all(), store().presets());

    // Don't save: the window goes and the edits with it.
    ASSERT_TRUE(openWindow());
    store().addPreset();
    xdotool({"key", "ctrl+w"});
    QMessageBox *box = question();
    ASSERT_NE(box, nullptr);
    for (QAbstractButton *button : box->buttons())
        if (button->text() == QStringLiteral("Don't save"))
            button->click();
    ASSERT_TRUE(waitFor([&] { return !settings().window(); }, deadline));
    EXPECT_FALSE(store().isDirty());
    EXPECT_EQ(store().presets(), onDisk.all());
}

TEST_F(SettingsX11, QuitWithUnsavedEditsAsksAndCancelKeepsTheApplicationRunning)
{
    ASSERT_TRUE(openWindow());
    store().addPreset();
    settings().window()->hide();

    // The application's own event loop runs, so that a quit really ends it; 7 means it was still running
    // once the question had gone.
    const auto runQuit = [&](const char *answer) {
        QTimer::singleShot(0, controller.get(), [&] { controller->quit(); });
        QTimer::singleShot(0, [answer] {
            if (!question()) {
                QCoreApplication::exit(2);
                return;
            }
            xdotool({"key", answer});
            if (questionGone())
                QTimer::singleShot(500, [] { QCoreApplication::exit(7); });
        });
        return QApplication::exec();
    };

    ASSERT_TRUE(hook.isRunning());
    EXPECT_EQ(runQuit("Escape"), 7);
    EXPECT_TRUE(settings().window()->isVisible()) << "the window came forward with its edits";
    EXPECT_TRUE(store().isDirty());
    EXPECT_TRUE(hook.isRunning()) << "Cancel leaves the shortcuts on";

    EXPECT_EQ(runQuit("Return"), 0);
    EXPECT_FALSE(store().isDirty());
}

TEST_F(SettingsX11, APresetAndAProviderWithItsKeyAreMadeWithTheKeyboardAlone)
{
    settings().nav().setSection(settings::SettingsNav::presets);
    ASSERT_TRUE(openWindow());
    using User = KeyboardUser;

    // A new preset, named, given a free key on the key map and saved.
    ASSERT_TRUE(User::tabTo(QStringLiteral("Add preset")));
    User::press({QStringLiteral("space")});
    const int count = int(store().presets().size());
    ASSERT_TRUE(User::tabTo(QStringLiteral("Name")));
    User::press({QStringLiteral("ctrl+a")});
    User::type(QStringLiteral("Keyboard only"));
    ASSERT_TRUE(waitFor([&] { return store().presets().constLast().name == QStringLiteral("Keyboard only"); }, deadline));
    User::press({QStringLiteral("Tab")});
    QString key = User::focusName();
    ASSERT_EQ(key.size(), 1) << "the key map is the next stop";
    while (QApplication::focusWidget()->accessibleDescription() != QStringLiteral("free")) {
        User::press({QStringLiteral("Right")});
        ASSERT_NE(User::focusName(), key) << "the arrows walk the keys";
        key = User::focusName();
    }
    User::press({QStringLiteral("space")});
    ASSERT_TRUE(waitFor([&] { return store().presets().constLast().chord == key; }, deadline));
    ASSERT_TRUE(User::tabTo(QStringLiteral("Save")));
    User::press({QStringLiteral("Return")});
    ASSERT_TRUE(waitFor([&] { return !store().isDirty(); }, deadline));
    PresetStore presets;
    presets.load();
    ASSERT_EQ(presets.all().size(), count);
    EXPECT_EQ(presets.all().constLast().name, QStringLiteral("Keyboard only"));
    EXPECT_EQ(presets.all().constLast().chord, key);

    // To the Provider tab by the tab bar, a row from the "+" menu, its key stored, saved.
    ASSERT_TRUE(User::tabTo(QStringLiteral("Settings sections")));
    while (settings().nav().section() != settings::SettingsNav::provider)
        User::press({QStringLiteral("Right")});
    ASSERT_TRUE(User::tabTo(QStringLiteral("Add provider")));
    User::press({QStringLiteral("space")});
    ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() != nullptr; }, deadline));
    User::press({QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(waitFor([&] { return store().providers().providers.size() == 1; }, deadline));
    ASSERT_TRUE(User::tabTo(QStringLiteral("New key")));
    User::type(QStringLiteral("sk-typed-by-hand"));
    User::press({QStringLiteral("Return")});
    ASSERT_TRUE(User::tabTo(QStringLiteral("Save")));
    User::press({QStringLiteral("Return")});
    ASSERT_TRUE(waitFor([&] { return !store().isDirty(); }, deadline));
    const ProvidersConfig providers = ProvidersConfig::load();
    ASSERT_EQ(providers.providers.size(), 1u);
    EXPECT_EQ(providers.providers.front().name, QStringLiteral("OpenAI (ChatGPT)"));
    ASSERT_TRUE(providers.providers.front().keychainAccount);
    EXPECT_EQ(Secrets(crypto).key(*providers.providers.front().keychainAccount), QStringLiteral("sk-typed-by-hand"));
}

// The arrow keys change a segmented control or a picker, and the focus stays on it, ring and all, with the chosen
// item as what a screen reader reads; further arrows go on choosing. The language picker is made anew in the new
// language, under its new name.
TEST_F(SettingsX11, ArrowKeysChooseAndTheFocusStaysOnTheControl)
{
    // English chosen, not the system's language: Left chooses Vietnamese.
    platform::UserDefaults::setValue(platform::DefaultsKey::language, Language::rawValue(Language::english));
    Language::setResolved(Language::english);
    struct Case {
        int section;
        QString control;
        QString key;
        QString controlAfter;
    };
    using Nav = settings::SettingsNav;
    const QList<Case> cases{
        {Nav::general, QStringLiteral("Language"), QStringLiteral("Left"), QStringLiteral("Ngôn ngữ")},
        {Nav::general, QStringLiteral("Ngôn ngữ"), QStringLiteral("Right"), QStringLiteral("Language")},
        {Nav::general, QStringLiteral("Appearance"), QStringLiteral("Right"), QStringLiteral("Appearance")},
        {Nav::general, QStringLiteral("Result card position"), QStringLiteral("Up"), QStringLiteral("Result card position")},
        {Nav::presets, QStringLiteral("Result"), QStringLiteral("Right"), QStringLiteral("Result")},
        {Nav::presets, QStringLiteral("Settings sections"), QStringLiteral("Right"), QStringLiteral("Settings sections")},
    };
    ASSERT_TRUE(openWindow());
    using User = KeyboardUser;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.control.toStdString());
        settings().nav().setSection(c.section);
        ASSERT_TRUE(User::tabTo(c.control));
        const QString before = User::focusedItemName();
        User::press({c.key});
        EXPECT_TRUE(waitFor([&] { return User::focusName() == c.controlAfter; }, deadline)) << User::focusName().toStdString();
        EXPECT_NE(User::focusedItemName(), before) << "the chosen item holds the focus";
        EXPECT_NE(User::focusedItemName(), User::focusName()) << "the chosen item holds the focus";
        EXPECT_TRUE(waitFor([] { return design::focusRing() != nullptr; }, deadline)) << "the ring shows";
    }
}

// Tab reaches a control only where it can be seen: the preset's name, scrolled away at the bottom of the editor,
// comes back into view when Tab comes round to it.
TEST_F(SettingsX11, TabScrollsTheFocusedControlIntoView)
{
    Language::setResolved(Language::english);
    settings().nav().setSection(settings::SettingsNav::presets);
    ASSERT_TRUE(openWindow());
    auto *detail = settings().view()->findChild<settings::PresetDetail *>();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(waitFor([&] { return detail->verticalScrollBar()->maximum() > 0; }, deadline));
    using User = KeyboardUser;
    ASSERT_TRUE(User::tabTo(QStringLiteral("Close")));
    detail->verticalScrollBar()->setValue(detail->verticalScrollBar()->maximum());
    for (int presses = 0; presses < 100 && User::focusName() != QStringLiteral("Name"); ++presses) {
        User::press({QStringLiteral("Tab")});
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(User::scrolledIntoView(focus)) << User::focusName().toStdString();
    }
    ASSERT_EQ(User::focusName(), QStringLiteral("Name"));
    EXPECT_TRUE(User::scrolledIntoView(QApplication::focusWidget()));
}

// A list is one Tab stop however long it is, and its arrow keys walk and choose the rows.
TEST_F(SettingsX11, TheListOfPresetsIsOneTabStopWalkedWithTheArrows)
{
    Language::setResolved(Language::english);
    settings().nav().setSection(settings::SettingsNav::presets);
    ASSERT_TRUE(openWindow());
    auto *section = settings().view()->findChild<settings::PresetsSection *>();
    ASSERT_NE(section, nullptr);
    const auto rowStops = [&] {
        // One whole round of the window from the Save button, counting the rows it stops on.
        QSet<QWidget *> rows;
        QWidget *start = QApplication::focusWidget();
        for (int presses = 0; presses < 200; ++presses) {
            KeyboardUser::press({QStringLiteral("Tab")});
            QWidget *focus = QApplication::focusWidget();
            if (focus == start)
                break;
            if (focus && focus->parentWidget() == section->rowOf(section->selection())->parentWidget())
                rows.insert(focus);
        }
        return rows.size();
    };
    ASSERT_TRUE(KeyboardUser::tabTo(QStringLiteral("Settings sections")));
    EXPECT_EQ(rowStops(), 1);
    store().addPreset();
    store().addPreset();
    ASSERT_TRUE(KeyboardUser::tabTo(QStringLiteral("Settings sections")));
    EXPECT_EQ(rowStops(), 1) << "still one stop with more presets";

    // The stop is the chosen row; Down goes to the next row and chooses it.
    const QStringList ids = [&] {
        QStringList all;
        for (const Preset &preset : store().presets())
            all.append(preset.id);
        return all;
    }();
    section->select(ids.first());
    ASSERT_TRUE(KeyboardUser::tabTo(store().presets().first().name));
    EXPECT_EQ(QApplication::focusWidget(), section->rowOf(ids.first()));
    KeyboardUser::press({QStringLiteral("Down")});
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == section->rowOf(ids.at(1)); }, deadline));
    EXPECT_EQ(section->selection(), ids.at(1));
    KeyboardUser::press({QStringLiteral("Up")});
    EXPECT_TRUE(waitFor([&] { return section->selection() == ids.first(); }, deadline));
}

} // namespace
