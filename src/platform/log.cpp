/*
 * Prefixes lines and hands them to one replaceable sink, or to syslog while that sink is empty.
 */
#include "log.h"

#include <QMutex>

#include <syslog.h>

namespace platform {
namespace {
QMutex sinkMutex;
std::function<void(const QString &)> &sink()
{
    static std::function<void(const QString &)> current;
    return current;
}
} // namespace

void log(const QString &line)
{
    const QString text = QStringLiteral("Tavrenix: ") + line;
    QMutexLocker lock(&sinkMutex);
    if (sink()) {
        // The lock is still held here: a sink that calls log itself would deadlock on this
        // non-recursive mutex.
        sink()(text);
        return;
    }
    syslog(LOG_NOTICE, "%s", text.toUtf8().constData());
}

void setLogSink(std::function<void(const QString &)> newSink)
{
    QMutexLocker lock(&sinkMutex);
    sink() = std::move(newSink);
}

} // namespace platform
