/*
 * Drives the general settings tab through its real controls and checks where each choice ends up.
 * Card corner, advanced options and open at login take effect at once and leave the store clean,
 * while restoring defaults changes the store in memory and leaves it dirty. The fixture keeps one
 * tab, built by open() over the shared store, so a setting the tab should start with must be in
 * place before that call. The last two tests build this tab and the shortcuts tab themselves, in
 * both languages, to save pictures and to check accessible names.
 */
#include "design/motion.h"
#include "design/palette.h"
#include "input/triggerrecorder.h"
#include "model/config.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "platform/fake/fakenaturalscrolling.h"
#include "platform/launchatlogin.h"
#include "platform/userdefaults.h"
#include "presentation/cardfakes.h"
#include "presentation/cardpanel.h"
#include "presentation/preview.h"
#include "settings/general/cardcornerpicker.h"
#include "settings/general/generalsection.h"
#include "settings/settingsstore.h"
#include "settings/shortcuts/bindingdetail.h"
#include "settings/shortcuts/bindingssection.h"
#include "support/settingshometest.h"
#include "support/waitfor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include "design/controls.h"
#include <QToolButton>
#include <QDir>
#include <QTest>

using presentation::PreviewPosition;
using settings::CardCornerPicker;
using settings::GeneralSection;

namespace {

class GeneralTabTest : public SettingsHomeTest {
protected:
    void TearDown() override
    {
        // The tab works on the fixture's store, so it goes before the base class clears up. Left
        // to the destructor, it would outlive TearDown.
        section.reset();
        SettingsHomeTest::TearDown();
    }

    GeneralSection &open(std::function<void(PreviewPosition)> moveCards = {})
    {
        section = std::make_unique<GeneralSection>(store, std::move(moveCards));
        section->resize(720, 760);
        section->show();
        return *section;
    }

    void clickCorner(PreviewPosition corner)
    {
        // Turns the corner's resting centre into a point 8 pixels in from the matching corner of a
        // 560 by 244 area: a centre left of 280 gives x = 8, otherwise 552, and one above 122
        // gives y = 8, otherwise 236. So topLeft clicks (8, 8) and bottomRight (552, 236). A tab
        // must be open, since the picker belongs to it.
        const QPointF centre = CardCornerPicker::restingCentre(corner);
        // Outside the card, towards the screen's corner.
        const QPoint at((centre.x() < 280 ? 8 : 552), (centre.y() < 122 ? 8 : 236));
        QTest::mouseClick(section->cornerPicker(), Qt::LeftButton, {}, at);
    }

    std::unique_ptr<GeneralSection> section;
};

} // namespace

TEST_F(GeneralTabTest, PickingACornerStoresItAndMovesTheOpenCards)
{
    FakeCardScreens screens;
    // One screen of 1440 by 900 makes 720 and 450 its middle lines, which the checks below compare
    // the panel with.
    screens.list = {{QStringLiteral("screen"), QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900)}};
    FakePreviewClock clock;
    platform::FakeNaturalScrolling naturalScrolling;
    presentation::Preview stack(screens, clock, naturalScrolling, [](const auto &) {});
    stack.push(presentation::PreviewItem{QUuid::createUuid(), QStringLiteral("Fix"), QStringLiteral("model"),
                                         QStringLiteral("A result."), 1200});
    ASSERT_NE(stack.panel(), nullptr);
    ASSERT_GT(stack.panel()->geometry().left(), 720) << "starts at the bottom right";

    // The tab is given no link to the stack but this callback, which carries a picked corner to
    // the open cards.
    open([&](PreviewPosition corner) { stack.changePosition(corner); });
    EXPECT_EQ(section->cornerPicker()->position(), PreviewPosition::bottomRight);
    EXPECT_EQ(section->swipeHint(), QStringLiteral("Swipe right with two fingers to dismiss."));
    clickCorner(PreviewPosition::topLeft);
    EXPECT_EQ(platform::UserDefaults::string(platform::DefaultsKey::previewPosition), QStringLiteral("topLeft"));
    EXPECT_LT(stack.panel()->geometry().left(), 720);
    EXPECT_LT(stack.panel()->geometry().top(), 450);
    EXPECT_EQ(section->swipeHint(), QStringLiteral("Swipe left with two fingers to dismiss."));
    EXPECT_FALSE(store.isDirty());
}

