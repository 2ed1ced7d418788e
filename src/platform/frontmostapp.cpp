/*
 * Tells whether an application is this process and lists its names.
 */
#include "frontmostapp.h"

#include <QCoreApplication>

namespace platform {

bool isOwnApplication(const RunningApp &app)
{
    // Pid 0 means unknown, so only the id can match then.
    return (app.pid != 0 && app.pid == QCoreApplication::applicationPid())
           || app.bundleID == QString::fromUtf16(ownApplicationID);
}

QStringList RunningApp::names() const
{
    QStringList result;
    if (bundleID)
        result << *bundleID;
    result << windowClass;
    return result;
}

} // namespace platform
