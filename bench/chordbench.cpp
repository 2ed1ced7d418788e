// The synthetic copy and paste chords against real editors: a GTK 3 field and a Qt 6 field, each RUNS times, through
// the product's own clipboard read and clipboard write. Prints per editor how many copies and pastes landed
// and the median milliseconds of each: from the start of the read to the copied text, and from the start of
// the write to the pasted text in the field.
//   CHORD_RUNS=30 chordbench, under the Xvfb wrapper with --wm; not a test.
#include "input/capabilitystore.h"
#include "input/childprocess.h"
#include "input/clipboardrestore.h"
#include "input/textaccess.h"
#include "median.h"
#include "platform/fake/fakeaccessibility.h"
#include "platform/linux/qtclipboard.h"
#include "platform/linux/x11connection.h"
#include "platform/linux/x11frontmostapp.h"
#include "platform/linux/x11keysender.h"
#include "platform/linux/x11modifierstate.h"
#include "platform/syntheticeventmarker.h"
#include "support/temphome.h"
#include "support/waitfor.h"
#include "support/xdotool.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <future>

namespace {

using namespace std::chrono_literals;
constexpr std::chrono::milliseconds deadline{20000};

int runs()
{
    return qEnvironmentVariableIntValue("CHORD_RUNS") > 0 ? qEnvironmentVariableIntValue("CHORD_RUNS") : 30;
}

// Runs `work` on a thread of its own, as the pipeline does, while this thread serves the clipboard.
template <class F>
auto onPipeline(F work) -> decltype(work())
{
    auto done = std::async(std::launch::async, std::move(work));
    waitFor([&] { return done.wait_for(0ms) == std::future_status::ready; }, deadline);
    return done.get();
}

class ChordBench : public TempHomeTest {
protected:
    std::unique_ptr<ChildProcess> openField(const QString &program, QStringList arguments)
    {
        auto field = std::make_unique<ChildProcess>(program, arguments, QProcessEnvironment::systemEnvironment());
        const QString title = arguments.value(program.endsWith(QLatin1String("python3")) ? 1 : 0);
        waitFor([&] {
            xdotool({"search", "--onlyvisible", "--name", title, "windowactivate"});
            return waitFor([&] { return field->lines().contains(QStringLiteral("ready")); }, 2s);
        }, deadline);
        return field;
    }

    // Copies the field's whole text and pastes a new one over it, RUNS times.
    void measure(const char *editor, ChildProcess &field)
    {
        int copied = 0, pasted = 0;
        std::vector<double> copyMs, pasteMs;
        QString expected = lastReportedText(field.lines()).value_or(QStringLiteral("copy me"));
        for (int run = 0; run < runs(); ++run) {
            xdotool({"key", "ctrl+a"});
            const auto focus = input::TextAccess::snapshotFocus(services);
            input::CaptureDiagnostics diagnostics;
            QElapsedTimer clock;
            clock.start();
            const auto capture = onPipeline([&] {
                return input::TextAccess::readSelection(services, focus, true, diagnostics);
            });
            if (capture && capture->text == expected) {
                ++copied;
                copyMs.push_back(clock.nsecsElapsed() / 1e6);
            } else {
                std::fprintf(stderr, "%s run %d: copied \"%s\" (%s), not \"%s\"\n", editor, run,
                             capture ? qPrintable(capture->text) : "nothing", qPrintable(diagnostics.clipboard),
                             qPrintable(expected));
            }
            input::Capture target;
            target.method = input::CaptureMethod::clipboard;
            const QString text = QStringLiteral("pasted %1").arg(run);
            QString note;
            clock.restart();
            onPipeline([&] { return input::TextAccess::replaceSelection(services, target, text, note); });
            if (waitFor([&] { return lastReportedText(field.lines()) == text; }, 3s)) {
                ++pasted;
                pasteMs.push_back(clock.nsecsElapsed() / 1e6);
            }
            expected = lastReportedText(field.lines()).value_or(QString());
        }
        std::printf("%-4s copied %2d/%d, median %6.1f ms; pasted %2d/%d, median %6.1f ms\n", editor, copied, runs(),
                    median(copyMs), pasted, runs(), median(pasteMs));
        std::fflush(stdout);
    }

    platform::FakeAccessibility ax;
    platform::QtClipboard clipboard;
    input::ClipboardRestore restore{clipboard};
    platform::SyntheticEventMarker marker;
    platform::X11Connection display;
    platform::X11KeySender keys{marker, display};
    platform::X11ModifierState modifiers{display};
    platform::X11FrontmostApp frontmost{display};
    input::CapabilityStore store{path(QStringLiteral("app-capabilities.json"))};
    input::TextAccessServices services{ax, clipboard, restore, keys, modifiers, frontmost, store,
                                       {.restoreDelayMs = 300}};
};

TEST_F(ChordBench, CopyAndPasteInAGtkField)
{
    auto field = openField(QStringLiteral("/usr/bin/python3"),
                           {QStringLiteral(TVX_GTK_TEXT_CLIENT), QStringLiteral("tvx chord gtk"),
                            QStringLiteral("copy me"), QStringLiteral("0"), QStringLiteral("7")});
    measure("GTK", *field);
}

TEST_F(ChordBench, CopyAndPasteInAQtField)
{
    auto field = openField(QStringLiteral(TVX_QT_TEXT_CLIENT), {QStringLiteral("tvx chord qt"),
                                                                QStringLiteral("copy me"), QStringLiteral("0"),
                                                                QStringLiteral("7")});
    measure("Qt", *field);
}

} // namespace

