#pragma once

#include "script/javascriptcore.h"
#include "script/scriptrunner.h"

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

class QEventLoop;
class QNetworkAccessManager;
class QTimer;

namespace script {

/// The time-out message of a run limited to `limit` (whole seconds, rounded up).
QString timedOutMessage(std::chrono::milliseconds limit);

/// The one-time completion of a run, shared by the caller, the run's thread and the deadline's thread.
class RunState {
public:
    explicit RunState(ScriptRunner::Completion done) : m_done(std::move(done)) {}

    /// Completes the run with `result` unless it is already complete. Any thread.
    void finish(const Result<QString> &result);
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

/// One run on its own thread: the engine, the host API and the event loop that carries timers and HTTP
/// completions. Created, executed and destroyed on that thread.
class ScriptRun : public QObject {
public:
    ScriptRun(std::shared_ptr<RunState> state, ScriptRunner::Env env, ScriptRunner::LogReceiver onLog,
              std::chrono::milliseconds limit, std::chrono::steady_clock::time_point deadline,
              std::chrono::milliseconds fetchTimeout = ScriptRunner::fetchTimeLimit);
    ~ScriptRun() override;

    /// Runs the library, the script and `process`, then the event loop until the run completes.
    void execute(const QString &script, const QString &input);

private:
    struct Timer {
        QTimer *timer = nullptr;
        jsc::Value callback;
        bool repeats = false;
    };

    /// Evaluates the library and the script and calls `process`, up to waiting on its promise.
    void begin(const QString &script, const QString &input);
    bool finished() const { return m_state->isFinished(); }
    /// False once the run is complete or past its deadline: host functions stop working for it then.
    bool isLive() const { return !finished() && std::chrono::steady_clock::now() < m_deadline; }
    /// Makes the engine stop the script once the run has completed (stopped by its caller) or its time is up;
    /// before every entry into the engine.
    void arm();
    /// Completes the run after a failed entry into the engine: the time-out when the limit stopped it,
    /// else the exception's text.
    void fail(const jsc::Completion &completion);
    /// The user message of a thrown value: its message (or its text) and the line it names.
    QString describe(JSValueRef exception);
    /// The result text of `process`'s value; a failure when there is none or converting it throws.
    Result<QString> stringify(JSValueRef value);

    void install();
    void installConsole();
    void installContext();
    void installFiles();
    void installFetch();
    void installTimers();
    JSValueRef fetch(const jsc::Call &call);
    JSValueRef schedule(const jsc::Call &call, bool repeats);
    void fire(int id);
    void release();

    std::shared_ptr<RunState> m_state;
    ScriptRunner::Env m_env;
    ScriptRunner::LogReceiver m_onLog;
    std::chrono::milliseconds m_limit;
    std::chrono::steady_clock::time_point m_deadline;
    std::chrono::milliseconds m_fetchTimeout;
    // Declared first so that everything holding engine values below is destroyed before it.
    std::unique_ptr<jsc::Context> m_context;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::map<int, Timer> m_timers;
    int m_nextTimerID = 1;
};

} // namespace script
