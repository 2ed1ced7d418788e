// Global shortcuts on a real X display: xdotool types into a Qt text field while the engine listens.
#include "input/childprocess.h"
#include "input/triggerclock.h"
#include "input/triggerengine.h"
#include "input/triggerrecorder.h"
#include "platform/keycodes.h"
#include "platform/linux/x11connection.h"
#include "platform/linux/x11frontmostapp.h"
#include "platform/linux/x11globalhotkey.h"
#include "platform/linux/x11keyboardhook.h"
#include "platform/linux/x11keysender.h"
#include "platform/syntheticeventmarker.h"
#include "support/waitfor.h"
#include "support/xdotool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform::KeyCodes;

namespace {

// An upper limit for slow machines, not a delay: the waits that use it end as soon as their
// condition holds.
constexpr int deadlineMs = 20000;
constexpr quint16 kA = 0, kC = 8, kJ = 38, kK = 40, kP = 35;

// Runs xdotool without blocking the main thread, which has to answer the keyboard hook meanwhile.
// Records the key presses and releases the field receives, and the display's time of each.
class KeyLog : public QObject {
public:
    QList<std::pair<int, Qt::KeyboardModifiers>> presses;
    QList<int> releases;
    // Presses and releases share this list in order of arrival, so a Ctrl+C chord adds four
    // entries.
    QList<quint64> times;
    // Returns false for every event, so the field still receives what is logged here and its text
    // can be checked as well.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (event->type() == QEvent::KeyPress)
            presses.append({key->key(), key->modifiers()});
        else
            releases.append(key->key());
        times.append(key->timestamp());
        return false;
    }
    // The modifiers must match exactly: a K logged with Ctrl and Alt isn't found by
    // contains(Qt::Key_K). Use pressed() when the modifiers don't matter.
    bool contains(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) const { return presses.contains({key, mods}); }
    bool pressed(int key) const
    {
        return std::any_of(presses.begin(), presses.end(), [key](const auto &press) { return press.first == key; });
    }
};

// The default leader timeout of a minute keeps a slow machine from disarming the leader in the
// middle of a test; the timeout test passes 300 ms instead.
KeyBinding binding(QString id, Trigger trigger, TriggerAction action, bool passthrough = true, qint64 timeoutMs = 60000)
{
    TriggerTuning tuning;
    tuning.unboundKeyPassthrough = passthrough;
    tuning.leaderTimeoutMs = timeoutMs;
    return KeyBinding{id, trigger, action, true, AppScope::all(), tuning, std::nullopt};
}

const auto leftAltDoubleTap = Trigger::modifierDoubleTap({ModifierKind::option, ModifierSide::left});

