#pragma once

#include "script/scriptrunner.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

class QEventLoop;

namespace script {

/// The one-time completion of a run, shared by whoever may complete it: the run, its deadline, its caller.
class RunState {
public:
    explicit RunState(ScriptRunner::Completion done) : m_done(std::move(done)) {}

    /// Completes the run with `result` unless it is already complete; true when this call completed it.
    /// Any thread.
    bool finish(const Result<QString> &result);
    bool isFinished() const;
    /// Blocks until the run is complete or `deadline` passes; true when it completed.
    bool waitUntilFinished(std::chrono::steady_clock::time_point deadline);
    /// The run thread's event loop, stopped on completion; null when it no longer runs.
    void setLoop(QEventLoop *loop);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_finishedChanged;
    bool m_finished = false;
    QEventLoop *m_loop = nullptr;
    ScriptRunner::Completion m_done;
};

} // namespace script
