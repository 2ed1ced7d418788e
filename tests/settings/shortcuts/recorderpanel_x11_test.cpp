// The recorder panel on a real X display: xdotool presses keys while the trigger engine routes them to the
// recorder, as the application does.
#include "input/triggerclock.h"
#include "input/triggerengine.h"
#include "input/triggerrecorder.h"
#include "model/language.h"
#include "platform/linux/x11keyboardhook.h"
#include "platform/syntheticeventmarker.h"
#include "settings/shortcuts/recorderpanel.h"
#include "support/waitfor.h"
#include "support/xdotool.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

constexpr int deadlineMs = 20000;
constexpr quint16 kK = 40;

// None of the recordings below produces this trigger, so the cancel test can tell an untouched
// panel from one that took a new value.
const Trigger initial = Trigger::modifierDoubleTap({ModifierKind::option, ModifierSide::left});

// Keys pressed by xdotool reach the hook, then the engine, the recorder and finally the panel,
// whose signal fills recorded. The engine is declared after the hook and clock it refers to, so it
// is destroyed before them.
class RecorderPanelX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        Language::setResolved(Language::english);
        clock.start();
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(&panel);
        layout->addWidget(&field);
        window.setWindowTitle(QStringLiteral("recorder-panel"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, deadlineMs));
        // The keys go to the active window, so activation is waited for before the field takes the
        // focus.
        xdotoolServingEvents({"search", "--sync", "--onlyvisible", "--name", "recorder-panel", "windowactivate", "--sync"});
        field.setFocus();
        ASSERT_TRUE(waitFor([&] { return field.hasFocus(); }));

        // The recorder is connected before the engine starts, so no key event can come through
        // ahead of the connection.
        input::feedRecorder(engine, recorder);
        QObject::connect(&panel, &settings::RecorderPanel::triggerRecorded,
                         [this](const Trigger &trigger) { recorded.push_back(trigger); });
        ASSERT_TRUE(engine.start());
    }

    void TearDown() override
    {
        // Whatever happened, recording is over, the keyboard is free and typing reaches the field again.
        recorder.stop();
        // The keyboard is released some time after the stop, so this polls instead of checking
        // once.
        EXPECT_TRUE(waitFor([&] { return !hook.holdsKeyboard(); }));
        // Text left from the test would make the exact comparison with "plain" fail.
        field.clear();
        xdotoolServingEvents({"type", "--delay", "20", "plain"});
        EXPECT_TRUE(waitFor([&] { return field.text() == QLatin1String("plain"); })) << field.text().toStdString();
        engine.stop();
    }

    // A failed ASSERT here leaves only this helper, and the calling test still runs on.
    void startRecording()
    {
        panel.recordButton()->click();
        ASSERT_TRUE(recorder.isRecording());
        // Keys sent before the keyboard is held would land in the focused field instead of being
        // recorded.
        ASSERT_TRUE(waitFor([&] { return hook.holdsKeyboard(); }));
    }

    QElapsedTimer clock;
    input::TriggerRecorder recorder{[this] { return clock.elapsed(); }};
    QWidget window;
    settings::RecorderPanel panel{initial, recorder};
    QLineEdit field;
    platform::SyntheticEventMarker marker;
    platform::X11KeyboardHook hook{marker};
    input::SteadyTriggerClock triggerClock;
    input::TriggerEngine engine{hook, triggerClock};
    std::vector<Trigger> recorded;
};

} // namespace

TEST_F(RecorderPanelX11Test, RecordsACombinationAndFreesTheKeyboard)
{
    startRecording();
    xdotoolServingEvents({"key", "ctrl+alt+k"});
    ASSERT_TRUE(waitFor([&] { return !recorded.empty(); }));
    EXPECT_EQ(recorded.back(), Trigger::keyCombo(kK, {ModifierKind::control, ModifierKind::option}));
    EXPECT_EQ(panel.trigger(), recorded.back());
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(waitFor([&] { return !hook.holdsKeyboard(); }));
    // The field had the focus since SetUp, so an empty text shows that the keys were withheld from
    // it.
    EXPECT_TRUE(field.text().isEmpty()) << "the recorded keys reached the field";
}

TEST_F(RecorderPanelX11Test, RecordsADoubleTap)
{
    startRecording();
    // The delay keeps the two taps close together, so they count as one double tap.
    xdotoolServingEvents({"key", "--delay", "40", "Shift_R", "Shift_R"});
    ASSERT_TRUE(waitFor([&] { return !recorded.empty(); }));
    EXPECT_EQ(recorded.back(), Trigger::modifierDoubleTap({ModifierKind::shift, ModifierSide::right}));
}

TEST_F(RecorderPanelX11Test, RecordsAHold)
{
    startRecording();
    xdotoolServingEvents({"keydown", "Control_R"});
    QElapsedTimer held;
    held.start();
    // A hold is a matter of time: the key stays down past the recorder's threshold.
    ASSERT_TRUE(waitFor([&] { return held.elapsed() > input::TriggerRecorder::holdThresholdMs + 150; }));
    // The key goes up before the result is checked, so a missing recording does not leave Control
    // pressed for the next test.
    xdotoolServingEvents({"keyup", "Control_R"});
    ASSERT_TRUE(waitFor([&] { return !recorded.empty(); }));
    EXPECT_EQ(recorded.back(), Trigger::modifierHold({ModifierKind::control, ModifierSide::right}));
}

TEST_F(RecorderPanelX11Test, AReservedCombinationIsRefusedWithItsHint)
{
    startRecording();
    xdotoolServingEvents({"key", "ctrl+c"});
    ASSERT_TRUE(waitFor([&] { return panel.hintText().startsWith(QStringLiteral("The desktop or other apps")); }));
    // A refusal does not end the recording; TearDown stops it.
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_TRUE(recorded.empty());
}

TEST_F(RecorderPanelX11Test, EscapeCancelsAndLeavesTheTrigger)
{
    startRecording();
    xdotoolServingEvents({"key", "Escape"});
    // Only the end of the recording is waited for, since a cancelled one emits no trigger.
    ASSERT_TRUE(waitFor([&] { return !recorder.isRecording(); }));
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(panel.trigger(), initial);
    EXPECT_TRUE(waitFor([&] { return !hook.holdsKeyboard(); }));
}