// The members are declared in the order they depend on each other: the hook is built on the
// marker, and the engine on the hook and the clock. Destruction runs backwards, so the engine goes
// before the things it was built on.
class TriggersX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        field.setWindowTitle(QStringLiteral("trigger-target"));
        field.installEventFilter(&keys);
        field.resize(300, 40);
        field.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&field, deadlineMs));
        // xdotool types into whichever window has the focus, so the field must be active and
        // focused before a test sends keys.
        xdotoolServingEvents({"search", "--sync", "--onlyvisible", "--name", "trigger-target", "windowactivate", "--sync"});
        ASSERT_TRUE(waitFor([&] { return field.hasFocus() && QApplication::activeWindow() == &field; }));

        // The handler and the chord table are set before the engine starts, so no event can come
        // before them. The A key is the one chord that the leader tests can fire.
        engine.onEvent = [this](const TriggerEvent &event) { events.push_back(event); };
        engine.setChords({{kA, "p-a"}});
        ASSERT_TRUE(engine.start());
    }

    void TearDown() override
    {
        // Whatever happened, the keyboard is free again and plain typing reaches the field.
        EXPECT_TRUE(waitFor([&] { return !hook.holdsKeyboard(); }));
        // This runs after each test, so a key left swallowed or a modifier left down by the test
        // shows up here as wrong text.
        expectTypingReachesField();
        engine.stop();
    }

    void expectTypingReachesField()
    {
        field.clear();
        xdotoolServingEvents({"type", "--delay", "20", "plain"});
        EXPECT_TRUE(waitFor([&] { return field.text() == QLatin1String("plain"); })) << field.text().toStdString();
    }

    // Compares the whole list, in order, since the last clear. With an empty list the first wait
    // ends at once, so the check becomes that nothing has arrived by the end of the 50 ms pause.
    bool waitForEvents(std::vector<TriggerEvent> expected)
    {
        const bool arrived = waitFor([&] { return events.size() >= expected.size(); });
        QTest::qWait(50);   // anything beyond what was expected would show up here too
        return arrived && events == expected;
    }

    // Needs a binding of leftAltDoubleTap to the leader, and an empty event list: an old event
    // would end the first wait before the taps were handled. A failed ASSERT returns only from
    // this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void armByDoubleTap()
    {
        xdotoolServingEvents({"key", "--delay", "40", "Alt_L", "Alt_L"});
        ASSERT_TRUE(waitFor([&] { return !events.empty(); }));
        ASSERT_EQ(events.back(), TriggerEvent::leaderArmed(TextSource::selection));
        // The grab follows the event on the hook's thread.
        ASSERT_TRUE(waitFor([&] { return hook.holdsKeyboard(); }));
    }

    QLineEdit field;
    KeyLog keys;
    // Shared by the hook and the key senders in the tests, which is how the hook can tell the
    // program's own key events from those of other programs.
    platform::SyntheticEventMarker marker;
    platform::X11Connection display;
    platform::X11KeyboardHook hook{marker};
    input::SteadyTriggerClock clock;
    input::TriggerEngine engine{hook, clock};
    std::vector<TriggerEvent> events;
};

} // namespace

