#pragma once

#include "platform/framedjson.h"

#include <QJsonObject>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include <sys/types.h>

namespace script {

/// One script helper process ("tavrenix-script") as the tray sees it: its pid and the socket to it. Sending
/// and receiving block; `kill` may come from any thread. Destroying it kills and reaps the process.
class ScriptHelper {
public:
    /// The helper executable beside this one, else the one of the build tree.
    static QString program();
    /// Starts a helper; none when it cannot be started.
    static std::unique_ptr<ScriptHelper> start(const QString &program = ScriptHelper::program());

    ~ScriptHelper();
    ScriptHelper(const ScriptHelper &) = delete;
    ScriptHelper &operator=(const ScriptHelper &) = delete;

    bool send(const QJsonObject &message);
    /// The next message; none once the helper has ended (or broke the framing), or after `patience` without
    /// one (`timedOut` set then); a negative `patience` waits for ever.
    std::optional<QJsonObject> receive(std::chrono::milliseconds patience = std::chrono::milliseconds(-1),
                                       bool *timedOut = nullptr);
    /// Ends the helper at once, whatever it is doing.
    void kill();
    /// Kills the helper and waits for it to go; for the one that reads from it.
    void end();
    /// False once the process has ended.
    bool isRunning();

private:
    ScriptHelper(pid_t pid, int socket) : m_pid(pid), m_socket(socket) {}

    std::mutex m_lock;  // guards m_reaped against kill() from another thread
    pid_t m_pid;
    bool m_reaped = false;
    int m_socket;
    platform::FramedJson::Reader m_reader;
};

} // namespace script
