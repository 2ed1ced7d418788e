#include "programfile.h"

#include <QCoreApplication>
#include <QFile>

#include <sys/stat.h>

namespace platform {

bool isProgramReplaced()
{
    // /proc/self/exe is the file that runs, wherever it has gone; Qt keeps the path it first found for it,
    // which is asked at start-up, long before any update.
    struct stat running {}, atPath {};
    if (::stat("/proc/self/exe", &running) != 0)
        return false;
    if (::stat(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(), &atPath) != 0)
        return true;
    return running.st_dev != atPath.st_dev || running.st_ino != atPath.st_ino;
}

} // namespace platform
