// What the tray costs typing in other applications: 500 letters typed by xdotool without pauses into a GTK 3
// field and into a Qt 6 field, from the first key until the field shows them all, with the CPU time the
// field's process and the tray spent meanwhile. Three ways each: without the tray; with the tray idle,
// started 10 s before; and a few seconds after the tray read and replaced the field's selection through the
// accessibility interface. A round takes the three in turn, so that a machine whose speed drifts moves all
// alike, and the ratios are taken round by round. Run by bench/bench.sh under the Xvfb wrapper
// (--wm --atspi --tray); not a test.
#include "median.h"
#include "trayrig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

namespace {

constexpr int rounds = 5;
// The tray idle: as the idle benchmark takes it, 10 s after start, its start-up work long over.
constexpr int idleAfterMs = 10000;
// A few seconds after a read, its own work over.
constexpr int afterReadMs = 3000;
const QString initial = QStringLiteral("Please fix this sentence.");
const QString typed = QStringLiteral("abcdefghij").repeated(50);

struct Toolkit {
    const char *name;
    QString program;
    QStringList leadingArguments;
    QString windowClass; // the application's id as the tray learns it
};

/// Milliseconds on a CPU, summed over the threads of process `pid`.
double cpuMs(qint64 pid)
{
    double ns = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        ns += readFile(tasks.filePath(task + QStringLiteral("/schedstat"))).split(' ').value(0).toDouble();
    return ns / 1e6;
}

class TypingCost : public TrayRig {
protected:
    /// A fresh field in front, its text selected whole or its caret at the end.
    std::unique_ptr<ChildProcess> openField(const Toolkit &toolkit, const QString &title, bool selectAll)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TVX_GTK_CLIENT_CLASS"), toolkit.windowClass.toLower());
        auto field = std::make_unique<ChildProcess>(
            toolkit.program,
            toolkit.leadingArguments
                + QStringList{title, initial, QString::number(selectAll ? 0 : initial.size()), QString::number(initial.size())},
            environment);
        xdotool({"search", "--sync", "--onlyvisible", "--name", title, "windowactivate", "--sync"});
        EXPECT_TRUE(waitFor([&] { return field->lines().contains(QStringLiteral("ready")); }, deadline));
        return field;
    }

    struct Typing {
        double ms = 0;
        double cpuMs = 0;
        double trayCpuMs = 0;
    };

    /// Types the letters at the end of the field's text, while the tray of process `trayPid` (0: none) runs.
    static Typing type(ChildProcess &field, const QString &before, qint64 trayPid = 0)
    {
        xdotool({"key", "End"});
        const QString expected = before + typed;
        const qint64 pid = field.process().processId();
        const double cpuBefore = cpuMs(pid);
        const double trayCpuBefore = trayPid ? cpuMs(trayPid) : 0;
        QElapsedTimer clock;
        clock.start();
        xdotool({"type", "--delay", "0", typed});
        const bool done = waitFor([&] { return lastReportedText(field.lines()) == expected; }, deadline);
        EXPECT_TRUE(done) << lastReportedText(field.lines()).value_or("-").toStdString();
        const double ms = clock.nsecsElapsed() / 1e6;
        return {ms, cpuMs(pid) - cpuBefore, trayPid ? cpuMs(trayPid) - trayCpuBefore : 0};
    }

    void measure(const Toolkit &toolkit)
    {
        std::vector<Typing> without, idle, afterRead;
        int accessibleReads = 0;
        for (int round = 0; round < rounds; ++round) {
            const QString title = QStringLiteral("tvx typing %1 %2 ").arg(toolkit.name).arg(round);
            {
                auto field = openField(toolkit, title + QStringLiteral("without"), false);
                without.push_back(type(*field, initial));
            }
            auto field = openField(toolkit, title + QStringLiteral("idle"), false);
            auto app = launchApp();
            QTest::qWait(idleAfterMs);
            const qint64 trayPid = app->process().processId();
            idle.push_back(type(*field, initial, trayPid));
            field = openField(toolkit, title + QStringLiteral("read"), true);
            EXPECT_TRUE(pressLeader());
            xdotool({"keydown", "r", "sleep", "0.08", "keyup", "r"});
            EXPECT_TRUE(waitFor([&] { return lastReportedText(field->lines()) == answer; }, deadline));
            accessibleReads += readThroughAccessibility(toolkit.windowClass);
            QTest::qWait(afterReadMs);
            afterRead.push_back(type(*field, answer, trayPid));
        }
        const auto column = [](const std::vector<Typing> &runs, double Typing::*figure) {
            std::vector<double> values;
            for (const Typing &run : runs)
                values.push_back(run.*figure);
            return median(values);
        };
        const auto ratio = [&](const std::vector<Typing> &runs) {
            std::vector<double> values;
            for (size_t i = 0; i < runs.size(); ++i)
                values.push_back(runs[i].ms / without[i].ms);
            return median(values);
        };
        const auto report = [&](const char *how, const std::vector<Typing> &runs) {
            std::printf("typing 500 letters, %s field, %-26s %8.1f ms, tray CPU %6.1f ms, field CPU %6.1f ms %6.2fx without\n",
                        toolkit.name, how, column(runs, &Typing::ms), column(runs, &Typing::trayCpuMs),
                        column(runs, &Typing::cpuMs), ratio(runs));
        };
        report("without the tray", without);
        report("tray idle", idle);
        report("a few seconds after a read", afterRead);
        std::printf("typing 500 letters, %s field, reads through the accessibility interface: %d of %d\n",
                    toolkit.name, accessibleReads, rounds);
        std::fflush(stdout);
    }
};

TEST_F(TypingCost, Gtk3Field)
{
    measure({"GTK", QStringLiteral("/usr/bin/python3"), {QStringLiteral(TVX_GTK_TEXT_CLIENT)},
             QStringLiteral("Tvx-typing-field")});
}

TEST_F(TypingCost, Qt6Field)
{
    measure({"Qt", QStringLiteral(TVX_QT_TEXT_CLIENT), {}, QStringLiteral(TVX_QT_TEXT_CLIENT_CLASS)});
}

} // namespace
