#include "userdefaults.h"

#include "atomicfile.h"
#include "configfolder.h"
#include "log.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

namespace platform::UserDefaults {
namespace {

// Larger than any file this application writes by far; a larger one is not parsed at all.
constexpr qint64 maxFileSize = 1024 * 1024;

bool tooLarge()
{
    return QFileInfo(filePath()).size() > maxFileSize;
}

QSettings open()
{
    return QSettings(filePath(), QSettings::IniFormat);
}

/// Whether a rewrite keeps everything the file says: QSettings parses it, and it holds no comment or other
/// line (such as JSON) that a rewrite would drop. QSettings is asked of a private copy: it parses a file once
/// per process and answers later instances from memory, without its status.
bool survivesRewrite()
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return !file.exists();
    const QByteArray bytes = file.readAll();
    for (const QByteArray &line : bytes.split('\n')) {
        const QByteArray text = line.trimmed();
        if (!text.isEmpty() && !text.startsWith('[') && (!text.contains('=') || text.startsWith(';') || text.startsWith('#')))
            return false;
    }
    QTemporaryFile copy;
    if (!copy.open() || copy.write(bytes) < 0 || !copy.flush())
        return false;
    return QSettings(copy.fileName(), QSettings::IniFormat).status() == QSettings::NoError;
}

/// Before a write replaces the file: one that is too large, cannot be parsed or holds lines a rewrite would
/// drop is copied aside first, and a too large one is started afresh. False, with nothing to be written, when the copy cannot be made.
bool keepBrokenFile()
{
    if (rewriteKeepsFile())
        return true;
    const bool large = tooLarge();
    QString copy;
    const CopyResult result = keepCopy(filePath(), &copy);
    if (result != CopyResult::kept && result != CopyResult::alreadyKept) {
        log(QStringLiteral("%1 hỏng hoặc có dòng sẽ mất khi ghi lại, và không chép được sang %2 — không ghi đè").arg(filePath(), copy));
        return false;
    }
    log(QStringLiteral("%1 hỏng hoặc có dòng sẽ mất khi ghi lại, đã chép sang %2 trước khi ghi đè").arg(filePath(), copy));
    return !large || QFile::remove(filePath());
}

/// Whether the stored value already is `value`; INI keeps every value as text, so "true" equals true.
bool holds(const QSettings &settings, const QString &key, const QVariant &value)
{
    if (!settings.contains(key))
        return false;
    const QVariant stored = settings.value(key);
    if (stored == value)
        return true;
    return stored.typeId() == QMetaType::QString && value.canConvert<QString>()
           && value.typeId() != QMetaType::QStringList && stored.toString() == value.toString();
}

} // namespace

QString filePath()
{
    return configHome() + QStringLiteral("/Tavrenix.conf");
}

bool rewriteKeepsFile()
{
    return !tooLarge() && survivesRewrite();
}

QVariant value(const QString &key, const QVariant &fallback)
{
    if (tooLarge())
        return fallback;
    return open().value(key, fallback);
}

QString string(const QString &key)
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

bool boolean(const QString &key)
{
    return value(key).toBool();
}

void setValue(const QString &key, const QVariant &value)
{
    // Writing rewrites the whole file: leave it alone unless something really changes.
    if (!tooLarge() && holds(open(), key, value))
        return;
    if (!keepBrokenFile())
        return;
    QSettings settings = open();
    settings.setValue(key, value);
    settings.sync();
}

void remove(const QString &key)
{
    if (!tooLarge() && !open().contains(key))
        return;
    if (!keepBrokenFile())
        return;
    QSettings settings = open();
    settings.remove(key);
    settings.sync();
}

bool contains(const QString &key)
{
    return !tooLarge() && open().contains(key);
}

} // namespace platform::UserDefaults
