/*
 * Keeps the state of one row drag and turns pointer positions into slots and offsets. The first
 * change() latches the id, later ones refresh translation and target, offset() reads both for each
 * row, and finish() hands out the move and clears them.
 */
#include "presetdrag.h"

namespace settings {

void PresetDrag::setFrames(const QMap<QString, QRectF> &frames)
{
    if (!isDragging())
        m_frames = frames;
}

bool PresetDrag::change(const QStringList &ids, const QString &id, QPointF translation, QPointF location)
{
    bool started = false;
    if (!m_id) {
        m_id = id;
        started = true;
        if (const auto frame = m_frames.find(id); frame != m_frames.end())
            m_rowHeight = frame->height();
    }
    if (*m_id != id)
        return false;
    m_translation = translation;
    m_target = target(ids, location.y());
    return started;
}

int PresetDrag::target(const QStringList &ids, qreal y) const
{
    for (int i = 0; i < ids.size(); ++i) {
        const auto frame = m_frames.find(ids[i]);
        if (frame != m_frames.end() && frame->center().y() > y)
            return i;
    }
    return int(ids.size());
}

QPointF PresetDrag::offset(const QStringList &ids, const QString &id, int position) const
{
    if (m_id == id)
        return m_translation;
    const int source = m_id ? int(ids.indexOf(*m_id)) : -1;
    if (source < 0 || !m_target)
        return {};
    // With rows A B C D 34 high, dragging A to slot 2 lifts B by 34 and leaves C; dragging D to
    // slot 1 lowers B and C by 34.
    const qreal pitch = m_rowHeight + rowSpacing;
    if (source < position && position < *m_target)
        return {0, -pitch};
    if (*m_target <= position && position < source)
        return {0, pitch};
    return {};
}

std::optional<std::pair<QString, int>> PresetDrag::finish()
{
    std::optional<std::pair<QString, int>> move;
    if (m_id && m_target)
        move = std::pair{*m_id, *m_target};
    m_id.reset();
    m_translation = {};
    m_target.reset();
    m_rowHeight = idleRowHeight;
    return move;
}

} // namespace settings
