// A stand-in for the application's start-up: decides with SingleInstance whether to run, prints "running",
// "handed over" or "not taken" (and then exits 1), and while running prints "reopened" for every reopen it is asked for. Its log
// lines are printed too, after "log: ". With "--on-go" it
// prints "ready" and decides only once its standard input says "go", so that two copies decide at the same
// moment. With "--link <text>" it hands that link over instead of asking to reopen.
#include "app/singleinstance.h"
#include "platform/log.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    platform::setLogSink([](const QString &line) {
        std::printf("log: %s\n", qPrintable(line));
        std::fflush(stdout);
    });
    app::SingleInstance instance;
    if (application.arguments().contains(QStringLiteral("--on-go"))) {
        std::printf("ready\n");
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return 1;
    }
    const QStringList arguments = application.arguments();
    const qsizetype linkAt = arguments.indexOf(QStringLiteral("--link"));
    switch (instance.handOverToRunningCopy(linkAt > 0 ? arguments.value(linkAt + 1) : QString())) {
    case app::SingleInstance::HandOver::taken: std::printf("handed over\n"); return 0;
    case app::SingleInstance::HandOver::notTaken: std::printf("not taken\n"); return 1;
    case app::SingleInstance::HandOver::none: break;
    }
    instance.onReopen = [] {
        std::printf("reopened\n");
        std::fflush(stdout);
    };
    std::printf("running\n");
    std::fflush(stdout);
    return application.exec();
}
