#pragma once

#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace settings {

/// The arithmetic of reordering the preset list by dragging a row: where the dragged row would land, how far
/// each other row makes way, and the move to make on the drop. Slots are positions 0…n in the list as it was
/// before the drag, n meaning after the last row. Row frames are frozen while a drag runs, so every slot of one
/// drag is measured against the layout it began with. Main thread.
class PresetDrag {
public:
    static constexpr qreal idleRowHeight = 34;
    /// The gap between two rows of the list.
    static constexpr qreal rowSpacing = 0;

    /// The rows' frames by preset id, in list coordinates; ignored while a drag runs.
    void setFrames(const QMap<QString, QRectF> &frames);
    const QMap<QString, QRectF> &frames() const { return m_frames; }

    /// The pointer moved on the row of preset `id` (`translation` since the press, `location` in list
    /// coordinates) with the list's ids in order. Starts the drag when none runs, taking that row's height;
    /// a change on another row than the dragged one is ignored. True when this call started the drag.
    bool change(const QStringList &ids, const QString &id, QPointF translation, QPointF location);

    /// The slot under a pointer at height `y`: the first row whose frame's vertical middle lies below it, or the
    /// end of the list.
    int target(const QStringList &ids, qreal y) const;

    /// How far the row of preset `id` at `position` is moved: the dragged row follows the pointer; a row between
    /// the dragged row's place and its target makes way by one row pitch.
    QPointF offset(const QStringList &ids, const QString &id, int position) const;

    /// Ends the drag: the id and slot to move it to, when both are known. Back to idle in every case.
    std::optional<std::pair<QString, int>> finish();

    bool isDragging() const { return m_id.has_value(); }
    std::optional<QString> draggedID() const { return m_id; }
    std::optional<int> targetSlot() const { return m_target; }
    qreal rowHeight() const { return m_rowHeight; }

private:
    std::optional<QString> m_id;
    QPointF m_translation;
    std::optional<int> m_target;
    qreal m_rowHeight = idleRowHeight;
    QMap<QString, QRectF> m_frames;
};

} // namespace settings
