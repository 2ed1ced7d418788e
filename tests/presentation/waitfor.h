#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

/// Runs the event loop until `condition` holds or `timeoutMs` has passed; true when it holds.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
