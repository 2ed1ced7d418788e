#pragma once

#include <QObject>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace input {

/// The time source and the one pending time-out of the trigger engine, so that tests can drive time.
/// Main thread.
class TriggerClock {
public:
    TriggerClock() = default;
    TriggerClock(const TriggerClock &) = delete;
    TriggerClock &operator=(const TriggerClock &) = delete;
    virtual ~TriggerClock() = default;

    /// Milliseconds on a monotonic clock.
    virtual qint64 nowMs() const = 0;
    /// Runs `action` once after `ms` milliseconds, replacing any pending one.
    virtual void startTimeout(qint64 ms, std::function<void()> action) = 0;
    virtual void cancelTimeout() = 0;
};

/// The real clock: a monotonic timer and a single-shot QTimer on the main thread.
class SteadyTriggerClock final : public TriggerClock {
public:
    SteadyTriggerClock();
    qint64 nowMs() const override { return m_elapsed.elapsed(); }
    void startTimeout(qint64 ms, std::function<void()> action) override;
    void cancelTimeout() override;

private:
    QElapsedTimer m_elapsed;
    QTimer m_timer;
    std::function<void()> m_action;
};

} // namespace input
