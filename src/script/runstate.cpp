/*
 * Lets several threads race to complete one run: the first finish() to take the lock wins, wakes
 * the waiting threads and the run's event loop, and later calls return false.
 */
#include "runstate.h"

#include <QEventLoop>

namespace script {

bool RunState::finish(const Result<QString> &result)
{
    ScriptRunner::Completion done;
    {
        std::lock_guard lock(m_lock);
        if (m_finished)
            return false;
        m_finished = true;
        done = std::move(m_done);
        if (m_loop)
            QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
    }
    m_finishedChanged.notify_all();
    // Called with the lock released, so that the callback can use this object without a deadlock.
    if (done)
        done(result);
    return true;
}

bool RunState::isFinished() const
{
    std::lock_guard lock(m_lock);
    return m_finished;
}

bool RunState::waitUntilFinished(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_lock);
    return m_finishedChanged.wait_until(lock, deadline, [this] { return m_finished; });
}

void RunState::setLoop(QEventLoop *loop)
{
    std::lock_guard lock(m_lock);
    m_loop = loop;
}

} // namespace script
