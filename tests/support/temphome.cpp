/*
 * Redirects a test's home through environment variables, restoring their previous state in
 * TearDown, and gives tests whole-file helpers.
 */
#include "temphome.h"

#include "platform/configfolder.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// A variable that SetUp changes must be listed here, or its test value leaks into later tests.
const QList<QByteArray> movedVariables = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};
}

void TempHomeTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // Runs before the first qputenv; nullopt marks an unset variable, as distinct from an empty
    // one.
    for (const QByteArray &name : movedVariables)
        m_savedEnv[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    const QByteArray root = QFile::encodeName(m_dir.path());
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    qputenv("XDG_STATE_HOME", root + "/.local/state");
    // The sink shares ownership of the list instead of capturing the fixture.
    auto log = m_log;
    platform::setLogSink([log](const QString &line) { log->append(line); });
}

void TempHomeTest::TearDown()
{
    platform::setLogSink({});
    // Does nothing if SetUp stopped at its assertion, as nothing was saved.
    for (const auto &[name, value] : m_savedEnv) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
}

QString TempHomeTest::configFolder() const
{
    return m_dir.path() + QStringLiteral("/.config/Tavrenix");
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    // A failed assertion leaves only this function; the caller carries on.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(data), data.size());
}
