/*
 * Turns the keyboard hook's raw events into trigger events such as leader armed, chord, preset or
 * palette, and answers each with pass or swallow. A mouse press ends an armed leader, a recording
 * takes everything else, and what remains goes to the key-down or the modifier path. Both paths
 * look up bindings for the application noted in m_frontmostNames and share m_armed and the records
 * of presses and taps. Arming and disarming also switch the hook's exclusive mode. Trigger events
 * go out through the event queue, except the one sent when the leader times out.
 */
#include "triggerengine.h"

#include "platform/keycodes.h"
#include "platform/log.h"
#include "triggerkeys.h"
#include "triggerrecorder.h"

#include <limits>

namespace input {
namespace {

using platform::KeyEvent;
using platform::Verdict;

constexpr quint16 escapeKey = 53;
// Timing of modifiers that no binding tunes.
constexpr qint64 defaultTapThresholdMs = 300;
constexpr qint64 defaultDoubleTapWindowMs = 350;

quint64 flags(const QList<ModifierKind> &mods)
{
    quint64 result = 0;
    for (ModifierKind kind : mods)
        result |= modifierFlag(kind);
    return result;
}

// A side of `any` accepts either key of the kind; a code that is no modifier key never matches.
bool matches(const SidedModifier &mod, quint16 keyCode)
{
    const auto key = modifierKey(keyCode);
    return key && key->kind == mod.kind && (mod.side == ModifierSide::any || mod.side == key->side);
}

} // namespace

TriggerEngine::TriggerEngine(platform::KeyboardHook &hook, TriggerClock &clock) : m_hook(hook), m_clock(clock)
{
    m_hook.setUnavailableHandler([this](const std::vector<platform::KeyCombo> &combos) { reportUnavailable(combos); });
    m_hook.setGrabLostHandler([this] { grabLost(); });
}

TriggerEngine::~TriggerEngine()
{
    stop();
    // Both handlers capture this object, while the hook belongs to the caller and can live on, so
    // they are taken back here.
    m_hook.setUnavailableHandler({});
    m_hook.setGrabLostHandler({});
}

bool TriggerEngine::start()
{
    if (m_hook.isRunning())
        return true;
    if (!m_hook.start([this](const KeyEvent &event) { return handle(event); }))
        return false;
    // Bindings, a cancel handler or a recording may have been set before the start, so the hook is
    // given the combinations and the exclusive state now.
    updateGrabs();
    updateExclusive();
    return true;
}

void TriggerEngine::stop()
{
    if (!m_hook.isRunning())
        return;
    m_hook.stop();
    disarm();
}

void TriggerEngine::setBindings(const QList<KeyBinding> &bindings)
{
    m_bindings = bindings;
    updateGrabs();
}

void TriggerEngine::setRecordingHandler(RecordingHandler handler)
{
    m_recordingHandler = std::move(handler);
    updateExclusive();
}

void TriggerEngine::setCancelHandler(std::function<void()> handler)
{
    // The Escape grab depends only on whether a handler exists, so swapping one handler for
    // another leaves the grabs alone.
    const bool changed = bool(handler) != bool(m_cancelHandler);
    m_cancelHandler = std::move(handler);
    if (changed)
        updateGrabs();
}

Verdict TriggerEngine::handle(const KeyEvent &event)
{
    if (event.type == KeyEvent::Type::mouseDown) {
        if (m_armed) {
            disarm();
            emitEvent(TriggerEvent::leaderDisarmed());
        }
        return Verdict::pass;
    }
    if (m_recordingHandler) {
        // The handler runs from the event queue, after the key has been answered. By then the
        // recording may have ended, hence the second check inside.
        QMetaObject::invokeMethod(
            this,
            [this, event] {
                if (m_recordingHandler)
                    m_recordingHandler(event.type, event.keyCode, event.flags);
            },
            Qt::QueuedConnection);
        return Verdict::swallow;
    }
    // Settled before the frontmost application is asked for, so plain typing skips that query.
    if (event.type == KeyEvent::Type::keyDown && changesNothing(event))
        return Verdict::pass;
    const auto front = frontmostApp ? frontmostApp() : std::nullopt;
    // Keys typed into our own windows pass untouched unless acceptsSelfEvents is set and agrees.
    // With no known frontmost application the event is still handled.
    if (front && platform::isOwnApplication(*front) && !(acceptsSelfEvents && acceptsSelfEvents()))
        return Verdict::pass;
    // Must be set before either path runs: firstBinding tests application scopes against these
    // names, an empty list when the application is unknown.
    m_frontmostNames = front ? front->names() : QStringList();
    if (event.type == KeyEvent::Type::flagsChanged) {
        handleFlagsChanged(event);
        return Verdict::pass;
    }
    return handleKeyDown(event);
}

Verdict TriggerEngine::handleKeyDown(const KeyEvent &event)
{
    const quint64 mods = event.flags & platform::KeyCodes::modifierFlags;
    // A modifier used with another key is no tap: after Ctrl down, C down, C up, Ctrl up, the
    // release finds this mark and is not counted.
    for (auto &[code, press] : m_modDown)
        press.sawOtherKey = true;
    // The two taps of a double-tap must follow each other directly; a key typed between them
    // starts the count again.
    m_lastTapAt.clear();

    if (!m_armed) {
        // Bare Escape reaches the cancel handler only while no leader is armed; with one armed,
        // Escape ends the leader and the cancel handler is not called.
        if (event.keyCode == escapeKey && mods == 0 && m_cancelHandler) {
            m_cancelHandler();
            return Verdict::swallow;
        }
        const KeyBinding *binding = comboBinding(event.keyCode, mods);
        if (!binding)
            return Verdict::pass;
        activate(*binding);
        return Verdict::swallow;
    }

    if (event.keyCode == escapeKey) {
        disarm();
        emitEvent(TriggerEvent::leaderDisarmed());
        return Verdict::swallow;
    }
    ArmedState &armed = *m_armed;
    quint64 blocking = platform::KeyCodes::modifierFlags;
    // The held leader key shows up in the flags of every key pressed with it, so its kind is
    // excused. With Ctrl as the held key, Ctrl plus a chord key counts, but Ctrl+Shift plus that
    // key does not.
    if (armed.holdKeyCode)
        blocking &= ~modifierFlag(modifierKey(*armed.holdKeyCode)->kind);
    if ((event.flags & blocking) == 0 && m_chords.contains(event.keyCode)) {
        // `armed` refers into m_armed, which disarm empties, so the source is read first; the
        // passthrough setting below is read early for the same reason.
        const TextSource source = armed.binding.effectiveSource();
        disarm();
        emitEvent(TriggerEvent::chord(event.keyCode, source));
        return Verdict::swallow;
    }
    const bool passthrough = armed.binding.tuning.unboundKeyPassthrough;
    if (armed.holdKeyCode) {
        // A held leader survives an unbound key and can still take a chord, but its release no
        // longer counts as a tap. A leader without a held key ends at the first unbound key.
        armed.sawKey = true;
    } else {
        disarm();
        emitEvent(TriggerEvent::leaderDisarmed());
    }
    return passthrough ? Verdict::pass : Verdict::swallow;
}

void TriggerEngine::handleFlagsChanged(const KeyEvent &event)
{
    const auto key = modifierKey(event.keyCode);
    if (!key)
        return;
    // The display's own time of the event: a main thread that is late to handle it does not stretch a tap.
    const qint64 now = event.timeMs > 0 ? event.timeMs : m_clock.nowMs();
    const quint16 code = event.keyCode;

    // The flag of the key's kind being set marks a press; when it is clear, the rest of the
    // function handles a release.
    if (event.flags & modifierFlag(key->kind)) {
        m_modDown[code] = ModifierPress{now, false};
        if (const KeyBinding *hold = holdBinding(code)) {
            const KeyBinding binding = *hold;
            arm(binding, code);
            // Only a leader binding announces itself on the press. For other actions nothing is
            // emitted until the release, the time-out or a chord decides.
            if (binding.action.as<TriggerAction::EnterLeader>())
                emitEvent(TriggerEvent::leaderArmed(binding.effectiveSource()));
            scheduleTimeout(binding.tuning.leaderTimeoutMs);
        }
        return;
    }

    const auto press = m_modDown.find(code);
    const bool pressed = press != m_modDown.end();
    // A release whose press was not recorded counts as held for the longest possible time, so it
    // can never pass as a tap.
    const qint64 held = pressed ? now - press->second.at : std::numeric_limits<qint64>::max();
    const bool clean = pressed && !press->second.sawOtherKey;
    if (pressed)
        m_modDown.erase(press);

    if (m_armed && m_armed->holdKeyCode == code) {
        const KeyBinding &binding = m_armed->binding;
        // With a threshold of 300 ms, a release after 299 ms and no other key runs the preset or
        // opens the palette; one after 300 ms just ends the leader.
        if (m_armed->sawKey || held >= binding.tuning.tapThresholdMs)
            emitEvent(TriggerEvent::leaderDisarmed());
        else if (const auto *run = binding.action.as<TriggerAction::RunPreset>())
            emitEvent(TriggerEvent::preset(run->id, binding.effectiveSource()));
        else
            emitEvent(TriggerEvent::palette());
        // Comes last because `binding` refers into m_armed. The release then goes on below, where
        // it may also count towards a double-tap.
        disarm();
    }

    const KeyBinding *tuned = doubleTapBinding(code);
    // The double-tap binding's timing goes first, then the hold binding's, then the defaults.
    if (!tuned)
        tuned = holdBinding(code);
    const qint64 threshold = tuned ? tuned->tuning.tapThresholdMs : defaultTapThresholdMs;
    const qint64 window = tuned ? tuned->tuning.doubleTapWindowMs : defaultDoubleTapWindowMs;

    if (!(held < threshold && clean)) {
        // A long or mixed press also forgets an earlier tap, so tap, long press, tap is not a
        // double-tap.
        m_lastTapAt.erase(code);
        return;
    }
    const auto lastTap = m_lastTapAt.find(code);
    // The window runs from release to release. At 350 ms, taps released at 1000 and 1349 make a
    // pair; a second release at 1350 becomes the first tap of a new one.
    if (lastTap == m_lastTapAt.end() || now - lastTap->second >= window) {
        m_lastTapAt[code] = now;
        return;
    }
    // Both taps are used up, so a third quick tap starts a new pair instead of firing again.
    m_lastTapAt.erase(lastTap);
    if (const KeyBinding *doubleTap = doubleTapBinding(code))
        activate(*doubleTap);
}

template <class Match>
const KeyBinding *TriggerEngine::firstBinding(Match match) const
{
    // List order is priority: the first enabled binding that matches and whose scope covers the
    // frontmost application wins. The pointer leads into m_bindings, so it must not be kept across
    // setBindings.
    for (const KeyBinding &binding : m_bindings) {
        if (binding.enabled && match(binding.trigger) && binding.appScope.matchesAny(m_frontmostNames))
            return &binding;
    }
    return nullptr;
}

// Most keys are plain typing: with no leader armed, no modifier press or tap for them to spoil and no
// combination of any scope they could be, they change nothing, whichever application is in front.
bool TriggerEngine::changesNothing(const KeyEvent &event) const
{
    if (m_armed || !m_modDown.empty() || !m_lastTapAt.empty() || (event.keyCode == escapeKey && m_cancelHandler))
        return false;
    const quint64 mods = event.flags & platform::KeyCodes::modifierFlags;
    return std::none_of(m_bindings.begin(), m_bindings.end(), [&](const KeyBinding &binding) {
        const auto *combo = binding.trigger.as<Trigger::KeyCombo>();
        return binding.enabled && combo && combo->key == event.keyCode && flags(combo->mods) == mods;
    });
}

const KeyBinding *TriggerEngine::holdBinding(quint16 keyCode) const
{
    return firstBinding([&](const Trigger &trigger) {
        const auto *hold = trigger.as<Trigger::ModifierHold>();
        return hold && matches(hold->mod, keyCode);
    });
}

const KeyBinding *TriggerEngine::doubleTapBinding(quint16 keyCode) const
{
    return firstBinding([&](const Trigger &trigger) {
        const auto *doubleTap = trigger.as<Trigger::ModifierDoubleTap>();
        return doubleTap && matches(doubleTap->mod, keyCode);
    });
}

// The modifiers must be exactly equal, so a binding for Ctrl and a key does not answer Ctrl+Shift
// and that key.
const KeyBinding *TriggerEngine::comboBinding(quint16 keyCode, quint64 mods) const
{
    return firstBinding([&](const Trigger &trigger) {
        const auto *combo = trigger.as<Trigger::KeyCombo>();
        return combo && combo->key == keyCode && flags(combo->mods) == mods;
    });
}

// A combination or a double-tap: runs its preset, opens the palette, or arms the leader.
void TriggerEngine::activate(const KeyBinding &binding)
{
    if (const auto *run = binding.action.as<TriggerAction::RunPreset>()) {
        emitEvent(TriggerEvent::preset(run->id, binding.effectiveSource()));
    } else if (binding.action.as<TriggerAction::OpenPalette>()) {
        emitEvent(TriggerEvent::palette());
    } else {
        // With no held key there is no release to end this leader; the next key, a mouse press, a
        // lost grab or the time-out does.
        arm(binding, std::nullopt);
        scheduleTimeout(binding.tuning.leaderTimeoutMs);
        emitEvent(TriggerEvent::leaderArmed(binding.effectiveSource()));
    }
}

void TriggerEngine::arm(const KeyBinding &binding, std::optional<quint16> holdKeyCode)
{
    m_armed = ArmedState{binding, false, holdKeyCode};
    updateExclusive();
}

void TriggerEngine::scheduleTimeout(qint64 ms)
{
    m_clock.startTimeout(ms, [this] {
        if (!m_armed)
            return;
        // Disarmed before the event goes out, so a handler that looks at the engine or arms it
        // again finds the leader already ended. No key is waiting here, so the handler is called
        // directly.
        disarm();
        if (onEvent)
            onEvent(TriggerEvent::leaderDisarmed());
    });
}

void TriggerEngine::disarm()
{
    m_clock.cancelTimeout();
    const bool wasArmed = m_armed.has_value();
    m_armed.reset();
    if (wasArmed)
        updateExclusive();
}

void TriggerEngine::emitEvent(const TriggerEvent &event)
{
    // Delivered after the key is decided, so no slow work runs while the keyboard waits.
    QMetaObject::invokeMethod(
        this,
        [this, event] {
            if (onEvent)
                onEvent(event);
        },
        Qt::QueuedConnection);
}

// The hook let keys through on its own (the main thread answered too late, or its display connection was
// lost): a later chord key would reach the application as well, so the leader ends here.
void TriggerEngine::grabLost()
{
    if (m_armed) {
        disarm();
        emitEvent(TriggerEvent::leaderDisarmed());
    }
    // Repeated even when no leader was armed, because a recording may still need the keyboard to
    // itself.
    updateExclusive();
}

void TriggerEngine::updateGrabs()
{
    std::vector<platform::KeyCombo> combos;
    // Bindings for different applications may share a combination; the hook gets it once, and
    // comboBinding picks between them when the key arrives.
    const auto add = [&](platform::KeyCombo combo) {
        if (std::find(combos.begin(), combos.end(), combo) == combos.end())
            combos.push_back(combo);
    };
    for (const KeyBinding &binding : m_bindings) {
        if (const auto *combo = binding.trigger.as<Trigger::KeyCombo>(); combo && binding.enabled)
            add({combo->key, flags(combo->mods)});
    }
    if (m_cancelHandler)
        add({escapeKey, 0});
    m_hook.setCombos(combos);
    // Empties the list of taken shortcuts for the new set; later reports from the hook fill it
    // again.
    reportUnavailable({});
}

void TriggerEngine::updateExclusive()
{
    // Worked out from both reasons each time, so ending a leader during a recording, or the
    // reverse, does not release the keyboard early.
    m_hook.setExclusive(m_armed.has_value() || bool(m_recordingHandler));
}

// Translates combinations back to binding ids; one taken combination names every enabled binding
// that uses it.
void TriggerEngine::reportUnavailable(const std::vector<platform::KeyCombo> &combos)
{
    QStringList ids;
    for (const KeyBinding &binding : m_bindings) {
        const auto *combo = binding.trigger.as<Trigger::KeyCombo>();
        if (!combo || !binding.enabled)
            continue;
        if (std::find(combos.begin(), combos.end(), platform::KeyCombo{combo->key, flags(combo->mods)}) != combos.end())
            ids.append(binding.id);
    }
    if (ids == m_unavailable)
        return;
    for (const QString &id : ids) {
        // Only newly taken shortcuts are logged: going from A to A and B logs B, while
        // onUnavailable receives both.
        if (!m_unavailable.contains(id))
            platform::log(QStringLiteral("phím tắt ") + id + QStringLiteral(" đã bị chương trình khác chiếm"));
    }
    m_unavailable = ids;
    if (onUnavailable)
        onUnavailable(m_unavailable);
}

// Lets the recorder switch the engine's recording mode on and off. The callbacks hold plain
// references, so both objects must outlive their use.
void feedRecorder(TriggerEngine &engine, TriggerRecorder &recorder)
{
    recorder.onStart = [&engine, &recorder] {
        engine.setRecordingHandler([&recorder](platform::KeyEvent::Type type, quint16 code, quint64 flags) {
            if (!recorder.isRecording())
                return;
            if (type == platform::KeyEvent::Type::flagsChanged)
                recorder.handleFlagsChanged(code, flags);
            else if (type == platform::KeyEvent::Type::keyDown)
                recorder.handleKeyDown(code, flags);
        });
    };
    recorder.onStop = [&engine] { engine.setRecordingHandler({}); };
    recorder.canRecord = [&engine] { return engine.isRunning(); };
}

} // namespace input
