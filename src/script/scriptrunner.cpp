#include "scriptrunner.h"

#include "scripthelper.h"
#include "scriptprotocol.h"
#include "runstate.h"

#include "model/language.h"
#include "model/messages.h"
#include "model/scriptapireference.h"
#include "platform/configfolder.h"
#include "platform/log.h"
#include "platform/programfile.h"

#include <QDir>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace script {

void ScriptLog::append(const QString &line)
{
    QMutexLocker lock(&m_lock);
    if (m_truncated)
        return;
    if (m_lines.size() == maxLines) {
        m_lines.append(QStringLiteral("…"));
        m_truncated = true;
        return;
    }
    m_lines.append(line.size() > maxLineLength ? line.left(maxLineLength) + QStringLiteral("…") : line);
}

QStringList ScriptLog::lines() const
{
    QMutexLocker lock(&m_lock);
    return m_lines;
}

namespace {

/// How long a helper may take, past the deadline, to end a run that it stopped itself, before it is killed.
constexpr auto releaseGrace = std::chrono::seconds(1);
/// How long a run's outcome waits for its helper to let go of the run before it goes to the caller anyway.
constexpr auto releaseWait = std::chrono::milliseconds(200);

/// Helpers waiting for a run. One is kept warm, so that the next run skips starting the engine; any further
/// one is ended. Never destroyed: a helper ends with this process on its own.
class IdleHelpers {
public:
    static IdleHelpers &shared()
    {
        static auto *helpers = new IdleHelpers;
        return *helpers;
    }

    /// A warm helper that still runs; else a new one; none when none can be started.
    std::shared_ptr<ScriptHelper> take()
    {
        {
            std::lock_guard lock(m_lock);
            if (m_idle && m_idle->isRunning())
                return std::move(m_idle);
            m_idle.reset();
        }
        return ScriptHelper::start();
    }

    void giveBack(std::shared_ptr<ScriptHelper> helper)
    {
        std::lock_guard lock(m_lock);
        if (!m_idle)
            m_idle = std::move(helper);
    }

private:
    std::mutex m_lock;
    std::shared_ptr<ScriptHelper> m_idle;
};

/// One run's hold on its helper: released when the helper has let go of the run, else ended by the deadline
/// or the caller. The lock makes sure that a helper already given back is never killed.
class HelperLease {
public:
    explicit HelperLease(std::shared_ptr<ScriptHelper> helper) : m_helper(std::move(helper)) {}

    ScriptHelper &helper() { return *m_helper; }

    /// The helper let go of the run: it goes back to the idle ones when it still can take another.
    void release(bool reusable)
    {
        {
            std::lock_guard lock(m_lock);
            m_released = true;
        }
        m_releasedChanged.notify_all();
        if (reusable)
            IdleHelpers::shared().giveBack(m_helper);
    }

    bool waitUntilReleased(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock lock(m_lock);
        return m_releasedChanged.wait_until(lock, deadline, [this] { return m_released; });
    }

    void killUnlessReleased()
    {
        std::lock_guard lock(m_lock);
        if (!m_released)
            m_helper->kill();
    }

private:
    std::shared_ptr<ScriptHelper> m_helper;
    std::mutex m_lock;
    std::condition_variable m_releasedChanged;
    bool m_released = false;
};

/// Sends the run to a helper; a warm one that ended meanwhile is replaced once by a new one.
std::shared_ptr<HelperLease> sendToHelper(const ScriptProtocol::Request &request)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::shared_ptr<ScriptHelper> helper = IdleHelpers::shared().take();
        if (!helper)
            return nullptr;
        if (helper->send(ScriptProtocol::run(request)))
            return std::make_shared<HelperLease>(std::move(helper));
    }
    return nullptr;
}

/// Carries the helper's answers to the caller until the helper lets go of the run or ends. The outcome waits
/// a moment for the helper to let go, so that a caller who starts the next run at once finds it warm.
void receiveAnswers(const std::shared_ptr<RunState> &state, HelperLease &lease, const ScriptRunner::LogReceiver &onLog)
{
    std::optional<Result<QString>> outcome;
    for (;;) {
        bool late = false;
        const std::optional<QJsonObject> message =
            lease.helper().receive(outcome ? releaseWait : std::chrono::milliseconds(-1), &late);
        if (late) {
            state->finish(*std::exchange(outcome, std::nullopt));
            continue;
        }
        if (!message)
            break;
        const QString type = ScriptProtocol::typeOf(*message);
        if (type == QLatin1String("log")) {
            const QString line = message->value(QLatin1String("line")).toString();
            platform::log(QStringLiteral("[script] ") + line);
            if (onLog)
                onLog(line);
        } else if (type == QLatin1String("done")) {
            outcome = ScriptProtocol::resultFrom(*message);
        } else if (type == QLatin1String("ready")) {
            lease.release(true);
            if (outcome)
                state->finish(*outcome);
            return;
        }
    }
    // Ended mid-run: killed at the deadline or by the caller (the run is complete then), or it died on its own,
    // which mostly means the script went past the memory limit. A helper that broke the framing is ended too.
    lease.helper().end();
    state->finish(outcome ? *outcome
                          : Result<QString>::failure(L::scriptEngineStopped(int(ScriptRunner::memoryLimitMB))));
    lease.release(false);
}

} // namespace

