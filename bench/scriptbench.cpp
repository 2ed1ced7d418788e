#include "script/scriptrunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

// Runs a script preset N times on a 10 KB text, as the tray does, and prints the time of the first run and the
// median of the later (warm) ones in milliseconds: scriptbench [N]. Timed as a whole process, N = 1 gives
// the cost of a first run from start.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    // No library file of the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());

    const QString script = QStringLiteral(
        "async function process(input, ctx) {\n"
        "  const lines = input.split('\\n').map(l => l.trim()).filter(l => l.length > 0);\n"
        "  console.log(ctx.getPreset(), lines.length);\n"
        "  return lines.map((l, i) => (i + 1) + '. ' + l[0].toUpperCase() + l.slice(1)).join('\\n');\n"
        "}\n");
    QString input;
    for (int i = 0; input.size() < 10 * 1024; ++i)
        input += QStringLiteral("  line %1 of some selected text, with words to tidy up  \n").arg(i);
    const script::ScriptRunner::Env env{QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"),
                                        QStringLiteral("selection"), QStringLiteral("Tidy")};

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const Result<QString> result = script::ScriptRunner::run(script, input, env);
        if (!result) {
            std::fprintf(stderr, "run failed: %s\n", qPrintable(result.error()));
            return 1;
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("first %.2f ms", times.front());
    if (times.size() > 1) {
        std::vector<double> warm(times.begin() + 1, times.end());
        std::sort(warm.begin(), warm.end());
        std::printf(", warm median %.2f ms of %zu", warm[warm.size() / 2], warm.size());
    }
    std::printf("\n");
    return 0;
}
