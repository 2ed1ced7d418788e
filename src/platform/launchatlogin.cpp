/*
 * Turns opening at login on or off by writing or deleting one desktop entry, and reports the
 * setting by parsing that same file. The path from entryPath() is all that reading and writing
 * share, so calls may come in any order.
 */
#include "launchatlogin.h"

#include "atomicfile.h"
#include "configfolder.h"
#include "desktopentry.h"
#include "log.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace platform::LaunchAtLogin {
namespace {

void logFailure(const QString &reason)
{
    log(QStringLiteral("không đặt được mở-khi-đăng-nhập: ") + reason);
}

QByteArray entry(const QString &executable)
{
    // The path is inserted by a single arg() call, so a "%1" inside it is not expanded again.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tavrenix\n"
                          "Exec=%1\n"
                          "Icon=app.tavrenix\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(desktopExecArgument(executable))
        .toUtf8();
}

} // namespace

QString entryPath()
{
    return configHome() + QStringLiteral("/autostart/app.tavrenix.desktop");
}

bool enabled()
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Either key tells the desktop to skip the entry at login.
    QTextStream in(&file);
    // Stays false until the main header, so the same keys in another group have no effect.
    bool inMainGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        // Takes everything after the first '=': "Hidden = true" gives "true", and "Exec=a=b" gives
        // "a=b".
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
        else if (inMainGroup && ((key == QStringLiteral("Hidden") && value == QStringLiteral("true")) ||
                                 (key == QStringLiteral("X-GNOME-Autostart-enabled") && value == QStringLiteral("false"))))
            return false;
    }
    // A missing key counts as on, so even an empty file reads as enabled.
    return true;
}

void setEnabled(bool on, const QString &executable)
{
    const QString path = entryPath();
    if (on) {
        const QString program = executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable;
        if (!writeFileAtomically(path, entry(program), ownerWriteAllRead))
            logFailure(QStringLiteral("cannot write ") + path);
        return;
    }
    // Removing a missing file fails, so the check keeps switching off twice from logging an error.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        logFailure(QStringLiteral("cannot remove ") + path);
}

} // namespace platform::LaunchAtLogin
