#pragma once

#include <QPointF>
#include <QUuid>

#include <functional>
#include <optional>

namespace presentation {

/// Recognises the two-finger flick of a card toward the stack's outer screen edge in a stream of wheel events.
/// X11 wheel events carry no begin or end of a gesture, so a gesture begins with the first event after a
/// pause of `gestureGapMs` and ends with the next such pause. Main thread.
class WheelFlick {
public:
    /// Pause between two wheel events that separates two gestures.
    static constexpr qint64 gestureGapMs = 250;
    /// Travel toward the outer edge beyond which a flick fires.
    static constexpr qreal trigger = 110;

    /// The card at a point of the card list, or none.
    using CardLookup = std::function<std::optional<QUuid>(const QPointF &)>;

    void setCardLookup(CardLookup cardUnder) { m_cardUnder = std::move(cardUnder); }
    /// +1 while the stack is at a right corner, -1 at a left one.
    void setOutward(qreal outward) { m_outward = outward; }
    qreal outward() const { return m_outward; }

    /// Takes one wheel event: `fingers` is the finger movement (x positive to the right, whatever the scrolling
    /// direction setting), `timeMs` the event's time and `position` the pointer in the card list's coordinates.
    /// Returns the card to flick when this event completes a flick; at most once per gesture, and only for the
    /// card under the pointer when the gesture began.
    std::optional<QUuid> feed(QPointF fingers, qint64 timeMs, const QPointF &position);

    qreal travel() const { return m_travel; }
    qreal verticalTravel() const { return m_verticalTravel; }

private:
    CardLookup m_cardUnder;
    qreal m_outward = 1;
    std::optional<qint64> m_lastEventMs;
    qreal m_travel = 0;
    qreal m_verticalTravel = 0;
    std::optional<QUuid> m_target;
    bool m_fired = false;
};

} // namespace presentation