TEST_F(TriggersX11Test, BoundComboIsSwallowedAndUnboundOneReachesTheField)
{
    engine.setBindings({binding("fix", Trigger::keyCombo(kK, {ModifierKind::control, ModifierKind::option}),
                                TriggerAction::runPreset("fix"))});
    xdotoolServingEvents({"key", "ctrl+alt+k"});
    EXPECT_TRUE(waitForEvents({TriggerEvent::preset("fix", TextSource::selection)}));
    xdotoolServingEvents({"key", "ctrl+alt+j"});
    EXPECT_TRUE(waitFor([&] { return keys.contains(Qt::Key_J, Qt::ControlModifier | Qt::AltModifier); }));
    // Checked only after the later J has arrived, so a K that had slipped through would already be
    // in the log.
    EXPECT_FALSE(keys.contains(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(events.size(), 1u);
}

// A swallowed combination keeps its key's release from the field too, in whichever order the keys come up;
// the modifiers' releases still reach it.
TEST_F(TriggersX11Test, SwallowedComboKeepsItsReleaseAndPassesTheModifiersReleases)
{
    engine.setBindings({binding("fix", Trigger::keyCombo(kK, {ModifierKind::control, ModifierKind::option}),
                                TriggerAction::runPreset("fix"))});
    // In the second order the modifiers come up first, so K is released with no modifier down. Its
    // release must still be recognised as part of the swallowed combination.
    const QList<QStringList> orders = {
        {"key", "ctrl+alt+k"},
        {"keydown", "ctrl", "keydown", "alt", "keydown", "k", "keyup", "ctrl", "keyup", "alt", "keyup", "k"},
    };
    for (const QStringList &order : orders) {
        SCOPED_TRACE(order.join(' ').toStdString());
        events.clear();
        keys.presses.clear();
        keys.releases.clear();
        xdotoolServingEvents(order);
        EXPECT_TRUE(waitForEvents({TriggerEvent::preset("fix", TextSource::selection)}));
        EXPECT_TRUE(waitFor([&] { return keys.releases.contains(Qt::Key_Control) && keys.releases.contains(Qt::Key_Alt); }));
        // The keyboard must be free before J is typed, or J could be caught by what is left of the
        // combination's grab.
        EXPECT_TRUE(waitFor([&] { return !hook.holdsKeyboard(); }));
        // A key typed afterwards arrives after anything of the combination that could still come.
        xdotoolServingEvents({"key", "j"});
        EXPECT_TRUE(waitFor([&] { return keys.releases.contains(Qt::Key_J); }));
        EXPECT_FALSE(keys.pressed(Qt::Key_K));
        EXPECT_FALSE(keys.releases.contains(Qt::Key_K));
    }
}

TEST_F(TriggersX11Test, GrabbedComboOutOfScopeIsReplayedToTheField)
{
    auto fix = binding("fix", Trigger::keyCombo(kK, {ModifierKind::control, ModifierKind::option}), TriggerAction::runPreset("fix"));
    // The binding applies to one app while the engine is told that another is in front. The
    // combination is still grabbed, so the hook has to hand the key back for the field to see it.
    fix.appScope = AppScope::only({"org.kde.kate"});
    engine.setBindings({fix});
    platform::RunningApp gedit;
    gedit.bundleID = QStringLiteral("org.gnome.gedit");
    // Captured by value, because the engine keeps this callback after the test body ends and
    // TearDown types once more.
    engine.frontmostApp = [gedit] { return gedit; };
    xdotoolServingEvents({"key", "ctrl+alt+k"});
    EXPECT_TRUE(waitFor([&] { return keys.contains(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier); }));
    EXPECT_TRUE(waitForEvents({}));
}

TEST_F(TriggersX11Test, DoubleTapArmsTheLeaderAndAChordIsSwallowed)
{
    engine.setBindings({binding("leader", leftAltDoubleTap, TriggerAction::enterLeader())});
    ASSERT_NO_FATAL_FAILURE(armByDoubleTap());
    xdotoolServingEvents({"key", "a"});
    EXPECT_TRUE(waitForEvents({TriggerEvent::leaderArmed(TextSource::selection), TriggerEvent::chord(kA, TextSource::selection)}));
    // The chord event alone doesn't prove that the key was kept back, so the field's log is
    // checked too.
    EXPECT_FALSE(keys.contains(Qt::Key_A));
}

TEST_F(TriggersX11Test, OtherKeyWhileArmedPassesOrIsSwallowedByTheBinding)
{
    // The two halves differ only in passthrough. Either way an unbound key ends the leader, and
    // the flag decides whether the key is also typed.
    engine.setBindings({binding("leader", leftAltDoubleTap, TriggerAction::enterLeader(), true)});
    ASSERT_NO_FATAL_FAILURE(armByDoubleTap());
    xdotoolServingEvents({"key", "b"});
    EXPECT_TRUE(waitFor([&] { return field.text() == QLatin1String("b"); })) << field.text().toStdString();
    EXPECT_TRUE(waitForEvents({TriggerEvent::leaderArmed(TextSource::selection), TriggerEvent::leaderDisarmed()}));

    engine.setBindings({binding("leader", leftAltDoubleTap, TriggerAction::enterLeader(), false)});
    // The events of the first half must go before arming again, or armByDoubleTap would take the
    // old ones for a new arming.
    events.clear();
    field.clear();
    ASSERT_NO_FATAL_FAILURE(armByDoubleTap());
    xdotoolServingEvents({"key", "c"});
    EXPECT_TRUE(waitForEvents({TriggerEvent::leaderArmed(TextSource::selection), TriggerEvent::leaderDisarmed()}));
    EXPECT_FALSE(keys.contains(Qt::Key_C));
    EXPECT_EQ(field.text(), QString());
}

TEST_F(TriggersX11Test, EscapeDisarmsAndIsSwallowed)
{
    engine.setBindings({binding("leader", leftAltDoubleTap, TriggerAction::enterLeader())});
    ASSERT_NO_FATAL_FAILURE(armByDoubleTap());
    xdotoolServingEvents({"key", "Escape"});
    EXPECT_TRUE(waitForEvents({TriggerEvent::leaderArmed(TextSource::selection), TriggerEvent::leaderDisarmed()}));
    EXPECT_FALSE(keys.contains(Qt::Key_Escape));
}

TEST_F(TriggersX11Test, LeaderTimesOut)
{
    // No key follows the arming, so the 300 ms timeout is the only thing that can end the leader
    // here.
    engine.setBindings({binding("leader", leftAltDoubleTap, TriggerAction::enterLeader(), true, 300)});
    ASSERT_NO_FATAL_FAILURE(armByDoubleTap());
    EXPECT_TRUE(waitForEvents({TriggerEvent::leaderArmed(TextSource::selection), TriggerEvent::leaderDisarmed()}));
}

TEST_F(TriggersX11Test, OurOwnSyntheticChordPassesUntouched)
{
    engine.setBindings({binding("copy", Trigger::keyCombo(kC, {ModifierKind::control}), TriggerAction::runPreset("copy"))});
    platform::X11KeySender sender(marker, display);
    // The chord matches the binding above, yet it must reach the field without firing, because it
    // is sent through the marker that the hook also uses.
    ASSERT_TRUE(sender.postChord(kC, controlFlag));
    EXPECT_TRUE(waitFor([&] { return keys.contains(Qt::Key_C, Qt::ControlModifier); }));
    EXPECT_TRUE(waitForEvents({}));

    // The same keys from another program fire the binding.
    keys.presses.clear();
    xdotoolServingEvents({"key", "ctrl+c"});
    EXPECT_TRUE(waitForEvents({TriggerEvent::preset("copy", TextSource::selection)}));
    EXPECT_FALSE(keys.contains(Qt::Key_C, Qt::ControlModifier));
}

// The clipboard read copies while the chord key is still down: our Ctrl+C reaches the field, and the held
// key's release is still kept from it.
TEST_F(TriggersX11Test, OurChordSentWhileAChordKeyIsHeldKeepsThatKeysReleaseFromTheField)
{
    engine.setBindings({binding("leader", leftAltDoubleTap, TriggerAction::enterLeader())});
    platform::X11KeySender sender(marker, display);
    ASSERT_NO_FATAL_FAILURE(armByDoubleTap());
    // Started before the key goes down, so the measured time is never shorter than the time the
    // key was really held.
    QElapsedTimer held;
    held.start();
    xdotoolServingEvents({"keydown", "a"});
    ASSERT_TRUE(waitForEvents({TriggerEvent::leaderArmed(TextSource::selection), TriggerEvent::chord(kA, TextSource::selection)}));
    ASSERT_TRUE(sender.postChord(kC, controlFlag));
    EXPECT_TRUE(waitFor([&] { return keys.contains(Qt::Key_C, Qt::ControlModifier) && keys.releases.contains(Qt::Key_Control); }));
    // A held key keeps the keyboard for its release for a second at most; a slower machine only checks the rest.
    const bool releaseAwaited = held.elapsed() < 700;
    if (releaseAwaited) {
        EXPECT_TRUE(waitFor([&] { return hook.holdsKeyboard(); }));
    }
    // The real release comes after our own Ctrl+C has passed through, so the hook must still
    // remember that A was swallowed.
    xdotoolServingEvents({"keyup", "a"});
    EXPECT_TRUE(waitFor([&] { return !hook.holdsKeyboard(); }));
    xdotoolServingEvents({"key", "j"});
    EXPECT_TRUE(waitFor([&] { return keys.releases.contains(Qt::Key_J); }));
    EXPECT_FALSE(keys.pressed(Qt::Key_A));
    if (releaseAwaited) {
        EXPECT_FALSE(keys.releases.contains(Qt::Key_A));
    }
}

TEST_F(TriggersX11Test, SyntheticChordPausesBetweenItsEvents)
{
    platform::X11KeySender sender(marker, display);
    // Events from SetUp must not count, since the test expects exactly the four events of one
    // chord.
    keys.times.clear();
    QElapsedTimer posting;
    posting.start();
    ASSERT_TRUE(sender.postChord(kC, controlFlag));
    // postChord returns only after its pauses, so calling it blocks the thread for at least 75 ms.
    EXPECT_GE(posting.elapsed(), 75);
    ASSERT_TRUE(waitFor([&] { return keys.times.size() >= 4; }));
    ASSERT_EQ(keys.times.size(), 4);
    // Four events leave three gaps, each measured with the display's own timestamps: 1000 and 1020
    // give 20, which passes, while 1000 and 1010 would fail.
    for (int i = 1; i < 4; ++i)
        EXPECT_GE(keys.times[i] - keys.times[i - 1], 15u) << "between events " << i - 1 << " and " << i;
}

TEST_F(TriggersX11Test, RescueHotKeyWorksWhileTheEngineIsStopped)
{
    engine.setBindings({binding("leader", leftAltDoubleTap, TriggerAction::enterLeader())});
    platform::X11GlobalHotKey rescue;
    // The shortcut is installed apart from the engine's bindings, so it keeps working after its
    // own callback has stopped the engine.
    ASSERT_TRUE(rescue.install(kP, controlFlag | optionFlag | commandFlag, [&] {
        if (engine.isRunning())
            engine.stop();
        else
            engine.start();
    }));
    xdotoolServingEvents({"key", "ctrl+alt+super+p"});
    ASSERT_TRUE(waitFor([&] { return !engine.isRunning(); }));
    // With the engine stopped, nothing should answer this double-tap. The second rescue press
    // follows it, so the check for no events covers the whole pause.
    xdotoolServingEvents({"key", "--delay", "40", "Alt_L", "Alt_L"});
    xdotoolServingEvents({"key", "ctrl+alt+super+p"});
    ASSERT_TRUE(waitFor([&] { return engine.isRunning(); }));
    EXPECT_TRUE(events.empty());   // paused: the double tap did nothing
    EXPECT_FALSE(keys.contains(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Arming works again without another setBindings call, so the bindings must survive a stop and
    // a start.
    ASSERT_NO_FATAL_FAILURE(armByDoubleTap());
    xdotoolServingEvents({"key", "Escape"});
    EXPECT_TRUE(waitForEvents({TriggerEvent::leaderArmed(TextSource::selection), TriggerEvent::leaderDisarmed()}));
}

TEST_F(TriggersX11Test, RecordingSwallowsEveryKey)
{
    engine.setBindings({binding("fix", Trigger::keyCombo(kK, {ModifierKind::control, ModifierKind::option}),
                                TriggerAction::runPreset("fix"))});
    input::TriggerRecorder recorder([] { return QDateTime::currentMSecsSinceEpoch(); });
    // Starting a recording sends the engine's keys to the recorder and stopping gives them back,
    // so the grab lasts as long as the recording.
    recorder.onStart = [&] {
        engine.setRecordingHandler([&](platform::KeyEvent::Type type, quint16 code, quint64 flags) {
            // Keys can still come through after the capture has ended the recording, such as the
            // releases of the captured combination, and they must not change the result.
            if (!recorder.isRecording())
                return;
            if (type == platform::KeyEvent::Type::keyDown)
                recorder.handleKeyDown(code, flags);
            else if (type == platform::KeyEvent::Type::flagsChanged)
                recorder.handleFlagsChanged(code, flags);
        });
    };
    recorder.onStop = [&] { engine.setRecordingHandler({}); };
    // Declared after the recorder, so it runs before the recorder is destroyed, also when an
    // ASSERT leaves early. The engine then holds no handler that refers to a dead local.
    const auto stopRecording = qScopeGuard([&] { recorder.stop(); });
    recorder.start();
    ASSERT_TRUE(waitFor([&] { return hook.holdsKeyboard(); }));
    // The bare X is refused and recording goes on, then Ctrl+Alt+K is captured. Neither may reach
    // the field, nor may the modifiers.
    xdotoolServingEvents({"key", "x", "ctrl+alt+k"});
    ASSERT_TRUE(waitFor([&] { return !recorder.isRecording(); }));
    EXPECT_EQ(recorder.captured(), Trigger::keyCombo(kK, {ModifierKind::control, ModifierKind::option}));
    EXPECT_TRUE(keys.presses.isEmpty());
    EXPECT_TRUE(waitForEvents({}));
}

TEST_F(TriggersX11Test, CombinationOwnedByAnotherProgramIsReportedUnavailable)
{
    platform::X11GlobalHotKey otherProgram;
    ASSERT_TRUE(otherProgram.install(kJ, controlFlag | optionFlag, [] {}));
    QStringList unavailable;
    // Set before the bindings, so that a report made while they are being grabbed isn't missed.
    engine.onUnavailable = [&](const QStringList &ids) { unavailable = ids; };
    engine.setBindings({binding("taken", Trigger::keyCombo(kJ, {ModifierKind::control, ModifierKind::option}),
                                TriggerAction::openPalette()),
                        binding("free", Trigger::keyCombo(kK, {ModifierKind::control, ModifierKind::option}),
                                TriggerAction::openPalette())});
    EXPECT_TRUE(waitFor([&] { return unavailable == QStringList{"taken"}; }));
    // One refused combination must not take the others with it: the free one still fires.
    xdotoolServingEvents({"key", "ctrl+alt+k"});
    EXPECT_TRUE(waitForEvents({TriggerEvent::palette()}));
}

TEST_F(TriggersX11Test, WhileHoldArmedOnlyTheChordIsKeptAndEveryOtherKeyReachesTheFieldWithItsRelease)
{
    engine.setBindings({binding("hold", Trigger::modifierHold({ModifierKind::control, ModifierSide::right}),
                                TriggerAction::enterLeader())});
    xdotoolServingEvents({"keydown", "Control_R"});
    // Holding Control past the hold time arms the leader, and the keyboard grab is the sign that
    // this has happened.
    ASSERT_TRUE(waitFor([&] { return hook.holdsKeyboard(); }));
    xdotoolServingEvents({"key", "shift"});
    EXPECT_TRUE(waitFor([&] { return keys.releases.contains(Qt::Key_Shift); }));
    xdotoolServingEvents({"key", "b"});
    EXPECT_TRUE(waitFor([&] { return keys.releases.contains(Qt::Key_B); }));
    // Control is still down when B arrives, so the press carries a modifier and
    // contains(Qt::Key_B) wouldn't find it.
    EXPECT_TRUE(keys.pressed(Qt::Key_B));
    xdotoolServingEvents({"keyup", "Control_R"});
    EXPECT_TRUE(waitFor([&] { return keys.releases.contains(Qt::Key_Control); }));
    // Both the unbound B and the release of Control could end the leader, but only one disarm may
    // be reported.
    EXPECT_TRUE(waitForEvents({TriggerEvent::leaderArmed(TextSource::selection), TriggerEvent::leaderDisarmed()}));

    // A chord key is kept from the field, its release too.
    events.clear();
    keys.releases.clear();
    xdotoolServingEvents({"keydown", "Control_R"});
    ASSERT_TRUE(waitFor([&] { return hook.holdsKeyboard(); }));
    xdotoolServingEvents({"key", "a"});
    xdotoolServingEvents({"keyup", "Control_R"});
    EXPECT_TRUE(waitFor([&] { return keys.releases.contains(Qt::Key_Control); }));
    // The chord ends the leader without a separate disarm event, and releasing Control afterwards
    // adds none.
    EXPECT_TRUE(waitForEvents({TriggerEvent::leaderArmed(TextSource::selection), TriggerEvent::chord(kA, TextSource::selection)}));
    EXPECT_FALSE(keys.pressed(Qt::Key_A));
    EXPECT_FALSE(keys.releases.contains(Qt::Key_A));
}

TEST_F(TriggersX11Test, ShortcutWhileOurOwnWindowIsInFrontReachesThatWindow)
{
    platform::X11FrontmostApp frontmost{display};
    engine.frontmostApp = [&] { return frontmost.frontmost(); };
    // The callback refers to a local that is gone by the time TearDown types, so it is removed
    // first. The guard is declared after frontmost and therefore runs before its destruction.
    const auto forget = qScopeGuard([&] { engine.frontmostApp = nullptr; });
    engine.setBindings({binding("fix", Trigger::keyCombo(kK, {ModifierKind::control, ModifierKind::option}),
                                TriggerAction::runPreset("fix"))});
    xdotoolServingEvents({"key", "ctrl+alt+k"});
    EXPECT_TRUE(waitFor([&] { return keys.contains(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier); }));
    EXPECT_TRUE(waitForEvents({}));
}

// The main thread stalls past the verdict deadline while the leader is armed: the key it missed is typed once,
// and the next chord key is typed too instead of firing, since the engine learned that the grab was dropped.
TEST_F(TriggersX11Test, StalledMainThreadDropsTheLeaderAndAChordKeyIsOnlyTyped)
{
    engine.setBindings({binding("leader", leftAltDoubleTap, TriggerAction::enterLeader(), true)});
    ASSERT_NO_FATAL_FAILURE(armByDoubleTap());
    QProcess typing;
    // Started directly, because xdotoolServingEvents would keep answering the hook, and this test
    // needs the main thread to stay silent.
    typing.start(QStringLiteral("xdotool"), {"key", "b"});
    ASSERT_TRUE(typing.waitForStarted());
    // Stall until the hook gave up waiting for this thread and let go of the keyboard.
    QElapsedTimer stalled;
    stalled.start();
    // Spins without handling events, so the hook gets no answer and has to give up by itself. The
    // time limit keeps a hook that never lets go from hanging the test.
    while (hook.holdsKeyboard() && stalled.elapsed() < deadlineMs)
        QThread::yieldCurrentThread();
    ASSERT_FALSE(hook.holdsKeyboard());
    ASSERT_TRUE(waitFor([&] { return typing.state() == QProcess::NotRunning; }));
    // Exactly one B shows that the key was neither lost when the grab was dropped nor typed a
    // second time once the thread answered again.
    EXPECT_TRUE(waitFor([&] { return field.text() == QLatin1String("b"); })) << field.text().toStdString();
    xdotoolServingEvents({"key", "a"});
    // A is a chord key, so reaching the field as plain text proves that the leader is no longer
    // armed in the engine.
    EXPECT_TRUE(waitFor([&] { return field.text() == QLatin1String("ba"); })) << field.text().toStdString();
    EXPECT_TRUE(waitForEvents({TriggerEvent::leaderArmed(TextSource::selection), TriggerEvent::leaderDisarmed()}));
}

// A process whose hook holds the keyboard and that then stops (a debugger, SIGSTOP) frees the keyboard
// within about a second, while still stopped; when it runs again its leader has ended and a fresh hook works.
class StoppedHookTest : public TriggersX11Test {
protected:
    // Waits for the holder to print "ready", since keys sent earlier could come before its hook is
    // listening.
    void startHolder(const QString &program = QStringLiteral(TVX_HOOK_HOLDER))
    {
        holder = std::make_unique<ChildProcess>(program, QStringList(), QProcessEnvironment::systemEnvironment());
        ASSERT_TRUE(waitFor([&] { return holder->lines().contains("ready"); }));
    }
    // Counts over all the output so far, so a second arming is awaited as a count of 2, not as a
    // new line.
    int count(const char *line) const { return int(holder->lines().count(QString::fromLatin1(line))); }
    // SIGSTOP can't be caught or ignored, so the holder has no chance to release the keyboard
    // before it freezes.
    void stop() { ASSERT_EQ(::kill(pid_t(holder->process().processId()), SIGSTOP), 0); }
    // Harmless on a process that already runs, so a test can resume the holder itself and still
    // keep a guard that resumes it again on the way out.
    void resume() { ::kill(pid_t(holder->process().processId()), SIGCONT); }
    // Typing while the holder is stopped reaches the field. The first key may still go to the stopped hook,
    // which held the keyboard when it came.
    void expectTypingReachesFieldWhileStopped(const QString &text)
    {
        QProcess typing;
        typing.start(QStringLiteral("xdotool"), {"type", "--delay", "20", text});
        // Leaves out the first character, which may be lost: for "abc" the text only has to end in
        // "bc".
        EXPECT_TRUE(waitFor([&] { return field.text().endsWith(text.mid(1)); })) << field.text().toStdString();
        EXPECT_TRUE(waitFor([&] { return typing.state() == QProcess::NotRunning; }));
        // The state follows the program name in parentheses, and T means stopped. Without this
        // check, a holder that had woken up and let go by itself would pass as well.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(holder->process().processId()));
        ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
        EXPECT_TRUE(stat.readAll().contains(") T ")) << "the holder ran again meanwhile";
    }
    // Belongs to the fixture, so the holder is still there when the guard in a test body resumes
    // it and when TearDown checks plain typing.
    std::unique_ptr<ChildProcess> holder;
};

TEST_F(StoppedHookTest, StoppedWithTheLeaderArmed)
{
    ASSERT_NO_FATAL_FAILURE(startHolder());
    xdotoolServingEvents({"key", "--delay", "40", "Alt_L", "Alt_L"});
    ASSERT_TRUE(waitFor([&] { return count("armed") == 1; }));
    ASSERT_NO_FATAL_FAILURE(stop());
    // An ASSERT that leaves early would otherwise leave the holder frozen.
    const auto guard = qScopeGuard([&] { resume(); });
    expectTypingReachesFieldWhileStopped(QStringLiteral("abc"));
    resume();
    // The holder can report the end of its leader only once it runs again, although its grab was
    // gone long before.
    EXPECT_TRUE(waitFor([&] { return count("disarmed") == 1; }));
    xdotoolServingEvents({"key", "--delay", "40", "Alt_L", "Alt_L"});
    // The count must reach 2, so this arming comes from the hook as it works after the resume and
    // not from the one before the stop.
    EXPECT_TRUE(waitFor([&] { return count("armed") == 2; }));
    xdotoolServingEvents({"key", "Escape"});
    EXPECT_TRUE(waitFor([&] { return count("disarmed") == 2; }));
}

TEST_F(StoppedHookTest, StoppedAndThenAGrabbedCombinationPressed)
{
    ASSERT_NO_FATAL_FAILURE(startHolder());
    ASSERT_NO_FATAL_FAILURE(stop());
    const auto guard = qScopeGuard([&] { resume(); });
    // The display still knows the holder's grab while the process is frozen, so this press hands
    // the keyboard to a program that can't answer.
    xdotoolServingEvents({"key", "ctrl+alt+k"});
    expectTypingReachesFieldWhileStopped(QStringLiteral("xyz"));
    resume();
    // The hook comes back on a fresh connection and grabs the combination again in its own time: press it
    // until it fires (a press that comes too early only types into the field).
    EXPECT_TRUE(waitFor([&] {
        // Each attempt presses the combination and gives it half a second before the outer wait
        // tries again. Several presses may fire, so one preset or more is enough.
        xdotoolServingEvents({"key", "ctrl+alt+k"});
        return waitFor([&] { return count("preset") >= 1; }, std::chrono::milliseconds(500));
    }));
}

// The process stops on a grabbed combination before the watchdog it just started listens: the watchdog still
// frees the keyboard, from what it finds when it starts. A copy of the holder finds, beside it, a stand-in
// that starts the real watchdog only when told.
TEST_F(StoppedHookTest, StoppedOnAGrabbedCombinationBeforeItsWatchdogListens)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString copy = folder.filePath(QStringLiteral("tvx_test_hookholder"));
    // The copy has to sit in the same folder as the script written below, which it starts in place
    // of the watchdog next to the original.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TVX_HOOK_HOLDER), copy));
    const QString go = folder.filePath(QStringLiteral("go"));
    ASSERT_EQ(mkfifo(QFile::encodeName(go).constData(), 0600), 0);
    QFile standIn(folder.filePath(QStringLiteral("tavrenix-keyboard-watchdog")));
    ASSERT_TRUE(standIn.open(QIODevice::WriteOnly));
    // Opened for reading and writing, the pipe never blocks the open; the wait is bounded however the test ends.
    standIn.write(QStringLiteral("#!/bin/bash\nread -r -t 120 _ <> '%1'\nexec '%2' \"$@\"\n")
                      .arg(go, QStringLiteral(TVX_KEYBOARD_WATCHDOG)).toUtf8());
    standIn.close();
    ASSERT_TRUE(standIn.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    ASSERT_NO_FATAL_FAILURE(startHolder(copy));
    ASSERT_NO_FATAL_FAILURE(stop());
    const auto guard = qScopeGuard([&] { resume(); });
    // Pressed while the holder is frozen and its script is still waiting at the pipe, so the grab
    // begins with no watchdog listening.
    xdotoolServingEvents({"key", "ctrl+alt+k"});
    const QByteArray goPath = QFile::encodeName(go);
    ASSERT_TRUE(waitFor([&] {
        // Without blocking, opening a pipe for writing fails until a reader has it open, so the
        // outer wait retries until the script has reached its read.
        const int fd = ::open(goPath.constData(), O_WRONLY | O_NONBLOCK);
        // The newline is what ends the script's read, so all three bytes have to be written before
        // it counts as told.
        const bool told = fd >= 0 && ::write(fd, "go\n", 3) == 3;
        if (fd >= 0)
            ::close(fd);
        return told;
    }));
    // The holder stays frozen throughout, so the keyboard can only be freed by the watchdog that
    // has just started.
    expectTypingReachesFieldWhileStopped(QStringLiteral("xyz"));
}
