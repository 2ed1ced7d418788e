// The main road, timed as a user feels it: a preset key pressed as a person presses it (held 80 ms) until the
// selected text in a GTK field is replaced, through the accessibility interface and through the clipboard,
// against the typing floor: one character typed by xdotool into the same field. Prints one line per figure.
// Run by bench/bench.sh under the Xvfb wrapper (--wm --atspi); not a test.
#include "median.h"
#include "trayrig.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

constexpr int runs = 6;

class MainRoad : public TrayRig {
protected:
    /// A fresh GTK field, focused, with all of its text selected; an application of its own, that the tray
    /// has not learned anything of.
    std::unique_ptr<ChildProcess> openField(const QString &title, const QString &windowClass)
    {
        const QString text = QStringLiteral("Please fix this sentence.");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TVX_GTK_CLIENT_CLASS"), windowClass);
        auto field = std::make_unique<ChildProcess>(
            QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral(TVX_GTK_TEXT_CLIENT), title, text, QStringLiteral("0"),
                        QString::number(text.size())},
            environment);
        xdotool({"search", "--sync", "--onlyvisible", "--name", title, "windowactivate", "--sync"});
        EXPECT_TRUE(waitFor([&] { return field->lines().contains(QStringLiteral("ready")); }, deadline));
        return field;
    }

    /// Milliseconds from the key press until the field shows `expected`, the key held `holdMs`.
    static double timeKey(ChildProcess &field, const QString &key, const QString &expected, int holdMs)
    {
        QElapsedTimer clock;
        clock.start();
        xdotool({"keydown", key, "sleep", QString::number(holdMs / 1000.0), "keyup", key});
        const bool done = waitFor([&] { return lastReportedText(field.lines()) == expected; }, deadline);
        EXPECT_TRUE(done) << lastReportedText(field.lines()).value_or("-").toStdString();
        return clock.nsecsElapsed() / 1e6;
    }

    /// Runs the preset on `key` over the field's whole text; the key's time until the answer replaced it.
    double runPreset(ChildProcess &field, const QString &key)
    {
        // The answer lands on a field that shows something else first, so that each run sees its own change.
        xdotool({"key", "ctrl+a"});
        xdotool({"type", "x"});
        waitFor([&] { return lastReportedText(field.lines()) == QStringLiteral("x"); }, deadline);
        xdotool({"key", "ctrl+a"});
        EXPECT_TRUE(pressLeader());
        return timeKey(field, key, answer, 80);
    }
};

TEST_F(MainRoad, KeyToReplacedTextAgainstTheTypingFloor)
{
    auto app = launchApp();
    std::vector<double> floor, firstAccessible, laterAccessible, firstClipboard, laterClipboard;
    // A read the accessibility interface could not make falls back to the clipboard, and the tray then keeps
    // to the clipboard for that application: such runs are counted.
    int accessibleRuns = 0;
    for (int run = 0; run < runs; ++run) {
        // Capitalised as GTK writes a window's class, which the tray takes for the application's id.
        const QString windowClass = QStringLiteral("Tvx-bench-field-%1").arg(run);
        auto field = openField(QStringLiteral("tvx bench field %1").arg(run), windowClass);
        xdotool({"key", "End"});
        floor.push_back(timeKey(*field, QStringLiteral("y"), QStringLiteral("Please fix this sentence.y"), 12));
        firstAccessible.push_back(runPreset(*field, QStringLiteral("r")));
        accessibleRuns += readThroughAccessibility(windowClass);
        laterAccessible.push_back(runPreset(*field, QStringLiteral("r")));
        accessibleRuns += readThroughAccessibility(windowClass);
        firstClipboard.push_back(runPreset(*field, QStringLiteral("p")));
        laterClipboard.push_back(runPreset(*field, QStringLiteral("p")));
    }
    const double base = median(floor);
    const auto report = [base](const char *name, const std::vector<double> &values, double goal) {
        std::printf("%-40s %8.1f ms %6.2fx floor (goal <= %.1fx)\n", name, median(values), median(values) / base, goal);
    };
    std::printf("%-40s %8.1f ms\n", "typing floor (one character)", base);
    report("accessibility, first run in an application", firstAccessible, 2);
    report("accessibility, later runs", laterAccessible, 2);
    std::printf("%-40s %8d of %d\n", "accessibility runs read through it", accessibleRuns, 2 * runs);
    report("clipboard, first run", firstClipboard, 3);
    report("clipboard, later runs", laterClipboard, 3);
    std::fflush(stdout);
}

} // namespace
