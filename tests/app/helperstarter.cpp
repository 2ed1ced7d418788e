// Stands in for the application's process, copied into an installed folder, to show which helpers it starts
// from beside its executable. Prints "ready" once it runs, then acts on each line of its standard input:
//   helpers   asks the result viewer, the script runner and the OCR module for their helpers and prints
//             "viewer: ...", "script: ...", "ocr: ..." and "ocr module loaded: yes|no", then "done";
//   relaunch  starts the relaunch of its installed folder, as an update does once the folder is replaced;
//   quit      exits.
#include "app/installation.h"
#include "model/language.h"
#include "platform/linux/moduletextrecognizer.h"
#include "presentation/resultviewer.h"
#include "script/scriptrunner.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QSocketNotifier>

#include <cstdio>
#include <thread>

#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString recognition(const platform::Recognition &result)
{
    if (const auto *failure = std::get_if<platform::RecognitionFailure>(&result)) {
        switch (*failure) {
        case platform::RecognitionFailure::unavailable: return QStringLiteral("unavailable");
        case platform::RecognitionFailure::unreadable: return QStringLiteral("unreadable");
        case platform::RecognitionFailure::replaced: return QStringLiteral("replaced");
        }
    }
    return QStringLiteral("read");
}

void askForHelpers(presentation::ResultViewer &viewer, platform::ModuleTextRecognizer &recognizer)
{
    viewer.show(QStringLiteral("Title"), QStringLiteral("provider"), QStringLiteral("text"), 0);
    say(QStringLiteral("viewer: asked"));

    Result<QString> script = Result<QString>::failure(QString());
    std::thread run([&] { script = script::ScriptRunner::run(QStringLiteral("function process(input) { return input; }"),
                                                            QStringLiteral("x"), {}, {}, std::chrono::seconds(10)); });
    run.join();
    say(QStringLiteral("script: ") + (script ? script.value() : script.error()));

    QImage blank(16, 16, QImage::Format_RGB32);
    blank.fill(Qt::white);
    say(QStringLiteral("ocr: ") + recognition(recognizer.recognize(blank)));
    QFile maps(QStringLiteral("/proc/self/maps"));
    const bool loaded = maps.open(QIODevice::ReadOnly) && maps.readAll().contains(platform::ModuleTextRecognizer::moduleName);
    say(QStringLiteral("ocr module loaded: ") + (loaded ? QStringLiteral("yes") : QStringLiteral("no")));
    say(QStringLiteral("done"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    Language::setResolved(Language::english);
    // Known from the start, as in the application.
    const QString executable = QCoreApplication::applicationFilePath();
    presentation::ResultViewer viewer(presentation::ResultViewer::defaultProgram());
    viewer.onFailure = [](const QString &reason) { say(QStringLiteral("viewer: ") + reason); };
    platform::ModuleTextRecognizer recognizer;

    QFile input;
    if (!input.open(STDIN_FILENO, QIODevice::ReadOnly))
        return 2;
    QSocketNotifier lines(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&lines, &QSocketNotifier::activated, [&] {
        const QByteArray line = input.readLine().trimmed();
        if (line == "helpers") {
            askForHelpers(viewer, recognizer);
        } else if (line == "relaunch") {
            const Status started = app::Installation::relaunch(app::Installation::folderOf(executable).value_or(QString()));
            say(started ? QStringLiteral("relaunching") : started.error());
        } else {
            application.quit();
        }
    });
    say(QStringLiteral("ready"));
    return application.exec();
}
