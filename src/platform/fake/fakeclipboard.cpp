/*
 * Keeps one snapshot in memory behind a mutex. Copies by another application and plain-text writes
 * both go through restore, so each replaces every format and raises the change count by one.
 */
#include "fakeclipboard.h"

namespace platform {

void FakeClipboard::copyFromApp(ClipboardSnapshot formats)
{
    // Called without holding the mutex, because restore locks it and QMutex is not recursive.
    restore(formats);
}

ClipboardSnapshot FakeClipboard::snapshot()
{
    QMutexLocker lock(&m_mutex);
    return m_content;
}

void FakeClipboard::restore(const ClipboardSnapshot &snapshot)
{
    QMutexLocker lock(&m_mutex);
    m_content = snapshot;
    ++m_count;
}

void FakeClipboard::setText(const QString &text)
{
    restore({{{QStringLiteral("text/plain"), text.toUtf8()}}});
}

std::optional<QString> FakeClipboard::text()
{
    QMutexLocker lock(&m_mutex);
    // The first text/plain entry wins.
    for (const auto &[format, data] : m_content.formats) {
        if (format == QLatin1String("text/plain"))
            return QString::fromUtf8(data);
    }
    return std::nullopt;
}

QStringList FakeClipboard::formats()
{
    QMutexLocker lock(&m_mutex);
    QStringList names;
    for (const auto &entry : m_content.formats)
        names << entry.first;
    return names;
}

} // namespace platform
