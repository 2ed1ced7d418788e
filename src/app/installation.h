#pragma once

#include "platform/result.h"

#include <QString>

#include <optional>

namespace app {

/// The application's installed form: a self-contained folder holding `bin/tavrenix`, its resources, a
/// `VERSION` file and a `MANIFEST` listing every file of the folder, normally `~/.local/opt/Tavrenix`, made
/// known to the desktop by a desktop entry. Used by the move out of a download folder and by updates, which
/// change a folder only when it holds the application's files and nothing else.
namespace Installation {

/// The version this executable was built as.
QString currentVersion();
/// Compares dotted versions by their numbers, so that 1.10 is newer than 1.9: negative, zero or positive.
int compareVersions(const QString &a, const QString &b);

/// `~/.local/opt/Tavrenix`.
QString defaultFolder();
/// `$XDG_DATA_HOME/applications/app.tavrenix.desktop`.
QString desktopEntryPath();
/// The installed folder that holds `executable` in its `bin` folder; absent for an executable that is not
/// part of an installed folder (a build tree, for instance).
std::optional<QString> folderOf(const QString &executable);
/// The version written in `folder`'s `VERSION` file; absent when there is none.
std::optional<QString> versionAt(const QString &folder);

/// The files of `folder`, relative to it, as its `MANIFEST` lists them, when the folder holds exactly those
/// as regular files (and the folders on their way) and nothing else: no other file, link or special file.
/// Fails otherwise, with the reason for the log.
Result<QStringList> ownFiles(const QString &folder);
/// What the user is told when `folder` holds more than the application: nothing was changed, and how to
/// install afresh.
QString notOwnFolderMessage(const QString &folder);

/// Puts the folder `staged` at `target`. An existing `target` is exchanged with `staged` in one step, so
/// that `target` holds an application at every moment, and the old copy ends up at `staged`; where the file
/// system cannot exchange, the old copy is first renamed to `previous` (beside `staged`, and put back on
/// failure). Both paths are on one file system.
Status putInPlace(const QString &staged, const QString &target, const QString &previous);
/// The work folders that updates of `folder` use beside it: `.NAME.update-XXXXXX`.
QString updateWorkTemplate(const QString &folder);
/// Finishes what an update of `folder` cut short left beside it: a missing `folder` gets its previous copy
/// back, and work folders are removed once `folder` is in place. Run at start, before any update.
void recoverInterruptedUpdates(const QString &folder);

/// True when `executable` belongs to an installed folder that sits somewhere the user does not keep
/// programs: under /tmp, /var/tmp, the runtime folder or the download folder (unless that is the home
/// folder or holds the applications folder). From there it may vanish and cannot update itself.
bool isTemporaryLocation(const QString &executable);

/// Whether `install` may touch both folders: `source`, and `destination` when it exists, hold the
/// application's files only (`ownFiles`). The message of a failure is for the log.
Status canInstall(const QString &source, const QString &destination);
/// Makes `destination` hold this version of the application copied from `source`: a copy already there
/// that is as new or newer is kept as it is; otherwise the files `source`'s manifest lists are copied
/// beside it, the new copy takes its place, the old one goes to the trash, and the desktop entry (and an
/// enabled login item) are pointed at it. `source`, and an existing `destination`, must hold the
/// application's files only (`ownFiles`): otherwise nothing is touched. Nothing is changed at
/// `destination` when the copy fails. The message of a failure is for the log.
Status install(const QString &source, const QString &destination);

/// Points the desktop at `folder`: its desktop entry, the link handler and, when enabled, the login item.
void registerWithDesktop(const QString &folder);
/// Writes the desktop entry that starts `folder`'s executable and opens the app's links.
bool writeDesktopEntry(const QString &folder);
/// Makes the desktop entry the user's handler of tavrenix: links (through xdg-mime, when installed).
void becomeLinkHandler();

/// Starts a small script that waits for process `pid` (this one by default) to end and then starts
/// `folder`'s executable. Not waited for.
Status relaunch(const QString &folder, qint64 pid = 0);

} // namespace Installation

} // namespace app
