#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>
#include <vector>

/// A clock that moves only when the test advances it, for any clock interface made of `nowMs()` and
/// `after(ms, context, step)` (the onboarding's and the cards' alike). Due steps run in time order, ties in
/// the order given; a step whose context is gone is dropped.
template <class Clock>
class FakeClock final : public Clock {
public:
    qint64 nowMs() const override { return m_now; }

    void after(qint64 ms, QObject *context, std::function<void()> step) override
    {
        m_pending.push_back({m_now + ms, m_order++, context, std::move(step)});
    }

    /// Moves time to `ms` from the start, running every step that falls due on the way (also steps they add).
    void advanceTo(qint64 ms)
    {
        for (;;) {
            auto next = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
                if (it->due <= ms && (next == m_pending.end() || std::pair(it->due, it->order) < std::pair(next->due, next->order)))
                    next = it;
            if (next == m_pending.end())
                break;
            Pending due = std::move(*next);
            m_pending.erase(next);
            m_now = due.due;
            if (due.context)
                due.step();
        }
        m_now = ms;
    }
    void advanceBy(qint64 ms) { advanceTo(m_now + ms); }

    /// Steps still waiting whose context is alive.
    int pendingCount() const
    {
        int count = 0;
        for (const Pending &pending : m_pending)
            count += pending.context ? 1 : 0;
        return count;
    }

private:
    struct Pending {
        qint64 due;
        qint64 order;
        QPointer<QObject> context;
        std::function<void()> step;
    };
    qint64 m_now = 0;
    qint64 m_order = 0;
    std::vector<Pending> m_pending;
};
