#pragma once

#include "support/temphome.h"

#include "model/language.h"
#include "script/scriptrunner.h"

#include <QCoreApplication>

#include <future>

#include <ostream>

using namespace std::chrono_literals;

// Readable failure output for texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

/// Runs scripts on the real engine under a temporary home, keeping the main thread's event loop turning
/// (loopback servers in the tests live on it).
class ScriptTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        Language::setResolved(Language::english);
    }

    static script::ScriptRunner::Env env()
    {
        return {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), QStringLiteral("ocr"),
                QStringLiteral("Tidy")};
    }

    Result<QString> run(const QString &source, const QString &input = QStringLiteral("input"),
                        script::ScriptRunner::LogReceiver onLog = {},
                        std::chrono::milliseconds deadline = script::ScriptRunner::timeLimit,
                        std::chrono::milliseconds fetchTimeout = script::ScriptRunner::fetchTimeLimit)
    {
        auto outcome = std::make_shared<std::promise<Result<QString>>>();
        std::future<Result<QString>> future = outcome->get_future();
        script::ScriptRunner::start(source, input, env(), std::move(onLog),
                                    [outcome](const Result<QString> &result) { outcome->set_value(result); },
                                    deadline, fetchTimeout);
        while (future.wait_for(2ms) != std::future_status::ready)
            QCoreApplication::processEvents();
        return future.get();
    }

    /// The result text, or the failure message marked so the two cannot be mistaken for each other.
    static QString outcomeText(const Result<QString> &result)
    {
        return result ? result.value() : QStringLiteral("error: ") + result.error();
    }
};
