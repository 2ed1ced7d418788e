#pragma once

#include "script/javascriptcore.h"
#include "script/runstate.h"
#include "script/scriptprotocol.h"
#include "script/scriptrunner.h"

#include <QObject>

#include <chrono>
#include <map>
#include <memory>

class QEventLoop;
class QNetworkAccessManager;
class QTimer;

namespace script {

/// One run in the script helper: the engine, the host API and the event loop that carries timers and HTTP
/// completions. Created, executed and destroyed on one thread.
class ScriptRun : public QObject {
public:
    /// A run of `request` (its script and input aside) that ends by `deadline`.
    ScriptRun(std::shared_ptr<RunState> state, const ScriptProtocol::Request &request,
              ScriptRunner::LogReceiver onLog, std::chrono::steady_clock::time_point deadline);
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
    QString m_libraryPath;
    // Declared first so that everything holding engine values below is destroyed before it.
    std::unique_ptr<jsc::Context> m_context;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::map<int, Timer> m_timers;
    int m_nextTimerID = 1;
};

} // namespace script
