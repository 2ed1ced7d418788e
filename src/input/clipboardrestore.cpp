#include "clipboardrestore.h"

#include <QCoreApplication>
#include <QTimer>

namespace input {

ClipboardRestore::ClipboardRestore(platform::Clipboard &clipboard, QObject *parent)
    : QObject(parent), m_clipboard(clipboard)
{
    // What is on the clipboard at quit is what the desktop's clipboard manager keeps: the user's own content.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &ClipboardRestore::finishPending);
}

ClipboardRestore::~ClipboardRestore()
{
    // A paste that was still under way at quit scheduled its restore after the event loop had ended.
    finishPending();
}

void ClipboardRestore::schedule(platform::ClipboardSnapshot snapshot, const QString &pasted, int delayMs)
{
    finishPending();
    quint64 generation = 0;
    {
        QMutexLocker lock(&m_mutex);
        generation = ++m_generation;
        m_pending = Pending{std::move(snapshot), pasted, m_clipboard.changeCount(), generation};
    }
    // The timer must start on this object's (main) thread.
    QMetaObject::invokeMethod(this, [this, generation, delayMs] {
        QTimer::singleShot(delayMs, this, [this, generation] { finish(generation); });
    }, Qt::QueuedConnection);
}

void ClipboardRestore::finishPending()
{
    finish(std::nullopt);
}

void ClipboardRestore::finish(std::optional<quint64> generation)
{
    std::optional<Pending> pending;
    {
        // Take it out under the lock but restore outside it: the restore may hop to the main thread,
        // whose timer could be waiting for this lock.
        QMutexLocker lock(&m_mutex);
        if (!m_pending || (generation && m_pending->generation != *generation))
            return;
        pending.swap(m_pending);
    }
    const bool untouched = m_clipboard.changeCount() == pending->countAfterPaste
                           || m_clipboard.text() == pending->pasted;
    if (untouched)
        m_clipboard.restore(pending->snapshot);
}

} // namespace input
