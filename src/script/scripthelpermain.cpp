// The script helper: runs the script presets that the tray process sends on standard input, one at a time,
// and answers on what was standard output. A run that the engine cannot stop, or that exhausts the memory
// limit, takes only this process down; the tray ends it and starts another.
#include "scriptprotocol.h"
#include "scriptrun.h"

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <poll.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

/// The writable data the process maps now, in bytes; 0 when unknown.
qint64 mappedDataBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmData:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

/// Allows the scripts `budget` bytes of writable memory beyond what the engine has set up by now, and returns
/// the limit (0 when unknown). The engine reserves a large address space when it starts, so only the growth
/// from here can be limited.
qint64 limitMemory(qint64 budget)
{
    const qint64 base = mappedDataBytes();
    if (base <= 0)
        return 0;
    rlimit limit{};
    getrlimit(RLIMIT_DATA, &limit);
    const rlim_t wanted = rlim_t(base + budget);
    if (limit.rlim_max == RLIM_INFINITY || wanted < limit.rlim_max)
        limit.rlim_cur = limit.rlim_max = wanted;
    setrlimit(RLIMIT_DATA, &limit);
    return base + budget;
}

/// The answers to the tray; written from the run's thread and its deadline's.
class Answers {
public:
    explicit Answers(int fd) : m_fd(fd) {}
    void send(const QJsonObject &message)
    {
        std::lock_guard lock(m_lock);
        script::ScriptProtocol::write(m_fd, message);
    }

private:
    std::mutex m_lock;
    int m_fd;
};

/// What the C library and the engine word on their own (a system error's reason, a time zone's name) would
/// otherwise follow the machine's language rather than the one the user chose: they stay in English, as Qt's
/// own error texts are, on every machine. The run's own texts follow the language each request names.
void wordSystemTextsInEnglish()
{
    if (const QByteArray all = qgetenv("LC_ALL"); !all.isEmpty()) {
        qputenv("LANG", all);
        qunsetenv("LC_ALL");
    }
    qputenv("LC_MESSAGES", "C.UTF-8");
    qunsetenv("LANGUAGE");
}

} // namespace

int main(int argc, char **argv)
{
    wordSystemTextsInEnglish();
    // The answers get their own descriptor, and anything a library prints goes to standard error instead.
    const int answerFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (answerFd < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 1;
    // A tray process that went away shows as a failed write, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // Ends with the tray however it ends (its end of our input closes), even while a script holds the main
    // thread: waits for the hang-up alone, no wake-up before that. Between runs the main thread sees the end
    // of the input itself and returns, so that the process ends as any program does.
    static std::atomic<bool> running = false;
    std::thread([] {
        pollfd input{STDIN_FILENO, 0, 0};
        while (poll(&input, 1, -1) < 0 && errno == EINTR) {
        }
        running.wait(false);
        _exit(0);
    }).detach();

    QCoreApplication application(argc, argv);
    // Started once here, so that the first run does not pay for it and its reservations stay outside the limit.
    { jsc::Context warmUp; }
    const qint64 budget = script::ScriptRunner::memoryLimitMB * 1024 * 1024;
    const qint64 limit = limitMemory(budget);

    auto answers = std::make_shared<Answers>(answerFd);
    platform::FramedJson::Reader reader;
    while (const std::optional<QJsonObject> message = script::ScriptProtocol::read(STDIN_FILENO, reader)) {
        const std::optional<script::ScriptProtocol::Request> request = script::ScriptProtocol::requestFrom(*message);
        if (!request)
            return 1;
        running = true;
        running.notify_all();
        Language::setResolved(request->language);
        qputenv("HOME", QFile::encodeName(request->home));

        const auto until = std::chrono::steady_clock::now() + request->deadline;
        auto answered = std::make_shared<std::promise<void>>();
        auto state = std::make_shared<script::RunState>([answers, answered](const Result<QString> &result) {
            answers->send(script::ScriptProtocol::done(result));
            answered->set_value();
        });
        std::thread([state, until, limit = request->limit] {
            if (!state->waitUntilFinished(until))
                state->finish(Result<QString>::failure(script::ScriptProtocol::timedOutMessage(limit)));
        }).detach();
        {
            script::ScriptRun run(state, *request,
                                  [answers](const QString &line) { answers->send(script::ScriptProtocol::log(line)); },
                                  until);
            run.execute(request->script, request->input);
        }
        // The run is complete (or execute would not have returned); its answer may still be on its way.
        answered->get_future().wait();
        // A run that went near the limit leaves the engine's heap grown, too full for the next one (not even a
        // thread could start): a new helper serves it instead.
        if (limit > 0 && mappedDataBytes() > limit - budget / 2)
            return 0;
        running = false;
        answers->send(script::ScriptProtocol::ready());
    }
    return 0;
}
