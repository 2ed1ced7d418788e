// What one key event costs between the keyboard hook and the engine's verdict, for keys that match no binding
// (every key the user types). Not run by ctest; run by hand on a display with a window manager:
//   tests/support/run-under-xvfb.sh --wm -- build-dir/tests/input/bench_triggers
// Another application's window is in front and 250 desktop entries are installed, none of them its own.
#include "input/triggerclock.h"
#include "input/triggerengine.h"
#include "model/config.h"
#include "platform/fake/fakekeyboardhook.h"
#include "platform/keycodes.h"
#include "platform/linux/x11connection.h"
#include "platform/linux/x11frontmostapp.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

platform::X11FrontmostApp *frontmost = nullptr;

// The shipped bindings and a few scoped combinations, as a user who added some would have.
QList<KeyBinding> bindings()
{
    QList<KeyBinding> all = Config::defaults();
    const QStringList terminals{"org.gnome.Terminal", "xterm", "kitty", "Alacritty", "terminator", "xfce4-terminal"};
    for (quint16 key : {40, 38, 37, 31}) {
        all.append(KeyBinding{QStringLiteral("k%1").arg(key), Trigger::keyCombo(key, {ModifierKind::control, ModifierKind::option}),
                              TriggerAction::runPreset("p"), true, AppScope::except(terminals), TriggerTuning{}, std::nullopt});
    }
    return all;
}

struct Engine {
    platform::FakeKeyboardHook hook;
    input::SteadyTriggerClock clock;
    input::TriggerEngine engine{hook, clock};
    Engine()
    {
        engine.frontmostApp = [] { return frontmost->frontmost(); };
        engine.setBindings(bindings());
        engine.start();
    }
};

const platform::KeyEvent unboundKey{platform::KeyEvent::Type::keyDown, 0, platform::KeyCodes::shiftFlag, 1000};

// The verdict alone, as the hook asks for it.
void verdictForUnboundKey(benchmark::State &state)
{
    Engine e;
    for (auto _ : state)
        benchmark::DoNotOptimize(e.engine.handle(unboundKey));
}

// The whole way from the hook's thread: the event is posted to the main thread, whose loop decides it.
void hookToVerdict(benchmark::State &state)
{
    Engine e;
    QObject context;
    for (auto _ : state) {
        QMetaObject::invokeMethod(&context, [&] { benchmark::DoNotOptimize(e.engine.handle(unboundKey)); },
                                  Qt::QueuedConnection);
        QCoreApplication::sendPostedEvents();
    }
}

// What the name lookup costs when nothing is kept: every desktop entry is read.
void desktopEntryLookup(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::desktopEntryName(QStringLiteral("tvx_test_qttextclient"),
                                                            QStringLiteral("tvx_test_qttextclient")));
}

} // namespace

BENCHMARK(verdictForUnboundKey);
BENCHMARK(hookToVerdict);
BENCHMARK(desktopEntryLookup)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QTemporaryDir data;
    QDir(data.path()).mkpath(QStringLiteral("applications"));
    for (int i = 0; i < 250; ++i) {
        QFile entry(data.filePath(QStringLiteral("applications/app%1.desktop").arg(i)));
        entry.open(QIODevice::WriteOnly);
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=App %1\nExec=app%1\nStartupWMClass=App%1\n")
                        .arg(i).toUtf8());
    }
    qputenv("XDG_DATA_DIRS", data.path().toUtf8());
    qputenv("XDG_DATA_HOME", data.filePath(QStringLiteral("home")).toUtf8());

    QCoreApplication app(argc, argv);
    QProcess client;
    client.start(QStringLiteral(TVX_QT_TEXT_CLIENT), {"bench-front", "text", "0", "4"});
    QElapsedTimer waited;
    waited.start();
    while (!client.readAllStandardOutput().contains("ready") && waited.elapsed() < 30000)
        client.waitForReadyRead(100);
    platform::X11Connection display;
    platform::X11FrontmostApp apps{display};
    frontmost = &apps;
    const auto front = apps.frontmost();
    if (!front || front->pid != client.processId()) {
        fprintf(stderr, "the client's window is not in front\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    client.terminate();
    client.waitForFinished(5000);
    return 0;
}
