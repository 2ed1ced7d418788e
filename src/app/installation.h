#pragma once

#include "platform/result.h"

#include <QString>

#include <optional>

namespace app {

/// The application's installed form: a self-contained folder holding `bin/tavrenix`, its resources and a
/// `VERSION` file, normally `~/.local/opt/Tavrenix`, made known to the desktop by a desktop entry. Used by the
/// move out of a download folder and by updates.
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

/// True when `executable` belongs to an installed folder that sits somewhere the user does not keep
/// programs: under /tmp, /var/tmp, the runtime folder or the download folder. From there it may vanish
/// and cannot update itself.
bool isTemporaryLocation(const QString &executable);

/// Makes `destination` hold this version of the application copied from `source`: a copy already there
/// that is as new or newer is kept as it is; otherwise `source` is copied beside it, the old copy goes to
/// the trash and the new one takes its place, and the desktop entry is written. Nothing is changed at
/// `destination` when the copy fails. The message of a failure is for the log.
Status install(const QString &source, const QString &destination);

/// Writes the desktop entry that starts `folder`'s executable and opens the app's links.
bool writeDesktopEntry(const QString &folder);
/// Makes the desktop entry the user's handler of tavrenix: links (through xdg-mime, when installed).
void becomeLinkHandler();

/// Starts a small script that waits for process `pid` (this one by default) to end and then starts
/// `folder`'s executable. Not waited for.
Status relaunch(const QString &folder, qint64 pid = 0);

} // namespace Installation

} // namespace app