TEST_F(GeneralTabTest, AnUnknownStoredCornerShowsBottomRightAndStaysUntilPicked)
{
    // A stored value that names no corner. Opening the tab must fall back in what it shows without
    // writing the fallback, so the stored text is read again after opening.
    platform::UserDefaults::setValue(platform::DefaultsKey::previewPosition, QStringLiteral("center"));
    open([](PreviewPosition corner) { PreviewPosition::setCurrent(corner); });
    EXPECT_EQ(section->cornerPicker()->position(), PreviewPosition::bottomRight);
    EXPECT_EQ(platform::UserDefaults::string(platform::DefaultsKey::previewPosition), QStringLiteral("center"));
    // Bottom right is already the corner shown, yet picking it must still run the callback, or
    // "center" would stay stored.
    clickCorner(PreviewPosition::bottomRight);
    EXPECT_EQ(platform::UserDefaults::string(platform::DefaultsKey::previewPosition), QStringLiteral("bottomRight"));
}

TEST_F(GeneralTabTest, OpenAtLoginShowsWhatTheDesktopHas)
{
    open();
    EXPECT_FALSE(section->loginBox()->isChecked());
    section->loginBox()->click();
    EXPECT_TRUE(section->loginBox()->isChecked());
    EXPECT_TRUE(platform::LaunchAtLogin::enabled());
    section->loginBox()->click();
    EXPECT_FALSE(section->loginBox()->isChecked());
    EXPECT_FALSE(platform::LaunchAtLogin::enabled());

    // An autostart folder that cannot be written: the box stays unticked and the failure is logged.
    QDir(home() + QStringLiteral("/.config/autostart")).removeRecursively();
    // A plain file in place of the folder makes writing an entry below that path fail, whatever
    // the user's permissions.
    writeFile(home() + QStringLiteral("/.config/autostart"), "not a folder");
    section->loginBox()->click();
    EXPECT_FALSE(section->loginBox()->isChecked());
    EXPECT_FALSE(logLines().isEmpty());

    // Changed outside the app: the tab reads it again when it comes back on screen.
    QFile::remove(home() + QStringLiteral("/.config/autostart"));
    // Switches the entry on without going through the box. The plain file has to be gone by now,
    // or this would fail as the click above did.
    platform::LaunchAtLogin::setEnabled(true, QStringLiteral("/bin/true"));
    // show() does nothing on a widget that is already visible, so the tab is hidden first to get a
    // fresh show event.
    section->hide();
    section->show();
    EXPECT_TRUE(section->loginBox()->isChecked());
    EXPECT_FALSE(store.isDirty());
}

TEST_F(GeneralTabTest, AdvancedOptionsAreStoredAtOnceAndNeverUnsaved)
{
    open();
    int told = 0;
    // Adds 1 for shown and takes off 10 for hidden, so one total checks both signals: on then off
    // gives 1 - 10 = -9, while a lost signal would leave 1 or -10.
    QObject::connect(section.get(), &GeneralSection::advancedChanged, [&](bool shown) { told += shown ? 1 : -10; });
    section->advancedBox()->click();
    EXPECT_TRUE(platform::UserDefaults::boolean(platform::DefaultsKey::showAdvanced));
    section->advancedBox()->click();
    EXPECT_FALSE(platform::UserDefaults::boolean(platform::DefaultsKey::showAdvanced));
    EXPECT_EQ(told, -9);
    EXPECT_FALSE(store.isDirty());
}

