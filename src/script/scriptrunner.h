#pragma once

#include "platform/result.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace script {

/// Collects the console lines of one run for a caller that shows them. Keeps the first `maxLines`
/// lines, each cut at `maxLineLength` characters, then one "…" line; later lines are dropped so a
/// chatty script cannot exhaust memory. Any thread.
class ScriptLog {
public:
    static constexpr qsizetype maxLines = 1000;
    static constexpr qsizetype maxLineLength = 4000;

    void append(const QString &line);
    QStringList lines() const;

private:
    mutable QMutex m_lock;
    QStringList m_lines;
    bool m_truncated = false;
};

/// Runs one script preset: the user's `process(input, ctx)` in a fresh JavaScriptCore context, after the
/// shared library "lib.js" of the configuration folder. The engine runs in a helper process of ours, one run
/// at a time, with its memory limited; a helper is kept warm between runs.
class ScriptRunner {
public:
    /// What the script learns about its run through `ctx`.
    struct Env {
        QString app;      // application id of the text's owner
        QString appName;  // its display name
        QString source;   // "selection" or "ocr"
        QString preset;   // display name of the running preset
    };
    /// Receives each console line, without prefix, on a thread of the run.
    using LogReceiver = std::function<void(const QString &line)>;
    /// Receives the result text, or the failure's ready user message.
    using Completion = std::function<void(const Result<QString> &result)>;

    static constexpr std::chrono::milliseconds timeLimit{30000};
    /// The memory a run may take beyond what the engine needs to start.
    static constexpr qint64 memoryLimitMB = 1024;
    /// How long a fetch may go without receiving anything.
    static constexpr std::chrono::milliseconds fetchTimeLimit{60000};

    /// Ends a started run early: its completion gets a failure at once and its helper is ended, so nothing of
    /// it runs again. Any thread; doing nothing once the run has completed.
    using Stop = std::function<void()>;

    ScriptRunner() = delete;

    /// Starts a run and returns at once. `done` is called exactly once, within `deadline`, on a thread of the
    /// run (or the stopping thread); nothing of the run reaches the caller afterwards. A script that the
    /// engine cannot stop, or that goes past the memory limit, ends with its helper process; nobody ever
    /// waits for it.
    static Stop start(const QString &script, const QString &input, const Env &env, LogReceiver onLog,
                      Completion done, std::chrono::milliseconds deadline = timeLimit,
                      std::chrono::milliseconds fetchTimeout = fetchTimeLimit);

    /// Runs a script and blocks the calling thread until it completes (at most `deadline`).
    /// Not on the main thread: the run may take that long.
    static Result<QString> run(const QString &script, const QString &input, const Env &env,
                               LogReceiver onLog = {}, std::chrono::milliseconds deadline = timeLimit);

    /// The shared library file, "lib.js" in the configuration folder; only read, never created.
    static QString libraryPath();

    /// A request, in the resolved interface language, asking an outside AI assistant to write a script of
    /// this kind: the required shape and the whole script API.
    static QString aiPrompt();
};

} // namespace script
