// The Presets tab inside the settings window: screenshots in light and dark, English and Vietnamese.
#include "design/appearancecontroller.h"
#include "design/containers.h"
#include "design/keyboardfocus.h"
#include "design/motion.h"
#include "model/chordkeys.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "platform/fake/fakedesktopappearance.h"
#include "platform/userdefaults.h"
#include "settings/presets/layermap.h"
#include "settings/presets/presetdetail.h"
#include "settings/presets/presetssection.h"
#include "settings/presets/processingstage.h"
#include "settings/settingsnav.h"
#include "settings/settingsstore.h"
#include "settings/settingswindow.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QAbstractButton>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using settings::SettingsNav;
using settings::SettingsWindow;

// Builds the settings window on its Presets page four times, once for each pair of look and
// language, and saves four pictures from each pass. The fixture switches the process-wide settings
// that shape the window (keyboard focus, reduced motion, advanced settings) before a window
// exists. Each pass applies look and language first, then loads the store and builds the window,
// edits the window's own presets and walks the tab through its states. TearDown puts the shared
// look, language and motion back for the tests that follow.
class PresetsTabWindowTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        design::installKeyboardFocus();
        design::Motion::setReduceMotion(true);
        platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    }
    void TearDown() override
    {
        // The window was built from m_appearance and m_inUse, so it goes first; otherwise the
        // resets below would reach a live window.
        m_window.reset();
        m_appearance.apply(Appearance::light);
        Language::setResolved(Language::english);
        design::Motion::setReduceMotion(false);
        TempHomeTest::TearDown();
    }

    // The order matters: m_appearance is built from m_desktop, and the window from m_inUse and
    // m_appearance. Members are destroyed in reverse, so the window goes before what it was built
    // from even when TearDown did not run.
    platform::FakeDesktopAppearance m_desktop;
    design::AppearanceController m_appearance{m_desktop};
    PresetStore m_inUse;
    std::unique_ptr<SettingsWindow> m_window;
};

TEST_F(PresetsTabWindowTest, Screenshots)
{
    const QDir folder(QStringLiteral(TVX_SCREENSHOTS));
    // Saving a picture does not create its folder, and mkpath also succeeds when the folder is
    // already there.
    QDir().mkpath(folder.path());
    for (const Appearance::Value look : {Appearance::light, Appearance::dark}) {
        for (const Language::Value language : {Language::english, Language::vietnamese}) {
            m_appearance.apply(look);
            Language::setResolved(language);
            m_inUse.load();
            // From the second pass on, the new window is constructed before the assignment
            // destroys the previous one, so two windows exist for a moment.
            m_window = std::make_unique<SettingsWindow>(m_inUse, m_appearance);
            m_window->show(SettingsNav::presets);
            QWidget *window = m_window->window();
            window->resize(1000, 1500);
            auto *tab = window->findChild<settings::PresetsSection *>();
            ASSERT_NE(tab, nullptr);
            ASSERT_TRUE(waitFor([&] { return !tab->selection().isEmpty(); }));

            // Two presets share K, so the marks, the warning and the taken keys show.
            QList<Preset> presets = m_window->store().presets();
            presets[1].chord = QStringLiteral("Kx");
            presets[2].chord = QStringLiteral("k");
            presets[2].script = QStringLiteral("async function process(input, ctx) {\n  // shout\n  return input.toUpperCase();\n}");
            m_window->store().setPresets(presets);

            const QString base = QStringLiteral("presets-%1-%2-")
                                     .arg(look == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                          language == Language::english ? QStringLiteral("en") : QStringLiteral("vi"));
            // A picture of the script in dark Vietnamese is named presets-dark-vi-script.png. The
            // ASSERT inside leaves only this lambda, so a shot that never settles is recorded as a
            // failure while the test goes on to the next one.
            const auto shoot = [&](const QString &what) {
                ASSERT_TRUE(waitFor([] { return design::Motion::isSettled(); }));
                QTest::qWait(50);
                EXPECT_TRUE(window->grab().save(folder.filePath(base + what + QStringLiteral(".png"))));
            };
            tab->select(presets[1].id);
            tab->detail()->processing()->advancedGroup()->setExpanded(true);
            shoot(QStringLiteral("ai"));
            tab->select(presets[2].id);
            shoot(QStringLiteral("script"));
            tab->select(presets[0].id);
            auto *map = tab->detail()->keyMap();
            // The map is scrolled into view first, because the grab holds only what the window
            // shows. The mouse then rests on K, the key two presets share.
            tab->detail()->ensureWidgetVisible(map);
            QTest::mouseMove(map->keyButton(QStringLiteral("K")));
            shoot(QStringLiteral("keymap"));
            // Reached from the keyboard: the ring marks the key the arrows moved to.
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            QAbstractButton *own = map->keyButton(ChordKeys::key(presets[0].chord));
            // The Tab reason makes this count as focus from the keyboard. Right then moves on from
            // the first preset's own key, and the ring has to exist before the picture is taken.
            own->setFocus(Qt::TabFocusReason);
            QTest::keyClick(own, Qt::Key_Right);
            ASSERT_NE(design::focusRing(), nullptr);
            shoot(QStringLiteral("keymap-focus"));
        }
    }
}

} // namespace
