#pragma once

#include "platform/result.h"

#include <QString>
#include <QStringList>

#include <functional>

/// The file operations of the script API ("fs"). A leading "~" stands for the home folder; failures carry
/// the system's description of the error. Synchronous; any thread.
namespace script::files {

/// The path with a leading "~" replaced by the home folder.
QString expandTilde(const QString &path);

/// The largest file `read` takes.
constexpr qint64 maxReadBytes = 32 * 1024 * 1024;

/// The whole regular file as UTF-8 text; fails when missing, unreadable, not a regular file (a device or a
/// pipe could give bytes without end, or none ever), larger than `maxReadBytes` or not valid UTF-8.
/// `keepGoing`, when given, is asked before each chunk; the read fails with `stoppedText` once it says no.
Result<QString> read(const QString &path, const std::function<bool()> &keepGoing = {},
                     const QString &stoppedText = {});
/// Replaces the file in one step with `text` as UTF-8, creating it; missing folders are not created.
Status write(const QString &path, const QString &text);
/// Adds `text` as UTF-8 at the end of an existing file; a missing file is created as `write` does.
/// Any other failure is an error, so an unwritable file is never replaced wholesale.
Status append(const QString &path, const QString &text);
/// True when a file or folder exists at the path.
bool exists(const QString &path);
/// The entry names of a folder, hidden ones included, ordered by Unicode code points.
Result<QStringList> list(const QString &path);

} // namespace script::files
