#include "presentation/resultviewer.h"

#include <QApplication>

#include <cstdio>

// Stands in for the tray process in a test that kills it: shows "hang" in the viewer given as its argument,
// prints the viewer's process id and runs until it is killed.
int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc != 2)
        return 2;
    presentation::ResultViewer viewer(QString::fromLocal8Bit(argv[1]));
    viewer.show(QStringLiteral("T"), QStringLiteral("p"), QStringLiteral("hang"), 1);
    std::printf("%lld\n", viewer.processId());
    std::fflush(stdout);
    return application.exec();
}
