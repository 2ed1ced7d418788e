/*
 * Puts a copy of the application into a folder of the user's home, ties it to the desktop and
 * starts it again after an install or update. The manifest check in `ownFiles` comes first:
 * `install` copies and replaces a folder only when its contents match its own manifest. A new copy
 * is built beside its destination and then swapped in by `putInPlace`, so a failed copy leaves the
 * older one usable. Desktop registration follows the swap, because the desktop entry and the login
 * start must point at the copy now in place. No state is kept between calls; what is on disk
 * decides each answer.
 */
#include "installation.h"

#include "model/language.h"
#include "platform/atomicfile.h"
#include "platform/desktopentry.h"
#include "platform/launchatlogin.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVersionNumber>

#include <filesystem>
#include <set>

namespace app::Installation {
namespace {

const QString executableName = QStringLiteral("tavrenix");
const QString versionFile = QStringLiteral("VERSION");
const QString manifestFile = QStringLiteral("MANIFEST");
// A manifest lists a few dozen files; anything far larger is not one.
constexpr qint64 manifestLimit = 64 * 1024;

QString executableIn(const QString &folder)
{
    return folder + QStringLiteral("/bin/") + executableName;
}

/// `path` with symbolic links resolved when it exists, else as given.
QString resolved(const QString &path)
{
    // Qt returns an empty canonical path for a file that does not exist, hence the fallback to a
    // cleaned absolute path.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

// `path` must already be resolved by the caller; only `folder` is resolved here. A folder does not
// count as inside itself.
bool isInside(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString root = resolved(folder);
    // The closing slash keeps "/tmpfoo/x" from matching "/tmp"; a root of "/" already ends in one
    // and gets no second.
    return path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

/// A path inside a folder: relative, no empty, "." or ".." part.
bool isPlainRelative(const QString &path)
{
    // An absolute path fails here too: "/etc/x" splits into "", "etc" and "x", and the empty first
    // part is refused, as it is for "a//b" or an empty string.
    const QStringList parts = path.split(QLatin1Char('/'));
    return std::none_of(parts.begin(), parts.end(), [](const QString &part) {
        return part.isEmpty() || part == QStringLiteral(".") || part == QStringLiteral("..");
    });
}

/// Copies `files`, relative to `from`, into the existing folder `to`, keeping their modes.
Status copyFiles(const QString &from, const QStringList &files, const QString &to)
{
    // Stops at the first failure and leaves what was already copied, so the caller has to discard
    // `to`. `QFile::copy` does not overwrite, so a target that already exists is a failure as
    // well.
    for (const QString &file : files) {
        const QString target = to + QLatin1Char('/') + file;
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(from + QLatin1Char('/') + file, target))
            return Status::failure(QStringLiteral("cannot copy ") + from + QLatin1Char('/') + file +
                                   QStringLiteral(" to ") + target);
    }
    return {};
}

// `exists` follows links and is false for a dangling one; the second test makes such a link count
// as occupying the path.
bool isPresent(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString currentVersion()
{
    return QStringLiteral(TVX_VERSION);
}

// Parts compare as numbers, so 1.10 is newer than 1.9. The result is negative, zero or positive,
// as `a` is older than, equal to or newer than `b`.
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

// Goes up from the resolved executable: "/opt/T/bin/tavrenix" gives "/opt/T", provided the parent
// folder is called "bin" and "/opt/T" holds a version file. Anything else, such as a program run
// from a build folder without that layout, gives nothing.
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

// A missing, unreadable or blank version file gives nothing, so callers never see an empty
// version.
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

// Proves that the folder and its manifest match in both directions: nothing on disk is unlisted
// and nothing listed is missing. `install` relies on this, since it moves a replaced folder away
// whole and a stray user file would go with it. On success the paths come back sorted, relative
// and without duplicates.
Result<QStringList> ownFiles(const QString &folder)
{
    namespace fs = std::filesystem;
    using Answer = Result<QStringList>;
    const fs::path root(QFile::encodeName(folder).toStdString());
    std::error_code error;
    // `symlink_status` does not follow a link, so a root that is itself a link to a folder is
    // refused.
    if (!fs::is_directory(fs::symlink_status(root, error)))
        return Answer::failure(folder + QStringLiteral(" is not a folder"));

    const QString manifestPath = folder + QLatin1Char('/') + manifestFile;
    QFile manifest(manifestPath);
    if (QFileInfo(manifestPath).isSymLink() || !manifest.open(QIODevice::ReadOnly) || manifest.size() > manifestLimit)
        return Answer::failure(QStringLiteral("no readable manifest in ") + folder);
    const QStringList listed = QString::fromUtf8(manifest.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::set<QString> files, folders;
    for (const QString &file : listed) {
        if (!isPlainRelative(file))
            return Answer::failure(QStringLiteral("the manifest of ") + folder + QStringLiteral(" lists ") + file);
        files.insert(file);
        // Collects each parent folder of a listed file: "share/icons/a.png" adds "share" and
        // "share/icons". The walk below accepts no other folder, not even an empty one.
        for (qsizetype slash = file.indexOf(QLatin1Char('/')); slash > 0; slash = file.indexOf(QLatin1Char('/'), slash + 1))
            folders.insert(file.left(slash));
    }
    // The manifest has to list itself; otherwise the walk would meet it as an unlisted file.
    for (const QString &required : {manifestFile, versionFile, QStringLiteral("bin/") + executableName}) {
        if (!files.count(required))
            return Answer::failure(QStringLiteral("the manifest of ") + folder + QStringLiteral(" lacks ") + required);
    }

    // Links are looked at, never followed; setuid and setgid files are never the application's.
    std::size_t found = 0;
    // With an `error_code` the iterator does not throw. A failed step ends the loop, so `error`
    // must be tested afterwards, before the count is trusted.
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (error)
            break;
        const QString name = QFile::decodeName(QByteArray::fromStdString(it->path().lexically_relative(root).string()));
        const bool ownFolder = status.type() == fs::file_type::directory && folders.count(name);
        const bool ownFile = status.type() == fs::file_type::regular && files.count(name) &&
                             (status.permissions() & (fs::perms::set_uid | fs::perms::set_gid)) == fs::perms::none;
        if (!ownFolder && !ownFile)
            return Answer::failure(folder + QStringLiteral(" holds what its manifest does not list: ") + name);
        // The walk visits a path once and `files` is a set, so an equal count at the end means
        // that no listed file is missing.
        found += ownFile;
    }
    if (error)
        return Answer::failure(QStringLiteral("cannot read ") + folder + QStringLiteral(": ") +
                               QString::fromStdString(error.message()));
    if (found != files.size())
        return Answer::failure(folder + QStringLiteral(" lacks files its manifest lists"));
    return QStringList(files.begin(), files.end());
}

// Both texts take the refused folder as %1 and the install folder as %2. The two values go in with
// one `arg` call, so a "%2" within a folder name is not itself replaced.
QString notOwnFolderMessage(const QString &folder)
{
    return Language::pick(QStringLiteral("%1 holds files that aren't part of Tavrenix, so nothing was changed. To install "
                                         "Tavrenix, unpack the download, copy its Tavrenix folder to %2, then open "
                                         "Tavrenix from there."),
                          QStringLiteral("%1 có tệp không thuộc Tavrenix nên không thay đổi gì. Để cài Tavrenix, giải "
                                         "nén file vừa tải, chép thư mục Tavrenix trong đó vào %2, rồi mở Tavrenix "
                                         "từ đó."))
        .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(defaultFolder()));
}

// Moves `staged` to `target`. When an older copy was there, the exchange leaves it at `staged`,
// and the two-rename way moves it there last, so the caller looks for it in one place. `previous`
// is used only where the platform cannot exchange two paths.
Status putInPlace(const QString &staged, const QString &target, const QString &previous)
{
    const auto cannot = [](const QString &what) { return Status::failure(QStringLiteral("cannot ") + what); };
    if (!isPresent(target))
        return QDir().rename(staged, target) ? Status() : cannot(QStringLiteral("rename ") + staged + QStringLiteral(" to ") + target);
    switch (platform::exchangePaths(staged, target)) {
    case platform::ExchangeResult::exchanged:
        return {};
    case platform::ExchangeResult::failed:
        return cannot(QStringLiteral("exchange ") + staged + QStringLiteral(" with ") + target);
    case platform::ExchangeResult::unsupported:
        break;
    }
    // Two renames: between them `target` is missing, and a start finds the old copy at `previous`.
    if (!QDir().rename(target, previous))
        return cannot(QStringLiteral("rename ") + target);
    if (!QDir().rename(staged, target)) {
        // The new copy could not take the place, so the old one goes back; the call still reports
        // failure even when that succeeds.
        if (!QDir().rename(previous, target))
            platform::log(QStringLiteral("không đưa được bản cũ về chỗ cũ: ") + previous);
        return cannot(QStringLiteral("rename ") + staged);
    }
    QDir().rename(previous, staged);
    return {};
}

// For "/opt/T" this gives "/opt/.T.update-XXXXXX": hidden, and in the same parent folder.
// `recoverInterruptedUpdates` finds leftovers by this name, so the two patterns must change
// together.
QString updateWorkTemplate(const QString &folder)
{
    const QFileInfo info(folder);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".update-XXXXXX");
}

// Matching work folders are deleted once `folder` is present, so this must not run while an update
// is using one.
void recoverInterruptedUpdates(const QString &folder)
{
    const QFileInfo info(folder);
    const QDir parent(info.absolutePath());
    const QStringList works = parent.entryList({QLatin1Char('.') + info.fileName() + QStringLiteral(".update-*")},
                                               QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : works) {
        const QString work = parent.filePath(name);
        // Tested again for each leftover: once one has given back its "previous", `folder` is
        // present and the remaining ones are simply removed.
        if (!isPresent(folder)) {
            const QString previous = work + QStringLiteral("/previous");
            if (!QFileInfo(previous).isDir() || QFileInfo(previous).isSymLink() || !QDir().rename(previous, folder))
                continue; // it may hold the only copy left: kept
            platform::log(QStringLiteral("đã đưa bản cũ về chỗ cũ sau một lần cập nhật dở dang: ") + folder);
        }
        if (!QDir(work).removeRecursively())
            platform::log(QStringLiteral("không xoá được ") + work);
    }
}

bool isTemporaryLocation(const QString &executable)
{
    // A program outside the packaged layout is not called temporary, wherever it lies.
    if (!folderOf(executable))
        return false;
    const QString path = resolved(executable);
    // An unset XDG_RUNTIME_DIR adds an empty root, which `isInside` answers with false.
    QStringList roots = {QStringLiteral("/tmp"), QStringLiteral("/var/tmp"), qEnvironmentVariable("XDG_RUNTIME_DIR")};
    // A download folder set to the home folder, or to one that holds the applications folder, would make every
    // copy look temporary, the installed one included.
    const QString downloads = resolved(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    if (downloads != resolved(QDir::homePath()) && !isInside(resolved(defaultFolder()), downloads) &&
        downloads != resolved(defaultFolder()))
        roots << downloads;
    return std::any_of(roots.begin(), roots.end(), [&](const QString &root) { return isInside(path, root); });
}

// Changes nothing on disk. An absent destination is fine; a present one must pass the same check
// as the source, so a link at that path, dangling or not, is refused.
Status canInstall(const QString &source, const QString &destination)
{
    if (const auto files = ownFiles(source); !files)
        return Status::failure(files.error());
    if (isPresent(destination)) {
        if (const auto installed = ownFiles(destination); !installed)
            return Status::failure(installed.error());
    }
    return {};
}

Status install(const QString &source, const QString &destination)
{
    if (Status possible = canInstall(source, destination); !possible)
        return possible;
    const auto files = ownFiles(source);
    if (!files)
        return Status::failure(files.error());
    // The running program's version is what counts as new. Running 1.4.0 over an installed 1.4.0
    // or 1.5.0 succeeds without touching anything, registration included; over 1.3.9 it goes on.
    if (const auto installed = versionAt(destination);
        isPresent(destination) && installed && compareVersions(currentVersion(), *installed) <= 0)
        return {};

    // The copy is made beside the destination first, so that a failure leaves any older copy in place.
    const QString parent = QFileInfo(destination).absolutePath();
    if (!QDir().mkpath(parent))
        return Status::failure(QStringLiteral("cannot create ") + parent);
    // Shares the destination's parent folder, so the swap is a rename and not a second copy. Its
    // destructor removes the folder on each early return below.
    QTemporaryDir staging(destination + QStringLiteral(".partial-XXXXXX"));
    if (!staging.isValid())
        return Status::failure(QStringLiteral("cannot create a folder beside ") + destination);
    if (Status copied = copyFiles(source, files.value(), staging.path()); !copied)
        return copied;
    // `QTemporaryDir` creates its folder for the owner alone; without this the installed folder
    // would keep that mode.
    if (!QFile::setPermissions(staging.path(), QFileInfo(source).permissions()))
        return Status::failure(QStringLiteral("cannot set the mode of ") + staging.path());

    // Must be read before the swap, after which the destination exists in either case.
    const bool replacing = isPresent(destination);
    if (Status placed = putInPlace(staging.path(), destination, staging.path() + QStringLiteral(".previous")); !placed)
        return placed;
    if (replacing) {
        // The old copy, now at the staging path, goes to the trash; failing that, it is removed with it.
        QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
        if (!QFile::moveToTrash(staging.path()))
            platform::log(QStringLiteral("không chuyển được bản cũ vào thùng rác: ") + staging.path());
    }

    registerWithDesktop(destination);
    return {};
}

// Failures here are logged and not returned, so an install still counts as done. The link handler
// is set only after the entry is written, because it is named by that entry's file name. Login
// start is rewritten with the new path only when it was already on.
void registerWithDesktop(const QString &folder)
{
    if (!writeDesktopEntry(folder))
        platform::log(QStringLiteral("không ghi được ") + desktopEntryPath());
    else
        becomeLinkHandler();
    // Login must start the copy that is now in place, never one that is gone.
    if (platform::LaunchAtLogin::enabled())
        platform::LaunchAtLogin::setEnabled(true, executableIn(folder));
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
    // Blocks the caller for up to five seconds, plus one more after the kill. A tool that could
    // not be started also ends up here, where `kill` has nothing to stop.
    if (!process.waitForFinished(5000) || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        platform::log(QStringLiteral("xdg-mime không đặt được app làm trình mở liên kết tavrenix"));
    }
}

bool writeDesktopEntry(const QString &folder)
{
    // `arg` fills in %1 and leaves %u alone, since that is no numbered place; the desktop replaces
    // it with the link being opened. The scheme in MimeType has to match the one
    // `becomeLinkHandler` registers.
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

// Returns at once while a detached shell polls every 0.2 seconds until process `pid` is gone, then
// becomes the new copy. Zero or a negative `pid` means this process, so the caller must quit
// afterwards or the new copy never starts.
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
