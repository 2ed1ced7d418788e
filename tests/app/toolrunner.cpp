// Runs the tool given on the command line through the updater's runner and waits for it, so that a test can
// kill this program while the tool runs.
#include "app/updater.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty())
        return 64;
    const QString tool = arguments.takeFirst();
    return app::Updater::run(tool, arguments) ? 0 : 1;
}
