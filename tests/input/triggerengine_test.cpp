/*
 * Plays scripted key, modifier, mouse and time steps into a TriggerEngine and checks both the
 * verdict on the events sent and the trigger events that come out. The engine sits between a fake
 * keyboard hook and a clock that moves by hand, so time-outs and tap intervals are exact and no
 * test sleeps. run() turns a list of steps into hook events, works out the modifier flags from the
 * keys held so far, and pumps the Qt event loop so that queued work is done before a test
 * compares. A large table covers the trigger states; the tests after it cover what needs a
 * handler, a restart or a change in the hook part way.
 */
#include "input/triggerengine.h"
#include "platform/fake/fakefrontmostapp.h"
#include "platform/fake/fakekeyboardhook.h"
#include "platform/keycodes.h"
#include "triggertestkeys.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <set>

using platform::KeyEvent;
using platform::Verdict;

// GoogleTest finds PrintTo through the argument's own namespace, so this stays outside the unnamed
// namespace below; inside it, a failed comparison would no longer use it. The last branch takes
// whatever alternative is not named above it, so a new kind of event would print as "palette"
// until it gets a branch of its own.
void PrintTo(const TriggerEvent &event, std::ostream *os)
{
    std::visit(
        [os](const auto &e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, TriggerEvent::LeaderArmed>)
                *os << "leaderArmed(" << int(e.source) << ")";
            else if constexpr (std::is_same_v<E, TriggerEvent::Chord>)
                *os << "chord(" << e.key << ", " << int(e.source) << ")";
            else if constexpr (std::is_same_v<E, TriggerEvent::Preset>)
                *os << "preset(" << e.id.toStdString() << ", " << int(e.source) << ")";
            else if constexpr (std::is_same_v<E, TriggerEvent::LeaderDisarmed>)
                *os << "leaderDisarmed";
            else
                *os << "palette";
        },
        event.value());
}

