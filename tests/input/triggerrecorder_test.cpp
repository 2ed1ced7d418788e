/*
 * Scripts key presses, modifier changes and pauses against a shortcut recorder, then checks what
 * it captured, whether it still records and which hint it shows. Test time stands still except
 * where a step or the test loop adds to a counter that the recorder reads as its clock, so
 * thresholds are exact and nothing really waits. Modifiers go into a set of held keys first, and
 * the flags sent with each event are worked out from that set. Separate tests run permission
 * requests and the rescue shortcut against fake desktop services.
 */
#include "input/permission.h"
#include "input/triggerrecorder.h"
#include "model/language.h"
#include "platform/fake/fakeglobalhotkey.h"
#include "platform/fake/fakesystempermissions.h"
#include "platform/keycodes.h"
#include "platform/userdefaults.h"
#include "support/temphome.h"
#include "triggertestkeys.h"

#include <gtest/gtest.h>

#include <set>

using namespace platform::KeyCodes;

namespace {

constexpr quint16 kC = 8, kK = 40, k1 = 18, kTab = 48, kSpace = 49, kEsc = 53;
// These codes are sent through down and up, so they reach handleFlagsChanged, while the codes
// above go through key and reach handleKeyDown.
constexpr quint16 rCmd = 54, lShift = 56, capsLock = 57, lAlt = 58, lCtrl = 59, rAlt = 61;

// The meaning of value depends on kind: a key code for key, down and up, but milliseconds for
// wait.
struct Step {
    enum Kind { key, down, up, wait };
    Kind kind;
    qint64 value;
};
Step key(quint16 code) { return {Step::key, code}; }
Step down(quint16 code) { return {Step::down, code}; }
Step up(quint16 code) { return {Step::up, code}; }
Step wait(qint64 ms) { return {Step::wait, ms}; }

enum class Hint { start, bareKey, reserved, tapAgain, none };

// An empty captured has two meanings, told apart by recordingAfter: true means the input was
// refused and recording goes on, false means Escape cancelled it.
struct Case {
    const char *name;
    std::vector<Step> steps;
    std::optional<Trigger> captured;
    bool recordingAfter;
    Hint hint;
};

class TriggerRecorderTest : public ::testing::Test {
protected:
    // The hints are compared with English text, so the language must be fixed before a test runs.
    void SetUp() override { Language::setResolved(Language::english); }

    void run(const std::vector<Step> &steps)
    {
        for (const Step &step : steps) {
            const quint16 code = quint16(step.value);
            switch (step.kind) {
            case Step::key: recorder.handleKeyDown(code, flags()); break;
            // The set changes before flags() is read, so the recorder sees the state after the
            // event: down(lCtrl) then down(lAlt) sends control first, then control and option
            // together.
            case Step::down: held.insert(code); recorder.handleFlagsChanged(code, flags()); break;
            case Step::up: held.erase(code); recorder.handleFlagsChanged(code, flags()); break;
            // Waiting only moves the clock and doesn't call the recorder, which can notice the
            // elapsed time at the next event at the earliest.
            case Step::wait: now += step.value; break;
            }
        }
    }
    // Combines the flags of the held keys with OR, so their order doesn't matter and an empty set
    // gives 0.
    quint64 flags() const
    {
        quint64 result = 0;
        for (quint16 code : held)
            result |= flagOf(code);
        return result;
    }

    // Declared before recorder, so the clock already has a value when the recorder is constructed.
    qint64 now = 5000;
    std::multiset<quint16> held;
    input::TriggerRecorder recorder{[this] { return now; }};
};

} // namespace

