#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

namespace presentation {

/// The time source and the delayed steps of the card stack, so that tests can drive time. Main thread.
class PreviewClock {
public:
    PreviewClock() = default;
    PreviewClock(const PreviewClock &) = delete;
    PreviewClock &operator=(const PreviewClock &) = delete;
    virtual ~PreviewClock() = default;

    /// Milliseconds on a monotonic clock.
    virtual qint64 nowMs() const = 0;
    /// Runs `step` once, `ms` milliseconds from now; dropped when `context` is destroyed first.
    virtual void after(qint64 ms, QObject *context, std::function<void()> step) = 0;
};

/// The real clock: a monotonic timer and single-shot timers on the main event loop.
class SteadyPreviewClock final : public PreviewClock {
public:
    SteadyPreviewClock() { m_elapsed.start(); }
    qint64 nowMs() const override { return m_elapsed.elapsed(); }
    void after(qint64 ms, QObject *context, std::function<void()> step) override;

private:
    QElapsedTimer m_elapsed;
};

} // namespace presentation
