#include "presentation/streamthrottle.h"

#include "presentation/hudstate.h"

#include <QTextBoundaryFinder>

namespace presentation {

QString lastGraphemes(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    for (int i = 0; i < count; ++i) {
        if (finder.toPreviousBoundary() <= 0)
            return text;
    }
    return text.mid(finder.position());
}

StreamThrottle::StreamThrottle(std::chrono::milliseconds interval, HUDState &state)
    : m_state(&state)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &StreamThrottle::flush);
    m_timer.start();
}

void StreamThrottle::append(const QString &text)
{
    QMutexLocker lock(&m_lock);
    m_buffer = lastGraphemes(m_buffer + text, tailLength);
    m_dirty = true;
}

void StreamThrottle::flush()
{
    QString tail;
    {
        QMutexLocker lock(&m_lock);
        if (!m_dirty)
            return;
        tail = m_buffer;
        m_dirty = false;
    }
    if (!m_state)
        return;
    // Posted, not applied: a caller that stops the throttle and then shows its outcome in the same step
    // must not get the old tail written into the outcome. Only a model that still streams takes it.
    QMetaObject::invokeMethod(m_state.data(), [state = m_state, tail] {
        if (state && state->model().streaming)
            state->setStreaming(tail);
    }, Qt::QueuedConnection);
}

void StreamThrottle::stop()
{
    m_timer.stop();
    flush();
}

} // namespace presentation