TEST_F(GeneralTabTest, RestoreDefaultsAsksThenReplacesPresetsAndShortcutsOnly)
{
    // Empty lists are saved first, so that the defaults differ from what the store and the disk
    // hold and a restore can be told from no change.
    store.setBindings({});
    store.setPresets({});
    const ProvidersConfig providers = store.providers();
    ASSERT_TRUE(store.save());
    open();
    int asked = 0;
    section->confirmReset = [&] { ++asked; return false; };
    section->resetButton()->click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(store.bindings().isEmpty());
    EXPECT_FALSE(store.isDirty());

    section->confirmReset = [&] { ++asked; return true; };
    section->resetButton()->click();
    EXPECT_EQ(store.bindings(), Config::defaults());
    EXPECT_EQ(store.presets(), PresetStore::defaults());
    EXPECT_EQ(store.providers(), providers);
    // The restore is held in memory: the store is dirty, and reloading brings back the empty
    // bindings saved at the start.
    EXPECT_TRUE(store.isDirty());
    store.reload();
    EXPECT_TRUE(store.bindings().isEmpty());
}

TEST_F(GeneralTabTest, RestoredPresetsFollowTheInterfaceLanguage)
{
    // The language is set before the click because PresetStore::defaults() gives names in the
    // language current at the time of the call.
    Language::setResolved(Language::vietnamese);
    open();
    section->confirmReset = [] { return true; };
    section->resetButton()->click();
    EXPECT_EQ(store.presets(), PresetStore::defaults());
    // With English back, defaults() gives a different name while the store keeps the Vietnamese
    // one, so presets aren't translated again once restored. It also leaves English set for later
    // tests.
    Language::setResolved(Language::english);
    EXPECT_NE(store.presets().first().name, PresetStore::defaults().first().name);
}

// Both tabs in light and dark, English and Vietnamese, kept in the build folder for people to look at.
TEST_F(GeneralTabTest, Screenshots)
{
    const QDir folder(QStringLiteral(TVX_SCREENSHOTS));
    QDir().mkpath(folder.path());
    platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    input::TriggerRecorder recorder([] { return 0; });
    for (const auto language : {Language::english, Language::vietnamese}) {
        Language::setResolved(language);
        for (const bool dark : {false, true}) {
            const QString suffix = QStringLiteral("-%1-%2").arg(language == Language::english ? "en" : "vi", dark ? "dark" : "light");
            GeneralSection general(store, {});
            settings::BindingsSection shortcuts(store, inUse, recorder);
            for (QWidget *tab : {static_cast<QWidget *>(&general), static_cast<QWidget *>(&shortcuts)}) {
                tab->setPalette(design::Palette::qtPalette(dark));
                tab->setAutoFillBackground(true);
                tab->resize(tab == &general ? QSize(720, 820) : QSize(940, 900));
                tab->show();
            }
            // Open the timing section so that every control shows.
            if (auto *toggle = shortcuts.detail()->timingToggle())
                toggle->click();
            ASSERT_TRUE(waitFor([] { return design::Motion::isSettled(); }));
            ASSERT_TRUE(general.grab().save(folder.filePath(QStringLiteral("general") + suffix + QStringLiteral(".png"))));
            ASSERT_TRUE(shortcuts.grab().save(folder.filePath(QStringLiteral("shortcuts") + suffix + QStringLiteral(".png"))));
        }
    }
    Language::setResolved(Language::english);
}

TEST_F(GeneralTabTest, EveryControlOfBothTabsHasAnAccessibleName)
{
    platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    input::TriggerRecorder recorder([] { return 0; });
    for (const auto language : {Language::english, Language::vietnamese}) {
        Language::setResolved(language);
        GeneralSection general(store, {});
        settings::BindingsSection shortcuts(store, inUse, recorder);
        shortcuts.show();
        for (QWidget *tab : {static_cast<QWidget *>(&general), static_cast<QWidget *>(&shortcuts)}) {
            // findChildren goes down through all levels and includes hidden widgets, so the
            // general tab needn't be shown.
            for (QWidget *control : tab->findChildren<QWidget *>()) {
                const bool isControl = qobject_cast<QAbstractButton *>(control) || qobject_cast<QLineEdit *>(control) ||
                                       qobject_cast<QComboBox *>(control) || qobject_cast<QPlainTextEdit *>(control) ||
                                       qobject_cast<design::TrackControl *>(control) ||
                                       qobject_cast<CardCornerPicker *>(control);
                // The scroll bars' own buttons belong to Qt.
                if (isControl && !qobject_cast<QScrollBar *>(control->parentWidget())) {
                    EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
                }
            }
        }
    }
    Language::setResolved(Language::english);
}
