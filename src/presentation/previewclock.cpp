#include "presentation/previewclock.h"

#include <QTimer>

namespace presentation {

void SteadyPreviewClock::after(qint64 ms, QObject *context, std::function<void()> step)
{
    // Precise: the coarse default may fire up to 5 % late, which shows in the short fade steps.
    QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, context, std::move(step));
}

} // namespace presentation
