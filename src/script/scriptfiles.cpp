#include "scriptfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <pwd.h>

namespace script::files {
namespace {

QString failureText(const QString &path, const QString &reason)
{
    return QStringLiteral("%1: %2").arg(path, reason);
}

} // namespace

QString expandTilde(const QString &path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    if (user.isEmpty())
        return QDir::homePath() + rest;
    // "~name": that user's home, as a shell reads it; an unknown name stays as written.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwnam_r(user.toLocal8Bit().constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found
        || !found->pw_dir)
        return path;
    return QFile::decodeName(found->pw_dir) + rest;
}

Result<QString> read(const QString &path)
{
    const QString file = expandTilde(path);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return Result<QString>::failure(failureText(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return Result<QString>::failure(failureText(path, f.errorString()));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return Result<QString>::failure(failureText(path, QStringLiteral("not valid UTF-8 text")));
    return text;
}

Status write(const QString &path, const QString &text)
{
    QSaveFile f(expandTilde(path));
    if (!f.open(QIODevice::WriteOnly))
        return Status::failure(failureText(path, f.errorString()));
    const QByteArray bytes = text.toUtf8();
    if (f.write(bytes) != bytes.size() || !f.commit())
        return Status::failure(failureText(path, f.errorString()));
    return {};
}

Status append(const QString &path, const QString &text)
{
    const QString file = expandTilde(path);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly)) {
        const QFileInfo info(file);
        if (!info.exists() && !info.isSymLink())
            return write(path, text);
        return Status::failure(failureText(path, f.errorString()));
    }
    const QByteArray bytes = text.toUtf8();
    if (f.write(bytes) != bytes.size() || !f.flush())
        return Status::failure(failureText(path, f.errorString()));
    return {};
}

bool exists(const QString &path)
{
    return QFileInfo::exists(expandTilde(path));
}

Result<QStringList> list(const QString &path)
{
    const QFileInfo info(expandTilde(path));
    const int error = !info.exists() ? ENOENT : !info.isDir() ? ENOTDIR : !info.isReadable() ? EACCES : 0;
    if (error)
        return Result<QStringList>::failure(failureText(path, qt_error_string(error)));
    QStringList names = QDir(info.filePath())
                            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                       QDir::Unsorted);
    // Code point order ("B" before "a"; astral characters after the rest of the BMP), not UTF-16 unit order.
    std::vector<std::pair<QList<uint>, QString>> keyed;
    keyed.reserve(size_t(names.size()));
    for (QString &name : names)
        keyed.emplace_back(name.toUcs4(), std::move(name));
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList sorted;
    sorted.reserve(qsizetype(keyed.size()));
    for (auto &entry : keyed)
        sorted.append(std::move(entry.second));
    return sorted;
}

} // namespace script::files
