#include "userdefaults.h"

#include "configfolder.h"

#include <QSettings>

namespace platform::UserDefaults {
namespace {
QSettings open()
{
    return QSettings(filePath(), QSettings::IniFormat);
}
} // namespace

QString filePath()
{
    return configHome() + QStringLiteral("/Tavrenix.conf");
}

QVariant value(const QString &key, const QVariant &fallback)
{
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
    QSettings settings = open();
    settings.setValue(key, value);
    settings.sync();
}

void remove(const QString &key)
{
    QSettings settings = open();
    settings.remove(key);
    settings.sync();
}

bool contains(const QString &key)
{
    return open().contains(key);
}

} // namespace platform::UserDefaults