TEST_F(TriggerRecorderTest, RecordsCombinationsHoldsAndDoubleTaps)
{
    // The timed cases sit on both sides of the limits: holding for 300 ms counts as a hold and 100
    // ms as a tap, while a second press 200 ms after the release completes a double-tap and one
    // 350 ms after it doesn't.
    const Case cases[] = {
        {"Ctrl+Alt+K", {down(lCtrl), down(lAlt), key(kK)}, Trigger::keyCombo(kK, {ModifierKind::control, ModifierKind::option}), false, Hint::none},
        {"modifiers listed in a fixed order", {down(rCmd), down(lAlt), down(lShift), down(lCtrl), key(k1)},
         Trigger::keyCombo(k1, {ModifierKind::control, ModifierKind::option, ModifierKind::shift, ModifierKind::command}), false, Hint::none},
        {"Shift+K", {down(lShift), key(kK)}, Trigger::keyCombo(kK, {ModifierKind::shift}), false, Hint::none},
        {"Ctrl+digit", {down(lCtrl), key(k1)}, Trigger::keyCombo(k1, {ModifierKind::control}), false, Hint::none},
        {"Escape cancels even with modifiers", {down(lCtrl), key(kEsc)}, std::nullopt, false, Hint::none},
        {"bare key", {key(kK)}, std::nullopt, true, Hint::bareKey},
        {"Super+C", {down(rCmd), key(kC)}, std::nullopt, true, Hint::reserved},
        {"Super+Shift+K", {down(rCmd), down(lShift), key(kK)}, std::nullopt, true, Hint::reserved},
        {"Ctrl+C", {down(lCtrl), key(kC)}, std::nullopt, true, Hint::reserved},
        {"Ctrl+Shift+K", {down(lCtrl), down(lShift), key(kK)}, std::nullopt, true, Hint::reserved},
        {"Alt+Tab", {down(lAlt), key(kTab)}, std::nullopt, true, Hint::reserved},
        {"Ctrl+Alt+Space", {down(lCtrl), down(lAlt), key(kSpace)}, std::nullopt, true, Hint::reserved},
        {"hold of right Alt", {down(rAlt), wait(500), up(rAlt)}, Trigger::modifierHold({ModifierKind::option, ModifierSide::right}), false, Hint::none},
        {"hold at exactly the threshold", {down(rAlt), wait(300), up(rAlt)}, Trigger::modifierHold({ModifierKind::option, ModifierSide::right}), false, Hint::none},
        {"one quick tap", {down(lCtrl), wait(100), up(lCtrl)}, std::nullopt, true, Hint::tapAgain},
        {"double-tap of left Ctrl", {down(lCtrl), wait(100), up(lCtrl), wait(200), down(lCtrl), wait(100), up(lCtrl)},
         Trigger::modifierDoubleTap({ModifierKind::control, ModifierSide::left}), false, Hint::none},
        {"taps too far apart", {down(lCtrl), up(lCtrl), wait(350), down(lCtrl), up(lCtrl)}, std::nullopt, true, Hint::tapAgain},
        {"a key between the taps starts over", {down(lCtrl), up(lCtrl), key(kK), down(lCtrl), up(lCtrl)}, std::nullopt, true, Hint::tapAgain},
        {"a key while the modifier is down", {down(lShift), key(kK), up(lShift)}, Trigger::keyCombo(kK, {ModifierKind::shift}), false, Hint::none},
        {"a bare key while a modifier is down records nothing on release", {down(lCtrl), down(lShift), key(kC), up(lShift), wait(400)},
         std::nullopt, true, Hint::reserved},
        {"Caps Lock", {down(capsLock), wait(500), up(capsLock)}, std::nullopt, true, Hint::start},
    };
    // There is no entry for reserved because the loop compares only how that hint begins; at()
    // would throw for a missing key.
    const std::map<Hint, QString> hints = {
        {Hint::start, "Press a combination, or hold / double-tap a modifier. Esc to cancel."},
        {Hint::bareKey, "At least one modifier is required — a bare key would swallow your typing."},
        {Hint::tapAgain, "Tap once more for a double-tap, or hold longer for a hold."},
        {Hint::none, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share one recorder. Stopping ends a recording that the previous case left open,
        // and the ten seconds added below keep its last tap from pairing with the first tap of
        // this case.
        recorder.stop();
        held.clear();
        now += 10000;
        recorder.start();
        ASSERT_TRUE(recorder.isRecording());
        run(c.steps);
        EXPECT_EQ(recorder.captured(), c.captured);
        EXPECT_EQ(recorder.isRecording(), c.recordingAfter);
        if (c.hint == Hint::reserved) {
            EXPECT_TRUE(recorder.hint().startsWith("The desktop or other apps already use this")) << recorder.hint().toStdString();
        } else {
            EXPECT_EQ(recorder.hint(), hints.at(c.hint));
        }
    }
}

TEST_F(TriggerRecorderTest, StartAndStopCallTheirHooksOnce)
{
    int starts = 0, stops = 0;
    // The canRecord hook captures this by reference, so changing it later changes the answer
    // without setting the hook again.
    bool allowed = false;
    recorder.onStart = [&] { ++starts; };
    recorder.onStop = [&] { ++stops; };
    recorder.canRecord = [&] { return allowed; };
    recorder.start();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(recorder.hint().startsWith("Can't record right now"));
    EXPECT_EQ(starts, 0);
    // The refused start never began a recording, so this stop has nothing to end and must not call
    // onStop.
    recorder.stop();
    EXPECT_EQ(stops, 0);

    allowed = true;
    recorder.start();
    // A start during a recording must not call onStart a second time.
    recorder.start();
    EXPECT_EQ(starts, 1);
    // Capturing a shortcut ends the recording by itself, so onStop runs although the test doesn't
    // call stop().
    run({down(lCtrl), down(lAlt), key(kK)});
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(recorder.captured().has_value());
    // A new recording drops the earlier result at once, before any key arrives.
    recorder.start();
    EXPECT_FALSE(recorder.captured().has_value());
}

// Requests leave a stored flag behind, so these tests use a temporary home: a flag from an earlier
// run would turn the first request into a later one.
class PermissionTest : public TempHomeTest {};

TEST_F(PermissionTest, FirstRequestAsksTheDesktopLaterOnesShowInstructions)
{
    platform::FakeSystemPermissions system;
    input::Permission accessibility(input::Permission::Kind::accessibility, system);
    input::Permission screen(input::Permission::Kind::screenRecording, system);
    QStringList shown;
    // Both permissions write to the same list, so its size shows whether either of them gave
    // instructions.
    accessibility.showInstructions = screen.showInstructions = [&](const QString &text) { shown.append(text); };

    EXPECT_FALSE(accessibility.isGranted());
    EXPECT_TRUE(screen.isGranted());
    accessibility.request();
    EXPECT_TRUE(platform::UserDefaults::boolean("permissionAsked.accessibility"));
    EXPECT_EQ(system.accessibilityPrompts, 1);
    EXPECT_TRUE(shown.isEmpty());
    accessibility.request();
    EXPECT_EQ(system.accessibilityPrompts, 1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], accessibility.instructions());

    // The first screen request still asks the desktop, although the permission is already granted
    // and the other kind has been asked before: each kind keeps its own flag.
    screen.request();
    EXPECT_EQ(system.screenRecordingPrompts, 1);
    EXPECT_TRUE(platform::UserDefaults::boolean("permissionAsked.screenRecording"));
    EXPECT_EQ(shown.size(), 1);
}

TEST(RescueHotKey, InstallsCtrlAltSuperP)
{
    platform::FakeGlobalHotKey hotKey;
    input::RescueHotKey rescue(hotKey);
    int presses = 0;
    EXPECT_TRUE(rescue.install(input::RescueHotKey::defaultKeyCode, input::RescueHotKey::defaultModifiers, [&] { ++presses; }));
    EXPECT_EQ(hotKey.installedKey, 35);
    EXPECT_EQ(hotKey.installedFlags, controlFlag | optionFlag | commandFlag);
    // Pressing the fake key must reach the callback given to install, which shows that it was
    // handed on along with the key and flags.
    hotKey.press();
    EXPECT_EQ(presses, 1);
}
