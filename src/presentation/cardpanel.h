#pragma once

#include "presentation/wheelflick.h"

#include <QUuid>
#include <QWidget>

#include <functional>

class QWheelEvent;

namespace platform {
class NaturalScrolling;
}

namespace presentation {

/// The window of the result card stack: frameless, transparent, always on top, never taking the focus, and
/// taking input only on the cards themselves (its mask), so the band beside them and the gaps between them let
/// clicks through. It watches the wheel events that reach it: a sideways two-finger swipe that began over a card
/// and travels toward the stack's outer screen edge flicks that card. Main thread.
class SwipePanel final : public QWidget {
    Q_OBJECT

public:
    /// Wheel angle units (120 per notch) to points; one notch moves about three lines of card text.
    static constexpr qreal pointsPerAngleUnit = 0.4;
    /// Width of the band on the outer side of the card list, where a flicked card drifts.
    static constexpr int band = 90;

    /// `naturalScrolling` tells which way the fingers moved; it must outlive the panel.
    explicit SwipePanel(platform::NaturalScrolling &naturalScrolling);
    ~SwipePanel() override;

    /// +1 while the stack is at a right corner, -1 at a left one.
    void setOutward(qreal outward) { m_flick.setOutward(outward); }
    qreal outward() const { return m_flick.outward(); }
    /// The card at a point of the card list's coordinates (top-left corner of the list, y down), or none.
    void setCardLookup(WheelFlick::CardLookup cardUnder) { m_flick.setCardLookup(std::move(cardUnder)); }
    /// Called with the flicked card.
    void setOnFlick(std::function<void(const QUuid &)> onFlick) { m_onFlick = std::move(onFlick); }

    /// Handles one wheel event that reached the window; true when it flicked a card, which consumes it.
    bool takeWheel(const QWheelEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool scrollsNaturally(const QWheelEvent &event) const;

    platform::NaturalScrolling &m_naturalScrolling;
    WheelFlick m_flick;
    std::function<void(const QUuid &)> m_onFlick;
};

} // namespace presentation
