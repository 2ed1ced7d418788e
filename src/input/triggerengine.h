#pragma once

#include "input/triggerclock.h"
#include "input/triggerevent.h"
#include "model/keybinding.h"
#include "platform/frontmostapp.h"
#include "platform/keyboardhook.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace input {

/// Turns the keyboard of every application into trigger events by the user's bindings: key combinations,
/// a modifier held or double-tapped alone, and the leader state in which one more key (a chord key) picks
/// a preset. Decides which keys the hook holds back. One per process, owned by the shell; main thread.
class TriggerEngine final : public QObject {
    Q_OBJECT
public:
    using RecordingHandler = std::function<void(platform::KeyEvent::Type type, quint16 keyCode, quint64 flags)>;

    TriggerEngine(platform::KeyboardHook &hook, TriggerClock &clock);
    ~TriggerEngine() override;

    /// Starts the hook; true when it runs (also when it already ran), false when the display refuses.
    bool start();
    /// Stops the hook and disarms; no event is emitted.
    void stop();
    bool isRunning() const { return m_hook.isRunning(); }

    const QList<KeyBinding> &bindings() const { return m_bindings; }
    void setBindings(const QList<KeyBinding> &bindings);
    /// The keys that pick a preset while the leader is armed; only membership counts.
    void setChords(const QMap<quint16, QString> &chords) { m_chords = chords; }

    /// While set, every key press and modifier change goes to it, and nothing else happens.
    void setRecordingHandler(RecordingHandler handler);
    /// Called on a bare Escape while nothing is armed (a request runs); swallows that Escape.
    void setCancelHandler(std::function<void()> handler);

    /// The ids of enabled bindings whose key combination another program owns.
    const QStringList &unavailableBindings() const { return m_unavailable; }

    /// Receives every event, on the main thread, after the key that caused it was decided.
    std::function<void(const TriggerEvent &)> onEvent;
    /// Asked while our own window is in front: true lets the engine handle the event.
    std::function<bool()> acceptsSelfEvents;
    /// Called when the set of unavailable bindings changes.
    std::function<void(const QStringList &ids)> onUnavailable;
    /// The frontmost application, asked once per event; absent when unknown. Events pass untouched while it
    /// is this application (one of our own windows is in front), unless `acceptsSelfEvents` says otherwise.
    std::function<std::optional<platform::RunningApp>()> frontmostApp;

    /// Decides one event from the hook.
    platform::Verdict handle(const platform::KeyEvent &event);

private:
    struct ArmedState {
        KeyBinding binding;
        bool sawKey = false;
        std::optional<quint16> holdKeyCode;
    };
    struct ModifierPress {
        qint64 at = 0;
        bool sawOtherKey = false;
    };

    platform::Verdict handleKeyDown(const platform::KeyEvent &event);
    void handleFlagsChanged(const platform::KeyEvent &event);
    const KeyBinding *holdBinding(quint16 keyCode) const;
    const KeyBinding *doubleTapBinding(quint16 keyCode) const;
    const KeyBinding *comboBinding(quint16 keyCode, quint64 mods) const;
    bool changesNothing(const platform::KeyEvent &event) const;
    template <class Match>
    const KeyBinding *firstBinding(Match match) const;
    void activate(const KeyBinding &binding);
    void arm(const KeyBinding &binding, std::optional<quint16> holdKeyCode);
    void scheduleTimeout(qint64 ms);
    void disarm();
    void emitEvent(const TriggerEvent &event);
    void grabLost();
    void updateGrabs();
    void updateExclusive();
    void reportUnavailable(const std::vector<platform::KeyCombo> &combos);

    platform::KeyboardHook &m_hook;
    TriggerClock &m_clock;
    QList<KeyBinding> m_bindings;
    QMap<quint16, QString> m_chords;
    RecordingHandler m_recordingHandler;
    std::function<void()> m_cancelHandler;
    QStringList m_unavailable;
    std::optional<ArmedState> m_armed;
    std::map<quint16, ModifierPress> m_modDown;
    std::map<quint16, qint64> m_lastTapAt;
    QStringList m_frontmostNames;   // of the application in front during the event being handled
};

class TriggerRecorder;

/// Routes the engine's raw keys to `recorder` while it records, and lets it record only while the engine runs.
void feedRecorder(TriggerEngine &engine, TriggerRecorder &recorder);

} // namespace input