ScriptRunner::Stop ScriptRunner::start(const QString &script, const QString &input, const Env &env, LogReceiver onLog,
                         Completion done, std::chrono::milliseconds deadline, std::chrono::milliseconds fetchTimeout)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    auto state = std::make_shared<RunState>(std::move(done));
    const ScriptProtocol::Request request{script,        input,       env,      QDir::homePath(), libraryPath(),
                                          Language::resolved(), deadline, deadline, fetchTimeout};
    const std::shared_ptr<HelperLease> lease = sendToHelper(request);
    if (!lease) {
        if (platform::isProgramReplaced()) {
            state->finish(Result<QString>::failure(L::restartAfterUpdate()));
            return [] {};
        }
        platform::log(QStringLiteral("script helper could not start: ") + ScriptHelper::program());
        state->finish(Result<QString>::failure(L::scriptEngineStopped(int(memoryLimitMB))));
        return [] {};
    }

    // Both threads are detached and end with the run: nothing (not even quitting) ever waits for them.
    std::thread([state, lease, deadline, until] {
        pthread_setname_np(pthread_self(), "tvx-deadline");
        if (!state->waitUntilFinished(until))
            state->finish(Result<QString>::failure(ScriptProtocol::timedOutMessage(deadline)));
        // A helper that cannot end the run itself is ended with it: nothing of the run outlives its deadline.
        if (!lease->waitUntilReleased(until + releaseGrace))
            lease->killUnlessReleased();
    }).detach();
    std::thread([state, lease, onLog = std::move(onLog)] {
        pthread_setname_np(pthread_self(), "tvx-script");
        receiveAnswers(state, *lease, onLog);
    }).detach();
    return [state, lease] {
        if (state->finish(Result<QString>::failure(QStringLiteral("stopped"))))
            lease->killUnlessReleased();
    };
}

Result<QString> ScriptRunner::run(const QString &script, const QString &input, const Env &env, LogReceiver onLog,
                                  std::chrono::milliseconds deadline)
{
    auto outcome = std::make_shared<std::promise<Result<QString>>>();
    std::future<Result<QString>> future = outcome->get_future();
    start(script, input, env, std::move(onLog),
          [outcome](const Result<QString> &result) { outcome->set_value(result); }, deadline);
    return future.get();
}

QString ScriptRunner::libraryPath()
{
    return platform::configFile(QStringLiteral("lib.js"));
}

QString ScriptRunner::aiPrompt()
{
    QStringList lines = {
        Language::pick(
            QStringLiteral("Write me a script for Tavrenix — a Linux app: select text anywhere, hit a shortcut, the "
                           "script processes that text and the result goes back in its place.\n\nThe script runs on "
                           "JavaScriptCore. Send me the code, plus a short brief of what it does.\n\nREQUIRED SHAPE:"),
            QStringLiteral("Viết cho tôi một script cho Tavrenix — app Linux: bôi đen text ở bất kỳ đâu, bấm phím tắt, "
                           "script xử lý đoạn text đó rồi trả kết quả về chỗ cũ.\n\nScript chạy bằng JavaScriptCore. "
                           "Gửi lại cho tôi đoạn code, kèm một brief ngắn gọn nó làm gì.\n\nKHUÔN BẮT BUỘC:")),
        QString(),
        QStringLiteral("async function process(input, ctx) {\n  // logic handle text ...\n\n  return input;\n}"),
        QString(),
    };
    for (const ScriptAPISection &section : L::scriptAPISections()) {
        lines.append(QStringLiteral("## ") + section.title);
        for (const ScriptAPIRow &row : section.rows) {
            const QString separator = row.note.isEmpty()                        ? QString()
                                      : row.note.startsWith(QStringLiteral("→")) ? QStringLiteral(" ")
                                                                                 : QStringLiteral(" — ");
            lines.append(QStringLiteral("- ") + row.code + separator + row.note);
        }
        lines.append(QString());
    }
    lines.append(Language::pick(QStringLiteral("WHAT I WANT THE SCRIPT TO DO:\n(write your request here)"),
                                QStringLiteral("VIỆC TÔI MUỐN SCRIPT LÀM:\n(viết yêu cầu của bạn vào đây)")));
    return lines.join(QLatin1Char('\n'));
}

} // namespace script
