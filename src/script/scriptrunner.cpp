#include "scriptrunner.h"

#include "scriptrun.h"

#include "model/language.h"
#include "model/scriptapireference.h"
#include "platform/configfolder.h"

#include <future>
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

ScriptRunner::Stop ScriptRunner::start(const QString &script, const QString &input, const Env &env, LogReceiver onLog,
                         Completion done, std::chrono::milliseconds deadline, std::chrono::milliseconds fetchTimeout)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    auto state = std::make_shared<RunState>(std::move(done));

    // Both threads are detached: a script stuck where the engine cannot stop it keeps its thread, and
    // nothing (not even quitting) ever waits for it.
    std::thread([state, deadline, until] {
        pthread_setname_np(pthread_self(), "tvx-deadline");
        if (!state->waitUntilFinished(until))
            state->finish(Result<QString>::failure(timedOutMessage(deadline)));
    }).detach();
    std::thread([state, script, input, env, onLog = std::move(onLog), deadline, until, fetchTimeout] {
        pthread_setname_np(pthread_self(), "tvx-script");
        ScriptRun run(state, env, onLog, deadline, until, fetchTimeout);
        run.execute(script, input);
    }).detach();
    return [state] { state->finish(Result<QString>::failure(QStringLiteral("stopped"))); };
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
