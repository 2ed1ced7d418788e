#pragma once

#include "support/temphome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

/// Lays out an installed folder as the install step does: an executable shell script printing `word`, a
/// resource, a VERSION file and the MANIFEST listing them. Returns the executable's path.
inline QString makeInstalledFolder(const QString &folder, const QString &version, const QByteArray &word = "installed")
{
    const QString executable = folder + QStringLiteral("/bin/tavrenix");
    writeFile(executable, "#!/bin/sh\necho " + word + "\n");
    QFile::setPermissions(executable,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    writeFile(folder + QStringLiteral("/share/tavrenix/marked.min.js"), "// " + word);
    writeFile(folder + QStringLiteral("/VERSION"), version.toUtf8() + "\n");
    writeFile(folder + QStringLiteral("/MANIFEST"), "MANIFEST\nVERSION\nbin/tavrenix\nshare/tavrenix/marked.min.js\n");
    return executable;
}

/// Every file, link and folder under `root` with what it holds (a link's target, a file's bytes), leaving out
/// the folders in `except`: two snapshots are equal when nothing there was added, removed or changed.
inline QMap<QString, QByteArray> snapshot(const QString &root, const QStringList &except = {})
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry = it.nextFileInfo();
        const QString path = entry.filePath();
        if (std::any_of(except.begin(), except.end(),
                        [&](const QString &folder) { return path == folder || path.startsWith(folder + QLatin1Char('/')); }))
            continue;
        const QString name = QDir(root).relativeFilePath(path);
        if (entry.isSymLink())
            entries[name] = "-> " + QFile::encodeName(entry.symLinkTarget());
        else if (entry.isDir())
            entries[name] = "folder";
        else
            entries[name] = readFile(path);
    }
    return entries;
}
