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

/// Whether QSettings can parse the file. Asked of a private copy: QSettings parses a file once per process
/// and answers later instances from memory, without its status.
bool parses()
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return !file.exists();
    QTemporaryFile copy;
    if (!copy.open() || copy.write(file.readAll()) < 0 || !copy.flush())
        return false;
    return QSettings(copy.fileName(), QSettings::IniFormat).status() == QSettings::NoError;
}

/// Before a write replaces the file: one that is too large or cannot be parsed is copied aside first, and
/// a too large one is started afresh. False, with nothing to be written, when the copy cannot be made.
bool keepBrokenFile()
{
    const bool large = tooLarge();
    if (!large && parses())
        return true;
    QString copy;
    const CopyResult result = keepCopy(filePath(), &copy);
    if (result != CopyResult::kept && result != CopyResult::alreadyKept) {
        log(QStringLiteral("%1 hỏng và không chép được sang %2 — không ghi đè").arg(filePath(), copy));
        return false;
    }
    log(QStringLiteral("%1 hỏng, đã chép sang %2 trước khi ghi đè").arg(filePath(), copy));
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
