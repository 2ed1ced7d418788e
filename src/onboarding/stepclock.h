#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

namespace onboarding {

/// The time source and the waits of the onboarding's scripted animations, so that tests can drive time.
/// Main thread.
class StepClock {
public:
    StepClock() = default;
    StepClock(const StepClock &) = delete;
    StepClock &operator=(const StepClock &) = delete;
    virtual ~StepClock() = default;

    /// Milliseconds on a monotonic clock.
    virtual qint64 nowMs() const = 0;
    /// Runs `step` once, `ms` milliseconds from now; dropped when `context` is destroyed first, which is how a
    /// running script is cancelled.
    virtual void after(qint64 ms, QObject *context, std::function<void()> step) = 0;
};

/// The real clock: a monotonic timer and single-shot timers on the main event loop.
class SteadyStepClock final : public StepClock {
public:
    SteadyStepClock() { m_elapsed.start(); }
    qint64 nowMs() const override { return m_elapsed.elapsed(); }
    void after(qint64 ms, QObject *context, std::function<void()> step) override;

private:
    QElapsedTimer m_elapsed;
};

} // namespace onboarding
