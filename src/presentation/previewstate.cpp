/*
 * Holds the card stack's values and tells the views about changes. The setters for items, corner,
 * moving and fading return early when nothing differs, so a signal means a real change, and they
 * store before they emit, so a slot reads the new values.
 */
#include "presentation/previewstate.h"

#include <algorithm>

namespace presentation {

PreviewState::PreviewState(PreviewPosition position, QObject *parent)
    : QObject(parent)
    , m_position(position)
{
}

bool PreviewState::contains(const QUuid &id) const
{
    return std::any_of(m_items.cbegin(), m_items.cend(), [&](const PreviewItem &item) { return item.id == id; });
}

void PreviewState::setItems(QList<PreviewItem> items, bool collapse)
{
    // With equal items `collapse` is dropped too, as no signal carries it.
    if (items == m_items)
        return;
    m_items = std::move(items);
    emit itemsChanged(collapse);
}

void PreviewState::setPosition(PreviewPosition position)
{
    if (position == m_position)
        return;
    m_position = position;
    emit positionChanged();
}

void PreviewState::setMoving(bool moving)
{
    if (moving == m_moving)
        return;
    m_moving = moving;
    emit movingChanged(moving);
}

void PreviewState::setFading(std::optional<QUuid> dismissing, qreal drift, qreal fade)
{
    // The three values change together and give one signal, so no view sees a new card with the
    // old opacity.
    if (dismissing == m_dismissing && drift == m_drift && fade == m_fade)
        return;
    m_dismissing = dismissing;
    m_drift = drift;
    m_fade = fade;
    emit fadingChanged();
}

std::optional<QUuid> PreviewState::cardAt(const QPointF &point) const
{
    for (auto it = m_frames.cbegin(); it != m_frames.cend(); ++it) {
        if (it.value().contains(point))
            return it.key();
    }
    return std::nullopt;
}

} // namespace presentation
