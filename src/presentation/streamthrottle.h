#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>

namespace presentation {

class HUDState;

/// Hands the last 400 characters of a streamed answer to the HUD's streaming box at most once per
/// interval. Created and stopped on the main thread; `append` may be called from any thread.
class StreamThrottle final : public QObject {
    Q_OBJECT

public:
    /// Starts ticking at once; each tick posts the tail to `state` when text arrived since the last one.
    StreamThrottle(std::chrono::milliseconds interval, HUDState &state);

    /// Adds one delta. Any thread.
    void append(const QString &text);
    /// Posts the current tail to the HUD when it has changed. Main thread.
    void flush();
    /// Ends the ticking and flushes once more. Main thread.
    void stop();

    /// How many user-perceived characters of the answer the tail keeps.
    static constexpr int tailLength = 400;

private:
    QMutex m_lock;
    QString m_buffer;
    bool m_dirty = false;
    QTimer m_timer;
    QPointer<HUDState> m_state;
};

/// The last `count` user-perceived characters (grapheme clusters) of `text`, all of it when shorter.
QString lastGraphemes(const QString &text, int count);

} // namespace presentation
