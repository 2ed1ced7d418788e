#include "triggerclock.h"

#include <algorithm>
#include <limits>

namespace input {

SteadyTriggerClock::SteadyTriggerClock()
{
    m_elapsed.start();
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // The action may start a new time-out; take it out first.
        auto action = std::exchange(m_action, {});
        if (action)
            action();
    });
}

void SteadyTriggerClock::startTimeout(qint64 ms, std::function<void()> action)
{
    m_action = std::move(action);
    m_timer.start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
}

void SteadyTriggerClock::cancelTimeout()
{
    m_timer.stop();
    m_action = {};
}

} // namespace input
