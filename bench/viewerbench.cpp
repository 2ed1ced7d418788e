#include "presentation/resultviewer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <functional>

// Follows the result viewer through one result as the tray process sees it, and prints the memory of this
// process and everything it started: before the result, with the window open, and after the viewer ended a
// minute after the window closed. Needs an X display with a window manager and xdotool.
// viewerbench VIEWER FILE
namespace {

/// Resident memory in MB and thread count of `pid` and all its descendants, and how many processes that is.
struct Tree {
    double rssMB = 0;
    int threads = 0;
    int processes = 0;
};

void addTree(qint64 pid, Tree &tree)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return;
    ++tree.processes;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            tree.rssMB += line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        else if (line.startsWith("Threads:"))
            tree.threads += line.mid(8).trimmed().toInt();
    }
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (children.open(QIODevice::ReadOnly)) {
            for (const QByteArray &child : children.readAll().split(' ')) {
                if (!child.trimmed().isEmpty())
                    addTree(child.trimmed().toLongLong(), tree);
            }
        }
    }
}

void print(const char *phase)
{
    Tree tree;
    addTree(QCoreApplication::applicationPid(), tree);
    std::printf("%-28s %4d processes %4d threads %8.1f MB\n", phase, tree.processes, tree.threads, tree.rssMB);
    std::fflush(stdout);
}

bool waitFor(const std::function<bool()> &condition, int seconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > seconds * 1000)
            return false;
        QTest::qWait(50);
    }
    return true;
}

bool windowNamed(const QString &name)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--name"), name});
    return search.waitForFinished() && search.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc < 3)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QString text = QString::fromUtf8(file.readAll());
    const QString title = QStringLiteral("Benchmark result");

    presentation::ResultViewer viewer(QString::fromLocal8Bit(argv[1]));
    bool ended = false;
    QObject::connect(&viewer, &presentation::ResultViewer::ended, [&] { ended = true; });
    viewer.onFailure = [](const QString &reason) { std::printf("failure: %s\n", qPrintable(reason)); };

    print("idle");
    QElapsedTimer timer;
    timer.start();
    viewer.show(title, QStringLiteral("bench"), text, 1);
    if (!waitFor([&] { return windowNamed(title); }, 120))
        return 1;
    std::printf("window shown after %lld ms\n", timer.elapsed());
    QTest::qWait(3000);
    print("window open");
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), title,
                                                  QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                  QStringLiteral("key"), QStringLiteral("Escape")});
    if (!waitFor([&] { return !windowNamed(title); }, 30))
        return 1;
    print("window closed");
    timer.restart();
    if (!waitFor([&] { return ended; }, 120))
        return 1;
    std::printf("viewer ended %lld ms after the window closed\n", timer.elapsed());
    print("after the viewer ended");
    return 0;
}
