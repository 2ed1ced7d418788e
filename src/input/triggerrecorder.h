#pragma once

#include "model/trigger.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace input {

/// Records a new shortcut from what the user presses: a combination, a modifier held alone, or a modifier
/// double-tapped. It does not watch the keyboard itself: while it records, the shell routes the trigger
/// engine's raw events to `handleKeyDown` and `handleFlagsChanged`. Main thread.
class TriggerRecorder final : public QObject {
    Q_OBJECT
public:
    /// The process's recorder, shown by the settings window and the onboarding; created on first use.
    static TriggerRecorder &shared();
    /// A recorder reading time from `nowMs` (milliseconds on a monotonic clock).
    explicit TriggerRecorder(std::function<qint64()> nowMs);

    bool isRecording() const { return m_isRecording; }
    /// Guidance under the recording control; empty when idle.
    const QString &hint() const { return m_hint; }
    /// The trigger recorded last; cleared by `start`.
    const std::optional<Trigger> &captured() const { return m_captured; }
    /// Whoever took the recorded trigger empties it, so that the same trigger recorded again is a change.
    void clearCaptured();

    void start();
    void stop();
    void handleKeyDown(quint16 code, quint64 flags);
    void handleFlagsChanged(quint16 code, quint64 flags);

    /// The kinds whose flags are set, always in the order Ctrl, Alt, Shift, Super.
    static QList<ModifierKind> modifiers(quint64 flags);

    std::function<void()> onStart;
    std::function<void()> onStop;
    std::function<bool()> canRecord;

    static constexpr qint64 holdThresholdMs = 300;
    static constexpr qint64 doubleTapWindowMs = 350;

signals:
    /// Any of isRecording, hint or captured changed.
    void changed();

private:
    void setHint(const QString &hint);
    /// Keeps `trigger` as the recording and stops.
    void capture(const Trigger &trigger);

    std::function<qint64()> m_nowMs;
    bool m_isRecording = false;
    QString m_hint;
    std::optional<Trigger> m_captured;
    struct ModifierPress {
        qint64 at = 0;
        bool sawOtherKey = false;
    };
    std::map<quint16, ModifierPress> m_modDown;
    std::map<quint16, qint64> m_lastTapAt;
};

} // namespace input
