/*
 * Backs the script's file calls with blocking system operations. Paths pass through expandTilde()
 * before they reach the system, while the form the script wrote is kept for the start of failure
 * texts; a stopped read returns the caller's text alone. Writing has two routes: write() swaps in
 * a complete new file, and append() extends the present one in place, handing over to write() only
 * when nothing is there. No state is kept between calls.
 */
#include "scriptfiles.h"

#include "model/language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <pwd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // For "~ann/notes" the slash is at 4, so the user is the 3 characters after the tilde and the
    // rest is "/notes"; for a bare "~ann" the length -1 takes everything to the end.
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    if (user.isEmpty())
        return QDir::homePath() + rest;
    // "~name": that user's home, as a shell reads it; an unknown name stays as written.
    std::vector<char> buffer(16384);
    // getpwnam_r() puts its strings into the caller's buffer, so found->pw_dir is valid only while
    // the buffer lives. An unknown name is no error but leaves `found` null, hence the separate
    // test.
    passwd entry{};
    passwd *found = nullptr;
    if (getpwnam_r(user.toLocal8Bit().constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found
        || !found->pw_dir)
        return path;
    return QFile::decodeName(found->pw_dir) + rest;
}

Result<QString> read(const QString &path, const std::function<bool()> &keepGoing, const QString &stoppedText)
{
    const auto failure = [&](const QString &reason) { return Result<QString>::failure(failureText(path, reason)); };
    // Opened without blocking so that a pipe with no writer cannot hold the run; only then checked to be a
    // regular file, so that nothing can be swapped in between.
    const int fd = ::open(QFile::encodeName(expandTilde(path)).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failure(qt_error_string(errno));
    QFile f;
    // Once this open succeeds, the QFile closes the descriptor on each later return; only this
    // branch closes it by hand.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failure(f.errorString());
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return failure(qt_error_string(errno));
    if (S_ISDIR(info.st_mode))
        return failure(qt_error_string(EISDIR));
    if (!S_ISREG(info.st_mode))
        return failure(Language::pick(QStringLiteral("not a regular file"), QStringLiteral("không phải tệp thường")));
    const QString tooLarge = Language::pick(QStringLiteral("larger than %1 MiB"), QStringLiteral("lớn hơn %1 MiB"))
                                 .arg(maxReadBytes / (1024 * 1024));
    if (info.st_size > maxReadBytes)
        return failure(tooLarge);

    // Read in chunks up to one byte past the limit: the size can change while reading, and a run that is
    // over stops at the next chunk.
    constexpr qint64 chunkBytes = 1024 * 1024;
    QByteArray bytes;
    for (;;) {
        if (keepGoing && !keepGoing())
            return Result<QString>::failure(stoppedText);
        // With exactly 32 MiB read, this asks for a single byte: getting it proves the file too
        // large, getting none means it ended at the limit.
        const QByteArray chunk = f.read(std::min(chunkBytes, maxReadBytes + 1 - bytes.size()));
        if (f.error() != QFileDevice::NoError)
            return failure(f.errorString());
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        if (bytes.size() > maxReadBytes)
            return failure(tooLarge);
    }
    // Decoded once over all the bytes, because a chunk border may cut a multi-byte character in
    // two. Stateless makes a character cut off at the end of the file an error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return failure(QStringLiteral("not valid UTF-8 text"));
    return text;
}

Status write(const QString &path, const QString &text)
{
    QSaveFile f(expandTilde(path));
    if (!f.open(QIODevice::WriteOnly))
        return Status::failure(failureText(path, f.errorString()));
    const QByteArray bytes = text.toUtf8();
    // The target keeps its old content until commit() renames the finished temporary file over it.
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
        // A dangling link also counts as not existing; it is tested apart so that it is reported
        // as an error, not replaced by a new file.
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
    // In UTF-16, U+1F600 starts with the unit D83D and would sort before U+FF01; compared as whole
    // code points it comes after.
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList sorted;
    sorted.reserve(qsizetype(keyed.size()));
    for (auto &entry : keyed)
        sorted.append(std::move(entry.second));
    return sorted;
}

} // namespace script::files
