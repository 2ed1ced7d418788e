#pragma once

#include "presentation/previewitem.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QUuid>

#include <optional>

namespace presentation {

/// What the card views draw: the cards, the corner, the screen change and the one card that fades out.
/// The views animate towards each new value. Main thread.
class PreviewState final : public QObject {
    Q_OBJECT

public:
    explicit PreviewState(PreviewPosition position, QObject *parent = nullptr);

    /// The cards on screen, newest first.
    const QList<PreviewItem> &items() const { return m_items; }
    bool contains(const QUuid &id) const;
    /// `collapse`: the remaining cards close the gaps of removed ones with a spring instead of jumping.
    void setItems(QList<PreviewItem> items, bool collapse = false);

    PreviewPosition position() const { return m_position; }
    void setPosition(PreviewPosition position);

    /// True while the stack fades out to change screens.
    bool moving() const { return m_moving; }
    void setMoving(bool moving);

    /// The card that is fading out (at most one at a time), its horizontal offset and its opacity.
    std::optional<QUuid> dismissing() const { return m_dismissing; }
    qreal drift() const { return m_drift; }
    qreal fade() const { return m_fade; }
    void setFading(std::optional<QUuid> dismissing, qreal drift, qreal fade);

    /// Each card's frame in the card list's coordinates (origin at the list's top-left corner, 422 wide),
    /// written by the list whenever it lays the cards out; changing it notifies nobody.
    const QHash<QUuid, QRectF> &frames() const { return m_frames; }
    void setFrames(QHash<QUuid, QRectF> frames) { m_frames = std::move(frames); }
    /// The card whose frame holds `point` (cards never overlap), or none.
    std::optional<QUuid> cardAt(const QPointF &point) const;

signals:
    void itemsChanged(bool collapse);
    void positionChanged();
    void movingChanged(bool moving);
    void fadingChanged();

private:
    QList<PreviewItem> m_items;
    PreviewPosition m_position;
    bool m_moving = false;
    std::optional<QUuid> m_dismissing;
    qreal m_drift = 0;
    qreal m_fade = 1;
    QHash<QUuid, QRectF> m_frames;
};

} // namespace presentation