namespace {

// Time stands still until advance() is called. There is room for one time-out, so starting another
// replaces the one that was waiting.
class FakeClock final : public input::TriggerClock {
public:
    qint64 nowMs() const override { return m_now; }
    // Stores the moment the time-out falls due, not its length: 3000 ms asked for at 11000 is due
    // at 14000, however many steps advance() takes to get there.
    void startTimeout(qint64 ms, std::function<void()> action) override { m_pending = {{m_now + ms, std::move(action)}}; }
    void cancelTimeout() override { m_pending.reset(); }
    bool pending() const { return m_pending.has_value(); }
    void advance(qint64 ms)
    {
        m_now += ms;
        // The slot is emptied before the action runs, so an action that starts a new time-out
        // keeps it. A time-out due exactly now fires, and one call runs at most one action, even
        // if that action starts another that is already due.
        if (m_pending && m_pending->first <= m_now)
            std::exchange(m_pending, std::nullopt)->second();
    }

private:
    qint64 m_now = 1000;
    std::optional<std::pair<qint64, std::function<void()>>> m_pending;
};

// Keys (macOS codes) used below.
constexpr quint16 kA = 0, kF = 3, kJ = 38, kK = 40, kEsc = 53;
constexpr quint16 lCmd = 55, lShift = 56, capsLock = 57, lAlt = 58, lCtrl = 59, rShift = 60, rAlt = 61;

// One scripted action. The verdict is compared for `key` steps alone; run() expects modifier
// changes and clicks to pass whatever is written here, and a click ignores the value too.
struct Step {
    enum Kind { key, down, up, wait, click };
    Kind kind;
    qint64 value = 0;   // key code, or milliseconds for `wait`
    Verdict verdict = Verdict::pass;
};
Step key(quint16 code, Verdict verdict) { return {Step::key, code, verdict}; }
Step down(quint16 code) { return {Step::down, code}; }
Step up(quint16 code) { return {Step::up, code}; }
Step wait(qint64 ms) { return {Step::wait, ms}; }
Step click() { return {Step::click}; }
// The wait in the middle stays even for heldMs 0, so the event loop is pumped between press and
// release.
std::vector<Step> tap(quint16 code, qint64 heldMs = 50) { return {down(code), wait(heldMs), up(code)}; }

// An enabled binding for all applications with default tuning. Without a source the tests expect
// events to carry `sel`.
KeyBinding binding(QString id, Trigger trigger, TriggerAction action, std::optional<TextSource> source = std::nullopt)
{
    return KeyBinding{id, trigger, action, true, AppScope::all(), TriggerTuning{}, source};
}
// The id is fixed, so two combos in one list share it. A test that tells bindings apart by id has
// to rename one.
KeyBinding combo(quint16 key, QList<ModifierKind> mods, TriggerAction action)
{
    return binding("combo", Trigger::keyCombo(key, mods), action);
}
KeyBinding doubleTap(SidedModifier mod, TriggerAction action, std::optional<TextSource> source = std::nullopt)
{
    return binding("double", Trigger::modifierDoubleTap(mod), action, source);
}
KeyBinding hold(SidedModifier mod, TriggerAction action)
{
    return binding("hold", Trigger::modifierHold(mod), action);
}
// This and the next two helpers change their own copy, so shared bindings such as ctrlAltK can be
// varied in one row and used unchanged in the next.
KeyBinding scoped(KeyBinding b, AppScope scope)
{
    b.appScope = scope;
    return b;
}
KeyBinding strict(KeyBinding b)
{
    b.tuning.unboundKeyPassthrough = false;
    return b;
}
KeyBinding disabled(KeyBinding b)
{
    b.enabled = false;
    return b;
}

// ctrlAltK and leaderK answer to the same keys with different actions, which lets pressCtrlAltK
// serve both as a trigger and as the way to arm the leader.
const auto ctrlAltK = combo(kK, {ModifierKind::control, ModifierKind::option}, TriggerAction::runPreset("fix"));
const auto leaderK = combo(kK, {ModifierKind::control, ModifierKind::option}, TriggerAction::enterLeader());
const auto leftAlt = SidedModifier{ModifierKind::option, ModifierSide::left};
const auto rightAlt = SidedModifier{ModifierKind::option, ModifierSide::right};
const auto sel = TextSource::selection;

std::vector<Step> concat(std::initializer_list<std::vector<Step>> parts)
{
    std::vector<Step> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
// Both modifiers are up again at the end, so a chord key that follows carries no flags. The K must
// be swallowed; a test that expects it to pass has to spell the steps out.
const std::vector<Step> pressCtrlAltK = {down(lCtrl), down(lAlt), key(kK, Verdict::swallow), up(lAlt), up(lCtrl)};

// One row of the state table. armedAfter is compared with the hook's exclusive state, not with the
// events. An empty frontmost means that the application is unknown, which is not the same as being
// outside a scope.
struct Scenario {
    const char *name;
    QList<KeyBinding> bindings;
    std::vector<Step> steps;
    std::vector<TriggerEvent> events;
    bool armedAfter = false;
    std::optional<platform::RunningApp> frontmost = std::nullopt;
    bool acceptsSelf = false;
};

// The id doubles as the name, and the process id is the same for all applications made here, so
// rows about the own window rest on the id alone.
platform::RunningApp app(QString id, QStringList windowClass = {})
{
    return platform::RunningApp{id, id, 4242, windowClass};
}

// Starts the engine with no bindings and with A and J as chord keys. F is left out on purpose of
// these chords: the tests use it as the key that means nothing to an armed leader.
class TriggerEngineTest : public ::testing::Test {
protected:
    TriggerEngineTest()
    {
        engine.onEvent = [this](const TriggerEvent &event) { events.push_back(event); };
        engine.setChords({{kA, "p-a"}, {kJ, "p-j"}});
        EXPECT_TRUE(engine.start());
    }

    // Plays the steps in order. A wrong verdict is recorded but does not stop the script, so later
    // mismatches of the same row are reported as well.
    void run(const std::vector<Step> &steps, const char *name)
    {
        int index = 0;
        for (const Step &step : steps) {
            switch (step.kind) {
            case Step::key:
                // Sends a key press and no release; two `key` steps in a row therefore look like
                // auto-repeat.
                EXPECT_EQ(hook.send({KeyEvent::Type::keyDown, quint16(step.value), heldFlags()}), step.verdict)
                    << name << ", step " << index;
                break;
            case Step::down:
                // The set changes before the flags are computed, so a press already carries its
                // own flag and a release no longer does. down(lCtrl), down(lAlt) sends control
                // first, then control with option.
                held.insert(quint16(step.value));
                EXPECT_EQ(hook.send({KeyEvent::Type::flagsChanged, quint16(step.value), heldFlags()}), Verdict::pass);
                break;
            case Step::up:
                held.erase(quint16(step.value));
                EXPECT_EQ(hook.send({KeyEvent::Type::flagsChanged, quint16(step.value), heldFlags()}), Verdict::pass);
                break;
            case Step::wait:
                QCoreApplication::processEvents();   // as the main loop would, long before a time-out
                // Moving the clock comes after the pumping: work still queued would otherwise run
                // at the later time and start its time-out from there.
                clock.advance(step.value);
                break;
            case Step::click:
                EXPECT_EQ(hook.send({KeyEvent::Type::mouseDown, 0, heldFlags()}), Verdict::pass);
                break;
            }
            ++index;
        }
        // Delivers what the last step queued, so the caller can compare events as soon as run()
        // returns.
        QCoreApplication::processEvents();
    }

    // Joins the flags of all held keys. With both Shift keys down, lifting the left one leaves
    // what the right one contributes, so the release can look like a press to the engine; one row
    // of the table pins that down.
    quint64 heldFlags() const
    {
        quint64 flags = 0;
        for (quint16 code : held)
            flags |= flagOf(code);
        return flags;
    }

    // hook and clock stand before the engine because it is constructed with both: members are
    // built in this order and destroyed in reverse.
    platform::FakeKeyboardHook hook;
    FakeClock clock;
    input::TriggerEngine engine{hook, clock};
    std::vector<TriggerEvent> events;
    std::multiset<quint16> held;
};

} // namespace

// Each row gives bindings, steps, the expected events in order, and whether the hook still holds
// the keyboard at the end. Modifiers must match exactly, and of several bindings for one
// combination the first enabled one in the list wins. An armed leader is ended by a chord key,
// another key, Escape, a click or the time-out. A held trigger differs in one point: a chord key
// pressed with a foreign modifier passes and leaves it armed, whereas after a combo the same
// mistake disarms.
TEST_F(TriggerEngineTest, StateTable)
{
    // The times mark both sides of a limit. The leader is still armed after 2999 ms and gone after
    // 3000. Two 50 ms taps with 100 ms between them make a double-tap; with 350 ms between them
    // they do not, and a press of 300 ms is no tap at all. A hold that runs a preset fires on
    // release after 50 ms, but after 300 ms it merely disarms. With a hold and a double-tap on one
    // key, the two taps give h, h and then the palette.
    const Scenario scenarios[] = {
        {"combo runs its preset", {ctrlAltK}, pressCtrlAltK, {TriggerEvent::preset("fix", sel)}},
        {"combo with an extra modifier passes", {ctrlAltK},
         {down(lCtrl), down(lAlt), down(lShift), key(kK, Verdict::pass)}, {}},
        {"combo opens the palette", {combo(kK, {}, TriggerAction::openPalette())}, {key(kK, Verdict::swallow)},
         {TriggerEvent::palette()}},
        {"auto-repeat fires again", {ctrlAltK}, {down(lCtrl), down(lAlt), key(kK, Verdict::swallow), key(kK, Verdict::swallow)},
         {TriggerEvent::preset("fix", sel), TriggerEvent::preset("fix", sel)}},
        {"unbound key passes", {ctrlAltK}, {key(kJ, Verdict::pass)}, {}},
        {"disabled binding is skipped", {disabled(ctrlAltK)}, {down(lCtrl), down(lAlt), key(kK, Verdict::pass)}, {}},
        {"first enabled binding wins", {disabled(ctrlAltK), combo(kK, {ModifierKind::control, ModifierKind::option},
                                                                 TriggerAction::runPreset("second")), ctrlAltK},
         pressCtrlAltK, {TriggerEvent::preset("second", sel)}},
        {"leader then chord", {leaderK}, concat({pressCtrlAltK, {key(kA, Verdict::swallow)}}),
         {TriggerEvent::leaderArmed(sel), TriggerEvent::chord(kA, sel)}},
        {"leader, other key passes", {leaderK}, concat({pressCtrlAltK, {key(kF, Verdict::pass)}}),
         {TriggerEvent::leaderArmed(sel), TriggerEvent::leaderDisarmed()}},
        {"leader, other key swallowed without pass-through", {strict(leaderK)},
         concat({pressCtrlAltK, {key(kF, Verdict::swallow)}}), {TriggerEvent::leaderArmed(sel), TriggerEvent::leaderDisarmed()}},
        {"leader, Shift with a chord key is no chord", {leaderK},
         concat({pressCtrlAltK, {down(lShift), key(kA, Verdict::pass)}}),
         {TriggerEvent::leaderArmed(sel), TriggerEvent::leaderDisarmed()}},
        {"Escape while armed is swallowed, even with a modifier", {strict(leaderK)},
         concat({pressCtrlAltK, {down(lCmd), key(kEsc, Verdict::swallow)}}),
         {TriggerEvent::leaderArmed(sel), TriggerEvent::leaderDisarmed()}},
        {"Escape with Super is an ordinary combination", {combo(kEsc, {ModifierKind::command}, TriggerAction::runPreset("x"))},
         {down(lCmd), key(kEsc, Verdict::swallow)}, {TriggerEvent::preset("x", sel)}},
        {"bare Escape without a running request passes", {}, {key(kEsc, Verdict::pass)}, {}},
        {"mouse click disarms", {leaderK}, concat({pressCtrlAltK, {click()}}),
         {TriggerEvent::leaderArmed(sel), TriggerEvent::leaderDisarmed()}},
        {"mouse click while idle", {leaderK}, {click()}, {}},
        {"time-out disarms", {leaderK}, concat({pressCtrlAltK, {wait(2999)}}), {TriggerEvent::leaderArmed(sel)}, true},
        {"time-out disarms at its end", {leaderK}, concat({pressCtrlAltK, {wait(3000)}}),
         {TriggerEvent::leaderArmed(sel), TriggerEvent::leaderDisarmed()}},
        {"double-tap arms the leader", {doubleTap(leftAlt, TriggerAction::enterLeader(), TextSource::ocr)},
         concat({tap(lAlt), {wait(100)}, tap(lAlt)}), {TriggerEvent::leaderArmed(TextSource::ocr)}, true},
        {"double-tap then chord", {doubleTap(leftAlt, TriggerAction::enterLeader(), TextSource::ocr)},
         concat({tap(lAlt), tap(lAlt), {key(kJ, Verdict::swallow)}}),
         {TriggerEvent::leaderArmed(TextSource::ocr), TriggerEvent::chord(kJ, TextSource::ocr)}},
        {"double-tap opens the palette", {doubleTap(leftAlt, TriggerAction::openPalette())},
         concat({tap(lAlt), tap(lAlt)}), {TriggerEvent::palette()}},
        {"double-tap runs a preset", {doubleTap(leftAlt, TriggerAction::runPreset("p"))}, concat({tap(lAlt), tap(lAlt)}),
         {TriggerEvent::preset("p", sel)}},
        {"taps too far apart", {doubleTap(leftAlt, TriggerAction::enterLeader())},
         concat({tap(lAlt), {wait(350)}, tap(lAlt, 0)}), {}},
        {"a third tap after a double-tap starts over", {doubleTap(leftAlt, TriggerAction::openPalette())},
         concat({tap(lAlt), tap(lAlt), tap(lAlt)}), {TriggerEvent::palette()}},
        {"a long press is no tap", {doubleTap(leftAlt, TriggerAction::enterLeader())},
         concat({tap(lAlt), tap(lAlt, 300)}), {}},
        {"a key between taps cancels", {doubleTap(leftAlt, TriggerAction::enterLeader())},
         concat({tap(lAlt), {key(kF, Verdict::pass)}, tap(lAlt)}), {}},
        {"a key during a tap cancels", {doubleTap(leftAlt, TriggerAction::enterLeader())},
         concat({tap(lAlt), {down(lAlt), key(kF, Verdict::pass), up(lAlt)}, tap(lAlt)}), {}},
        {"the other side does not match", {doubleTap(leftAlt, TriggerAction::enterLeader())},
         concat({tap(rAlt), tap(rAlt)}), {}},
        {"side any matches both keys", {doubleTap({ModifierKind::option, ModifierSide::any}, TriggerAction::openPalette())},
         concat({tap(rAlt), tap(rAlt)}), {TriggerEvent::palette()}},
        {"Caps Lock is no modifier", {doubleTap(leftAlt, TriggerAction::openPalette())},
         concat({tap(lAlt), tap(capsLock), tap(lAlt)}), {TriggerEvent::palette()}},
        {"hold arms the leader", {hold(rightAlt, TriggerAction::enterLeader())}, {down(rAlt), wait(500)},
         {TriggerEvent::leaderArmed(sel)}, true},
        {"hold allows its own modifier with a chord", {hold(rightAlt, TriggerAction::enterLeader())},
         {down(rAlt), key(kA, Verdict::swallow)}, {TriggerEvent::leaderArmed(sel), TriggerEvent::chord(kA, sel)}},
        {"hold with another modifier is no chord and stays armed", {hold(rightAlt, TriggerAction::enterLeader())},
         {down(rAlt), down(lCmd), key(kA, Verdict::pass)}, {TriggerEvent::leaderArmed(sel)}, true},
        {"hold released after a key disarms", {strict(hold(rightAlt, TriggerAction::enterLeader()))},
         {down(rAlt), key(kF, Verdict::swallow), up(rAlt)}, {TriggerEvent::leaderArmed(sel), TriggerEvent::leaderDisarmed()}},
        {"hold tapped quickly opens the palette", {hold(rightAlt, TriggerAction::enterLeader())}, tap(rAlt),
         {TriggerEvent::leaderArmed(sel), TriggerEvent::palette()}},
        {"hold with runPreset fires on a quick tap", {hold(rightAlt, TriggerAction::runPreset("p"))}, tap(rAlt),
         {TriggerEvent::preset("p", sel)}},
        {"hold with runPreset held long disarms", {hold(rightAlt, TriggerAction::runPreset("p"))}, tap(rAlt, 300),
         {TriggerEvent::leaderDisarmed()}},
        {"hold time-out", {hold(rightAlt, TriggerAction::runPreset("p"))}, {down(rAlt), wait(3000), up(rAlt)},
         {TriggerEvent::leaderDisarmed()}},
        {"hold and double-tap on one key", {hold(rightAlt, TriggerAction::runPreset("h")),
                                            doubleTap(rightAlt, TriggerAction::openPalette())},
         concat({tap(rAlt), tap(rAlt)}),
         {TriggerEvent::preset("h", sel), TriggerEvent::preset("h", sel), TriggerEvent::palette()}},
        {"releasing one side while the other is down reads as a press",
         {hold({ModifierKind::shift, ModifierSide::left}, TriggerAction::runPreset("p"))},
         {down(lShift), down(rShift), up(lShift)}, {}, true},
        {"only-scope outside its application", {scoped(ctrlAltK, AppScope::only({"kate"}))},
         {down(lCtrl), down(lAlt), key(kK, Verdict::pass)}, {}, false, app("kitty")},
        {"only-scope inside its application", {scoped(ctrlAltK, AppScope::only({"kate"}))}, pressCtrlAltK,
         {TriggerEvent::preset("fix", sel)}, false, app("kate")},
        {"except-scope in an excepted application", {scoped(ctrlAltK, AppScope::except({"kitty"}))},
         {down(lCtrl), down(lAlt), key(kK, Verdict::pass)}, {}, false, app("kitty")},
        {"scopes match an unknown application", {scoped(ctrlAltK, AppScope::only({"kate"}))}, pressCtrlAltK,
         {TriggerEvent::preset("fix", sel)}},
        {"own window in front passes", {ctrlAltK}, {down(lCtrl), down(lAlt), key(kK, Verdict::pass)}, {}, false,
         app("app.tavrenix")},
        {"own window in front, accepted", {ctrlAltK}, pressCtrlAltK, {TriggerEvent::preset("fix", sel)}, false,
         app("app.tavrenix"), true},
    };
    for (const Scenario &s : scenarios) {
        SCOPED_TRACE(s.name);
        // Rows with armedAfter leave the leader armed and may end with a key still down, so the
        // engine is restarted and both events and held are emptied before the next row.
        engine.stop();
        ASSERT_TRUE(engine.start());
        events.clear();
        held.clear();
        engine.setBindings(s.bindings);
        // The engine asks through these two callbacks while the steps run, so they are set before
        // run() and answer from the current row.
        engine.frontmostApp = [&s] { return s.frontmost; };
        engine.acceptsSelfEvents = [&s] { return s.acceptsSelf; };
        clock.advance(10000);   // forget taps of the previous scenario
        run(s.steps, s.name);
        EXPECT_EQ(events, s.events);
        // No row records, so an exclusive hook here means an armed trigger. This shows what events
        // cannot: a held preset trigger arms without sending leaderArmed.
        EXPECT_EQ(hook.exclusive(), s.armedAfter);
    }
}

// The cancel handler alone makes the engine ask the hook for bare Escape, as no binding is set
// here. Escape is then swallowed and calls the handler once; with Shift it passes and the count
// stays at 1. An empty handler takes the combination back, and since cancelling goes through the
// handler, no trigger event appears.
TEST_F(TriggerEngineTest, EscapeCancelsARunningRequest)
{
    int cancels = 0;
    engine.setCancelHandler([&] { ++cancels; });
    EXPECT_NE(std::find(hook.combos().begin(), hook.combos().end(), platform::KeyCombo{kEsc, 0}), hook.combos().end());
    run({key(kEsc, Verdict::swallow)}, "bare Escape");
    EXPECT_EQ(cancels, 1);
    run({down(lShift), key(kEsc, Verdict::pass), up(lShift)}, "Shift+Escape");
    EXPECT_EQ(cancels, 1);
    engine.setCancelHandler({});
    run({key(kEsc, Verdict::pass)}, "after the request");
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(hook.combos().empty());
    EXPECT_TRUE(events.empty());
}

// The steps go to the hook directly because run() expects modifier changes to pass, while
// recording swallows those too.
TEST_F(TriggerEngineTest, RecordingSwallowsEverythingAndForwardsIt)
{
    engine.setBindings({ctrlAltK, doubleTap(leftAlt, TriggerAction::enterLeader())});
    std::vector<std::tuple<KeyEvent::Type, quint16, quint64>> recorded;
    engine.setRecordingHandler([&](KeyEvent::Type type, quint16 code, quint64 flags) { recorded.emplace_back(type, code, flags); });
    EXPECT_TRUE(hook.exclusive());
    EXPECT_EQ(hook.send({KeyEvent::Type::keyDown, kEsc, 0}), Verdict::swallow);
    EXPECT_EQ(hook.send({KeyEvent::Type::flagsChanged, lAlt, platform::KeyCodes::optionFlag}), Verdict::swallow);
    EXPECT_EQ(hook.send({KeyEvent::Type::keyDown, kK, platform::KeyCodes::optionFlag}), Verdict::swallow);
    EXPECT_TRUE(recorded.empty());   // delivered through the main loop, after the key is decided
    QCoreApplication::processEvents();
    using T = KeyEvent::Type;
    const std::vector<std::tuple<T, quint16, quint64>> expected = {
        {T::keyDown, kEsc, 0}, {T::flagsChanged, lAlt, platform::KeyCodes::optionFlag}, {T::keyDown, kK, platform::KeyCodes::optionFlag}};
    EXPECT_EQ(recorded, expected);
    engine.setRecordingHandler({});
    EXPECT_FALSE(hook.exclusive());
    // Two fresh taps must arm the leader exactly once. The single event also proves that nothing
    // pressed during recording fired a binding.
    run(concat({tap(lAlt), tap(lAlt)}), "after recording");
    EXPECT_EQ(events, std::vector<TriggerEvent>{TriggerEvent::leaderArmed(sel)});
}

// Stopping an armed engine releases the keyboard and cancels the time-out without sending
// leaderDisarmed. The bindings survive: after the restart the hook is asked for Ctrl+Alt+K again.
TEST_F(TriggerEngineTest, StopDisarmsSilentlyAndStartsClean)
{
    engine.setBindings({leaderK});
    run(pressCtrlAltK, "arm");
    EXPECT_TRUE(hook.exclusive());
    engine.stop();
    EXPECT_FALSE(engine.isRunning());
    EXPECT_FALSE(clock.pending());
    ASSERT_TRUE(engine.start());
    EXPECT_FALSE(hook.exclusive());
    EXPECT_EQ(hook.combos(), (std::vector<platform::KeyCombo>{{kK, platform::KeyCodes::controlFlag | platform::KeyCodes::optionFlag}}));
    // Goes past the leader's 3000 ms, so a time-out left over from before the stop would show up
    // as a second event.
    clock.advance(5000);
    QCoreApplication::processEvents();
    EXPECT_EQ(events, std::vector<TriggerEvent>{TriggerEvent::leaderArmed(sel)});

    // With the hook unavailable, start() has to report failure; the engine is stopped first so
    // that it really tries again.
    hook.available = false;
    engine.stop();
    EXPECT_FALSE(engine.start());
}

// A refusal names a key with its flags, and the engine has to trace it back to the id of the
// binding. The second binding shows that the others are not marked.
TEST_F(TriggerEngineTest, RefusedCombinationsMarkTheirBindingsUnavailable)
{
    auto other = combo(kJ, {ModifierKind::control}, TriggerAction::openPalette());
    other.id = "other";
    engine.setBindings({ctrlAltK, other});
    QStringList reported;
    engine.onUnavailable = [&](const QStringList &ids) { reported = ids; };
    hook.refuse({{kK, platform::KeyCodes::controlFlag | platform::KeyCodes::optionFlag}});
    EXPECT_EQ(reported, QStringList{"combo"});
    EXPECT_EQ(engine.unavailableBindings(), QStringList{"combo"});
    // New bindings replace the old list, and the mark goes with the binding that was refused.
    engine.setBindings({other});
    EXPECT_TRUE(engine.unavailableBindings().isEmpty());
}

// The same combination fires with another process in front and passes when the process id is the
// test's own, although the id and class given there name nothing special.
TEST_F(TriggerEngineTest, OwnWindowInFrontIsKnownByProcessWhateverItsClass)
{
    platform::FakeFrontmostApp apps;
    engine.frontmostApp = [&] { return apps.frontmost(); };
    engine.setBindings({ctrlAltK});
    apps.set(platform::RunningApp{QString("org.kde.kate"), QString("Kate"), 4242, {}});
    run(pressCtrlAltK, "another application in front");
    EXPECT_EQ(events, std::vector<TriggerEvent>{TriggerEvent::preset("fix", sel)});

    events.clear();
    apps.set(platform::RunningApp{QString("test_triggers"), QString("test_triggers"), QCoreApplication::applicationPid(),
                                  {"test_triggers", "test_triggers"}});
    run({down(lCtrl), down(lAlt), key(kK, Verdict::pass), up(lAlt), up(lCtrl)}, "own window in front");
    EXPECT_TRUE(events.empty());
}

// The scope excepts two terminals in lower case, while their ids and one class entry are
// capitalised. The third case is the counter-check: an application outside the list still gets the
// preset.
TEST_F(TriggerEngineTest, ScopesMatchTheWindowClassAndInstanceIgnoringCase)
{
    const auto terminals = AppScope::except({"terminator", "xfce4-terminal"});
    engine.setBindings({scoped(ctrlAltK, terminals)});
    struct Case {
        platform::RunningApp front;
        std::vector<TriggerEvent> events;
    };
    const Case cases[] = {
        {app("Terminator", {"terminator", "Terminator"}), {}},
        {app("Xfce4-terminal", {"xfce4-terminal", "Xfce4-terminal"}), {}},
        {app("org.kde.kate", {"kate", "kate"}), {TriggerEvent::preset("fix", sel)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.front.bundleID->toStdString());
        events.clear();
        engine.frontmostApp = [&c] { return c.front; };
        // The expected verdict follows from the case: no events means that the key belongs to the
        // application and must pass.
        run({down(lCtrl), down(lAlt), key(kK, c.events.empty() ? Verdict::pass : Verdict::swallow), up(lAlt), up(lCtrl)},
            "in a scoped application");
        EXPECT_EQ(events, c.events);
    }
}

// A hook that stopped holding keys back on its own ends the leader, so a later chord key cannot both reach
// the application and fire; recording asks for the keyboard again.
TEST_F(TriggerEngineTest, LostGrabDisarmsTheLeaderAndRecordingAsksAgain)
{
    engine.setBindings({leaderK});
    run(pressCtrlAltK, "arm");
    ASSERT_TRUE(hook.exclusive());
    hook.loseGrab();
    // The engine learns of the loss through the main loop, so the leader counts as disarmed after
    // this call and not before.
    QCoreApplication::processEvents();
    EXPECT_FALSE(hook.exclusive());
    EXPECT_EQ(events, (std::vector<TriggerEvent>{TriggerEvent::leaderArmed(sel), TriggerEvent::leaderDisarmed()}));
    run({key(kA, Verdict::pass)}, "chord key after the grab was lost");
    EXPECT_EQ(events.size(), 2u);

    // While recording, the keyboard is taken back at once: the hook is exclusive again without the
    // loop being pumped in between.
    engine.setRecordingHandler([](KeyEvent::Type, quint16, quint64) {});
    hook.loseGrab();
    EXPECT_TRUE(hook.exclusive());
    engine.setRecordingHandler({});
}

// Tap timing follows the display's time of each event, however late the main thread handles it.
TEST_F(TriggerEngineTest, TapsAreTimedByTheEventsOwnTime)
{
    // By the events' own times the presses last 40 ms and begin 100 ms apart, a clear double-tap.
    // By the clock each press would last 400 ms, longer than the 300 ms that is already no tap, so
    // the palette appears only if the event time is used.
    engine.setBindings({doubleTap(leftAlt, TriggerAction::openPalette())});
    const auto send = [&](bool down, qint64 at) {
        hook.send({KeyEvent::Type::flagsChanged, lAlt, down ? platform::KeyCodes::optionFlag : 0, at});
        clock.advance(400);   // the main thread gets to each event late
    };
    send(true, 5000), send(false, 5040), send(true, 5100), send(false, 5140);
    QCoreApplication::processEvents();
    EXPECT_EQ(events, std::vector<TriggerEvent>{TriggerEvent::palette()});
}

// Plain typing asks nothing of the display: the frontmost application is asked only for a key that could change
// what a trigger waits for.
TEST_F(TriggerEngineTest, OnlyAKeyThatCouldMatterAsksForTheFrontmostApplication)
{
    int asked = 0;
    engine.frontmostApp = [&] {
        ++asked;
        return std::optional<platform::RunningApp>();
    };
    engine.setBindings({ctrlAltK});
    // pressCtrlAltK asks once for each of its five events. In the last case Shift down, Shift up
    // and the A after it make three; the J that follows asks nothing, because the A has already
    // ended what the released modifier could have begun.
    const struct {
        const char *name;
        std::vector<Step> steps;
        int asks;
    } cases[] = {
        {"plain typing", {key(kA, Verdict::pass), key(kJ, Verdict::pass)}, 0},
        {"a bound combination", pressCtrlAltK, 5},
        {"a key after a modifier went up", {down(lShift), up(lShift), key(kA, Verdict::pass), key(kJ, Verdict::pass)}, 3},
    };
    // The cases share one engine without a restart, so their order matters: plain typing comes
    // first, while no modifier has gone up yet.
    for (const auto &c : cases) {
        asked = 0;
        run(c.steps, c.name);
        EXPECT_EQ(asked, c.asks) << c.name;
    }
}
