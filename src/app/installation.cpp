#include "installation.h"

#include "platform/atomicfile.h"
#include "platform/desktopentry.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVersionNumber>

namespace app::Installation {
namespace {

const QString executableName = QStringLiteral("tavrenix");
const QString versionFile = QStringLiteral("VERSION");

QString executableIn(const QString &folder)
{
    return folder + QStringLiteral("/bin/") + executableName;
}

/// `path` with symbolic links resolved when it exists, else as given.
QString resolved(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

bool isInside(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString root = resolved(folder);
    return path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

/// Copies the tree `from` into the existing folder `to`, keeping modes and symbolic links.
Status copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry = it.nextFileInfo();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(entry.filePath());
        bool ok;
        if (entry.isSymLink())
            ok = QFile::link(entry.symLinkTarget(), target);
        else if (entry.isDir())
            ok = QDir().mkpath(target) && QFile::setPermissions(target, entry.permissions());
        else
            ok = QFile::copy(entry.filePath(), target);
        if (!ok)
            return Status::failure(QStringLiteral("cannot copy ") + entry.filePath() + QStringLiteral(" to ") + target);
    }
    return {};
}

} // namespace

QString currentVersion()
{
    return QStringLiteral(TVX_VERSION);
}

int compareVersions(const QString &a, const QString &b)
{
    return QVersionNumber::compare(QVersionNumber::fromString(a), QVersionNumber::fromString(b));
}

QString defaultFolder()
{
    return QDir::homePath() + QStringLiteral("/.local/opt/Tavrenix");
}

QString desktopEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/applications/app.tavrenix.desktop");
}

std::optional<QString> folderOf(const QString &executable)
{
    const QFileInfo info(resolved(executable));
    if (info.dir().dirName() != QStringLiteral("bin"))
        return std::nullopt;
    const QString folder = QFileInfo(info.absolutePath()).absolutePath();
    if (!QFileInfo::exists(folder + QLatin1Char('/') + versionFile))
        return std::nullopt;
    return folder;
}

std::optional<QString> versionAt(const QString &folder)
{
    QFile file(folder + QLatin1Char('/') + versionFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString version = QString::fromUtf8(file.readAll()).trimmed();
    if (version.isEmpty())
        return std::nullopt;
    return version;
}

bool isTemporaryLocation(const QString &executable)
{
    if (!folderOf(executable))
        return false;
    const QString path = resolved(executable);
    const QStringList roots = {QStringLiteral("/tmp"), QStringLiteral("/var/tmp"),
                               qEnvironmentVariable("XDG_RUNTIME_DIR"),
                               QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)};
    return std::any_of(roots.begin(), roots.end(), [&](const QString &root) { return isInside(path, root); });
}

Status install(const QString &source, const QString &destination)
{
    if (const auto installed = versionAt(destination); installed && compareVersions(currentVersion(), *installed) <= 0)
        return {};

    // The copy is made beside the destination first, so that a failure leaves any older copy in place.
    const QString parent = QFileInfo(destination).absolutePath();
    if (!QDir().mkpath(parent))
        return Status::failure(QStringLiteral("cannot create ") + parent);
    QTemporaryDir staging(destination + QStringLiteral(".partial-XXXXXX"));
    if (!staging.isValid())
        return Status::failure(QStringLiteral("cannot create a folder beside ") + destination);
    if (Status copied = copyTree(source, staging.path()); !copied)
        return copied;
    if (!QFile::setPermissions(staging.path(), QFileInfo(source).permissions()))
        return Status::failure(QStringLiteral("cannot set the mode of ") + staging.path());

    if (QFileInfo(destination).exists() || QFileInfo(destination).isSymLink()) {
        // The trash lives in the data folder, which a fresh account may not have yet.
        QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
        if (!QFile::moveToTrash(destination))
            return Status::failure(QStringLiteral("cannot move ") + destination + QStringLiteral(" to the trash"));
    }
    if (!QDir().rename(staging.path(), destination))
        return Status::failure(QStringLiteral("cannot rename ") + staging.path() + QStringLiteral(" to ") + destination);
    staging.setAutoRemove(false);

    if (!writeDesktopEntry(destination))
        platform::log(QStringLiteral("không ghi được ") + desktopEntryPath());
    else
        becomeLinkHandler();
    return {};
}

void becomeLinkHandler()
{
    // The desktop's own tool keeps the user's handler list; without it the entry's MimeType line still
    // offers the app as a handler.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty())
        return;
    QProcess process;
    process.start(tool, {QStringLiteral("default"), QFileInfo(desktopEntryPath()).fileName(),
                         QStringLiteral("x-scheme-handler/tavrenix")});
    if (!process.waitForFinished(5000) || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        platform::log(QStringLiteral("xdg-mime không đặt được app làm trình mở liên kết tavrenix"));
    }
}

bool writeDesktopEntry(const QString &folder)
{
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Tavrenix\n"
                                         "Exec=%1 %u\n"
                                         "Icon=app.tavrenix\n"
                                         "Terminal=false\n"
                                         "Categories=Utility;\n"
                                         "MimeType=x-scheme-handler/tavrenix;\n")
                              .arg(platform::desktopExecArgument(executableIn(folder)));
    return platform::writeFileAtomically(desktopEntryPath(), entry.toUtf8(), platform::ownerWriteAllRead);
}

Status relaunch(const QString &folder, qint64 pid)
{
    const qint64 waitFor = pid > 0 ? pid : QCoreApplication::applicationPid();
    // The executable's path is the script's $0, never part of its text, so no character in it can change
    // what the shell runs.
    const QString script = QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 0.2; done; exec \"$0\"").arg(waitFor);
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, executableIn(folder)}))
        return Status::failure(QStringLiteral("cannot start /bin/sh"));
    return {};
}

} // namespace app::Installation
