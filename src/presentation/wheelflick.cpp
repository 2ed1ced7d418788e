#include "presentation/wheelflick.h"

#include <QtMath>

namespace presentation {

std::optional<QUuid> WheelFlick::feed(QPointF fingers, qint64 timeMs, const QPointF &position)
{
    const bool begins = !m_lastEventMs || timeMs - *m_lastEventMs > gestureGapMs || timeMs < *m_lastEventMs;
    m_lastEventMs = timeMs;
    if (begins) {
        m_travel = 0;
        m_verticalTravel = 0;
        m_fired = false;
        m_target = m_cardUnder ? m_cardUnder(position) : std::nullopt;
    }
    m_travel += fingers.x();
    m_verticalTravel += qAbs(fingers.y());
    // Diagonal swipes count only while clearly sideways: vertical ones scroll the card's text instead.
    if (m_fired || !m_target || m_travel * m_outward <= trigger || 1.5 * m_verticalTravel >= qAbs(m_travel))
        return std::nullopt;
    m_fired = true;
    return m_target;
}

} // namespace presentation
