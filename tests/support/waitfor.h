#pragma once

#include <QDeadlineTimer>
#include <QTest>

#include <chrono>
#include <functional>

/// Runs the event loop until `condition` holds or `deadline` has passed, and says whether it held (it is
/// asked once more when the deadline passes). The default is generous because a loaded two-core machine can
/// be slow; a wait ends as soon as the condition holds. Each step is a QTest::qWait, which keeps handling
/// events for its whole length, those posted meanwhile included (a single processEvents pass does not).
inline bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds deadline = std::chrono::seconds(30))
{
    const QDeadlineTimer end(deadline);
    for (;;) {
        if (condition())
            return true;
        if (end.hasExpired())
            return false;
        QTest::qWait(10);
    }
}
