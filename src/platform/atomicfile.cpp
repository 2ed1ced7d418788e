/*
 * Replaces, copies, swaps and backs up files so that a reader meets whole content under the target
 * name. Copying is a checked read of a regular file followed by the temporary-file-and-rename
 * write. The backup shares that read, but creates its numbered copy directly under a name that is
 * still free.
 */
#include "atomicfile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <optional>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// The whole of a regular file; absent for anything else (a pipe would wait for a writer) or a failed read.
std::optional<QByteArray> readRegularFile(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so only this check tells a cut-off read
    // from a short or empty file.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &data, QFileDevice::Permissions mode)
{
    // The temporary file shares the target's folder because rename cannot cross file systems.
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // QTemporaryFile creates its file 0600, so nothing is ever readable by others before the mode is set.
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open() || !temp.setPermissions(mode))
        return false;
    // flush hands Qt's buffer to the kernel first; fsync can only push to disk what the kernel
    // already has.
    if (temp.write(data) != data.size() || !temp.flush() || ::fsync(temp.handle()) != 0)
        return false;
    // rename(2) replaces an existing file atomically, which QFile::rename refuses to do.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    // Every earlier return leaves the destructor to delete the temporary file; from here its name
    // is gone.
    temp.setAutoRemove(false);
    return true;
}

bool copyFileAtomically(const QString &from, const QString &to)
{
    const std::optional<QByteArray> bytes = readRegularFile(from);
    return bytes && writeFileAtomically(to, *bytes, QFileInfo(from).permissions());
}

ExchangeResult exchangePaths(const QString &a, const QString &b)
{
    if (::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                    RENAME_EXCHANGE) == 0)
        return ExchangeResult::exchanged;
    return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ? ExchangeResult::unsupported
                                                                     : ExchangeResult::failed;
}

CopyResult keepCopy(const QString &path, QString *copy)
{
    if (!QFile::exists(path))
        return CopyResult::nothingThere;
    const std::optional<QByteArray> read = readRegularFile(path);
    if (!read)
        return CopyResult::unreadable;
    const QByteArray &bytes = *read;
    // With "a.json.broken" holding other bytes, n = 1 moves on and n = 2 tries "a.json.broken.2".
    for (int n = 1;; ++n) {
        const QString name = path + QStringLiteral(".broken") + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        if (copy)
            *copy = name;
        QFile existing(name);
        if (existing.exists()) {
            // A name that cannot be read counts as holding other bytes and is skipped.
            if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
                return CopyResult::alreadyKept;
            continue;
        }
        QFile target(name);
        if (target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (target.write(bytes) == bytes.size() && target.flush())
                return CopyResult::kept;
            // A partial copy left behind would occupy this name and push the next attempt to a
            // higher number.
            target.remove();
        }
        return CopyResult::failed;
    }
}

} // namespace platform
