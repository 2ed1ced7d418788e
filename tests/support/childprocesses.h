/*
 * Finds direct children through Linux's /proc, where each thread of a process lists the children
 * it started.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

/// The processes that `pid` started itself, by the name of their executable.
inline QList<qint64> childrenNamed(qint64 pid, const QString &name)
{
    QList<qint64> found;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &child : children.readAll().split(' ')) {
            const qint64 id = child.trimmed().toLongLong();
            // The empty piece after the last space converts to 0 and is skipped. The leading slash
            // makes "sh" not match "/bin/bash".
            if (id > 0 && QFileInfo(QStringLiteral("/proc/%1/exe").arg(id)).symLinkTarget().endsWith(QLatin1Char('/') + name))
                found << id;
        }
    }
    return found;
}
