/*
 * Builds each configuration path from the one above it, from home to folder to file, without
 * touching the disk until the folder is ensured.
 */
#include "configfolder.h"

#include <QDir>
#include <QFile>

namespace platform {

QString configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty())
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

QString configFolder()
{
    return configHome() + QStringLiteral("/Tavrenix");
}

QString configFile(const QString &name)
{
    return configFolder() + QLatin1Char('/') + name;
}

bool ensureConfigFolder()
{
    const QString folder = configFolder();
    if (!QDir().mkpath(folder))
        return false;
    // Runs for an existing folder too, so wider permissions are narrowed on each call.
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace platform
