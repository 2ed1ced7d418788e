/*
 * Keeps a mutex-guarded list of expected key events, each matched at most once and dropped after
 * its deadline.
 */
#include "syntheticeventmarker.h"

#include <algorithm>

namespace platform {

void SyntheticEventMarker::expect(unsigned keycode, bool press)
{
    QMutexLocker lock(&m_mutex);
    m_expected.push_back({keycode, press, QDeadlineTimer(expiryMs)});
}

bool SyntheticEventMarker::consume(unsigned keycode, bool press)
{
    QMutexLocker lock(&m_mutex);
    std::erase_if(m_expected, [](const Expected &e) { return e.deadline.hasExpired(); });
    const auto it = std::find_if(m_expected.begin(), m_expected.end(),
                                 [&](const Expected &e) { return e.keycode == keycode && e.press == press; });
    if (it == m_expected.end())
        return false;
    // Removes one entry only: after two identical expect calls, two consume calls within the
    // deadline succeed and a third returns false.
    m_expected.erase(it);
    return true;
}

} // namespace platform
