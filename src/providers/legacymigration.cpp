#include "legacymigration.h"

#include "platform/configfolder.h"
#include "platform/log.h"
#include "platform/userdefaults.h"
#include "providersconfig.h"
#include "subscription.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
const QString formerName = QStringLiteral("Morvella");
}

void LegacyMigration::run()
{
    moveConfigDirectory();
    copyDefaults();
    renameSubscriptionRow();
}

void LegacyMigration::moveConfigDirectory()
{
    const QString former = platform::configHome() + QLatin1Char('/') + formerName;
    const QString current = platform::configFolder();
    if (!QFileInfo::exists(former) || QFileInfo::exists(current))
        return;
    if (std::rename(QFile::encodeName(former).constData(), QFile::encodeName(current).constData()) != 0)
        platform::log(QStringLiteral("không chuyển được config từ Morvella: ") + QString::fromLocal8Bit(std::strerror(errno)));
}

void LegacyMigration::copyDefaults()
{
    const QString formerPath = platform::configHome() + QLatin1Char('/') + formerName + QStringLiteral(".conf");
    if (!QFileInfo::exists(formerPath))
        return;
    const QSettings former(formerPath, QSettings::IniFormat);
    for (const QString &key : former.allKeys()) {
        if (!platform::UserDefaults::contains(key))
            platform::UserDefaults::setValue(key, former.value(key));
    }
    // Only forget the former settings once every carried value reads back.
    for (const QString &key : former.allKeys()) {
        if (!platform::UserDefaults::contains(key))
            return;
    }
    QFile::remove(formerPath);
}

void LegacyMigration::renameSubscriptionRow()
{
    if (!QFileInfo::exists(ProvidersConfig::url()))
        return;
    ProvidersConfig config = ProvidersConfig::load();
    for (ProviderConfig &row : config.providers) {
        if (row.id == Subscription::managedID && row.name == formerName) {
            row.name = QStringLiteral("Tavrenix");
            ProvidersConfig::save(config);
            return;
        }
    }
}
