#include "atomicfile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool writeFileAtomically(const QString &path, const QByteArray &data, QFileDevice::Permissions mode)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // QTemporaryFile creates its file 0600, so nothing is ever readable by others before the mode is set.
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open() || !temp.setPermissions(mode))
        return false;
    if (temp.write(data) != data.size() || !temp.flush() || ::fsync(temp.handle()) != 0)
        return false;
    // rename(2) replaces an existing file atomically, which QFile::rename refuses to do.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    temp.setAutoRemove(false);
    return true;
}

bool copyFileAtomically(const QString &from, const QString &to)
{
    QFile source(from);
    if (!QFileInfo(from).isFile() || !source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    return source.error() == QFileDevice::NoError && writeFileAtomically(to, bytes, source.permissions());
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
    QFile original(path);
    if (!original.exists())
        return CopyResult::nothingThere;
    if (!QFileInfo(path).isFile() || !original.open(QIODevice::ReadOnly))
        return CopyResult::unreadable;
    const QByteArray bytes = original.readAll();
    if (original.error() != QFileDevice::NoError)
        return CopyResult::unreadable;
    for (int n = 1;; ++n) {
        const QString name = path + QStringLiteral(".broken") + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        if (copy)
            *copy = name;
        QFile existing(name);
        if (existing.exists()) {
            if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
                return CopyResult::alreadyKept;
            continue;
        }
        QFile target(name);
        if (target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (target.write(bytes) == bytes.size() && target.flush())
                return CopyResult::kept;
            target.remove();
        }
        return CopyResult::failed;
    }
}

} // namespace platform
