#include "onboarding/stepclock.h"

#include <QTimer>

namespace onboarding {

void SteadyStepClock::after(qint64 ms, QObject *context, std::function<void()> step)
{
    // Precise: the beats are 75 ms apart at their closest, and the coarse default may fire 5 % late.
    QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, context, std::move(step));
}

} // namespace onboarding
