#include "scripthelper.h"

#include "scriptprotocol.h"

#include "platform/programfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace script {

QString ScriptHelper::program()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tavrenix-script"));
    return QFileInfo(beside).isExecutable() ? beside : QStringLiteral(TVX_SCRIPT_HELPER);
}

std::unique_ptr<ScriptHelper> ScriptHelper::start(const QString &program)
{
    // The helper beside a copy that an update has replaced belongs to the new version.
    if (platform::isProgramReplaced())
        return nullptr;
    // One socket both ways, so that writing to a helper that died fails instead of raising SIGPIPE here.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return nullptr;
    // posix_spawn, not fork: this process has many threads. The child's end becomes its standard input and
    // output; every other descriptor of ours is close-on-exec.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    const QByteArray path = QFile::encodeName(program);
    char *argv[] = {const_cast<char *>(path.constData()), nullptr};
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (failed) {
        close(ends[0]);
        return nullptr;
    }
    return std::unique_ptr<ScriptHelper>(new ScriptHelper(pid, ends[0]));
}

ScriptHelper::~ScriptHelper()
{
    end();
    close(m_socket);
}

bool ScriptHelper::send(const QJsonObject &message)
{
    return ScriptProtocol::write(m_socket, message);
}

std::optional<QJsonObject> ScriptHelper::receive(std::chrono::milliseconds patience, bool *timedOut)
{
    return ScriptProtocol::read(m_socket, m_reader, patience, timedOut);
}

void ScriptHelper::kill()
{
    // Never after reaping: the pid may belong to another process by then.
    std::lock_guard lock(m_lock);
    if (!m_reaped)
        ::kill(m_pid, SIGKILL);
}

void ScriptHelper::end()
{
    std::lock_guard lock(m_lock);
    if (m_reaped)
        return;
    ::kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_reaped = true;
}

bool ScriptHelper::isRunning()
{
    std::lock_guard lock(m_lock);
    if (!m_reaped && waitpid(m_pid, nullptr, WNOHANG) == m_pid)
        m_reaped = true;
    return !m_reaped;
}

} // namespace script
