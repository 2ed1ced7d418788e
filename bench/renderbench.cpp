#include "presentation/renderer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

// Renders a file as a page N times, after one warm-up render, and prints the median time of one render in
// milliseconds: renderbench FILE markdown|json [N]
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 3)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QString text = QString::fromUtf8(file.readAll());
    const presentation::RenderMode mode = qstrcmp(argv[2], "json") == 0
        ? presentation::RenderMode::code(QStringLiteral("json"))
        : presentation::RenderMode::markdown();
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 5;

    presentation::Renderer renderer;
    QObject receiver;
    std::vector<double> times;
    for (int run = 0; run <= runs; ++run) {
        QEventLoop loop;
        QElapsedTimer timer;
        timer.start();
        renderer.page(text, mode, false, &receiver, [&](const QString &, bool) { loop.quit(); });
        loop.exec();
        if (run > 0)
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("%.1f\n", times[times.size() / 2]);
    return 0;
}
