#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace platform {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions ownerWriteAllRead =
    ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;

/// Replaces `path` with `data` in one step: a temporary file in the same folder gets `mode` before the
/// first byte is written, is flushed to disk and renamed over `path`. Creates the parent folder when
/// missing. False, with `path` unchanged, when any step fails.
bool writeFileAtomically(const QString &path, const QByteArray &data, QFileDevice::Permissions mode);

/// Makes `to` a copy of the regular file `from` in one step (writeFileAtomically, with `from`'s permissions):
/// a reader of `to` finds the old copy or the new one, never none. False, with `to` unchanged, when `from`
/// is not a regular file or any step fails.
bool copyFileAtomically(const QString &from, const QString &to);

/// How exchangePaths went.
enum class ExchangeResult { exchanged, unsupported, failed };

/// Swaps the two existing paths `a` and `b` in one step, so that each name holds something at every moment.
/// `unsupported` when the file system cannot, and nothing has changed.
ExchangeResult exchangePaths(const QString &a, const QString &b);

/// How keepCopy went.
enum class CopyResult { nothingThere, kept, alreadyKept, unreadable, failed };

/// Copies the file at `path` to "<path>.broken", or to ".broken.2", ".3"… when that name already holds
/// other bytes: an earlier copy is never overwritten. `copy` receives the copy's path. Anything but a regular
/// file is unreadable: opening a pipe would wait for a writer. Any thread.
CopyResult keepCopy(const QString &path, QString *copy = nullptr);

} // namespace platform
