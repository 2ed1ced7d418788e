/*
 * Gives the process one throwaway home, so that loaders which look in the configuration folder
 * find the fuzz input there and not the user's own files. The environment is redirected before the
 * folder is first asked for, and a failed setup or write aborts.
 */
#include "fuzzinput.h"

#include "platform/configfolder.h"
#include "platform/log.h"

#include <QFile>

#include <cstdlib>

namespace fuzz {

TemporaryHome::TemporaryHome()
{
    if (!m_dir.isValid())
        std::abort();
    const QByteArray root = QFile::encodeName(m_dir.path());
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    qputenv("XDG_STATE_HOME", root + "/.local/state");
    // The loaders log every file they cannot decode; that is expected on every other input here.
    platform::setLogSink([](const QString &) {});
    if (!platform::ensureConfigFolder())
        std::abort();
}

void TemporaryHome::write(const QString &name, const QByteArray &data) const
{
    QFile file(platform::configFile(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        std::abort();
}

const TemporaryHome &home()
{
    // Built on the first call, so targets that don't ask for it keep their environment.
    static const TemporaryHome instance;
    return instance;
}

} // namespace fuzz
