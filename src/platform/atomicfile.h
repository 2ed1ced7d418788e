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

/// How exchangePaths went.
enum class ExchangeResult { exchanged, unsupported, failed };

/// Swaps the two existing paths `a` and `b` in one step, so that each name holds something at every moment.
/// `unsupported` when the file system cannot, and nothing has changed.
ExchangeResult exchangePaths(const QString &a, const QString &b);

/// How keepCopy went.
enum class CopyResult { nothingThere, kept, alreadyKept, unreadable, failed };

/// Copies the file at `path` to "<path>.broken", or to ".broken.2", ".3"… when that name already holds
/// other bytes: an earlier copy is never overwritten. `copy` receives the copy's path. Any thread.
CopyResult keepCopy(const QString &path, QString *copy = nullptr);

} // namespace platform
