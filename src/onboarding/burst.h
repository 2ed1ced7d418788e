#pragma once

#include "onboarding/stepclock.h"

#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;

namespace onboarding {

/// The confetti that bursts from a point of the onboarding window when the user's first shortcut has worked.
/// A burst lasts two seconds: the pieces fly out in a fan of upward directions, fall, turn and fade. It redraws
/// only while a burst runs, lets every mouse event through and never takes focus. With reduced motion nothing
/// is drawn. Main thread.
class Burst : public QWidget {
    Q_OBJECT
public:
    /// One piece of confetti: its direction (radians, y down), speed (points a second), spin (radians a
    /// second), size (points) and colour (0xRRGGBB).
    struct Piece {
        double angle;
        double speed;
        double spin;
        double size;
        quint32 color;
    };

    static constexpr int lifetimeMs = 2000;

    /// `fire` is the trigger's value as the view starts: only a later change to true starts a burst.
    /// `origin` is where every piece starts, as fractions of the width and height. `clock` (a real one when
    /// absent) must outlive the view.
    explicit Burst(bool fire, QPointF origin, StepClock *clock = nullptr, QWidget *parent = nullptr);
    ~Burst() override;

    bool fire() const { return m_fire; }
    void setFire(bool fire);
    /// True while a burst is drawn (and the view redraws every frame).
    bool isRunning() const { return m_start.has_value(); }

    /// The 64 pieces of every burst, drawn at random once per process.
    static const QList<Piece> &pieces();
    /// Draws one frame of a burst `seconds` after it began on a canvas of `size`.
    static void paintFrame(QPainter &painter, QSizeF size, QPointF origin, qreal seconds);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_fire;
    QPointF m_origin;
    std::unique_ptr<StepClock> m_ownClock;
    StepClock *m_clock;
    std::optional<qint64> m_start;   // when the running burst began
    QTimer m_frames;
};

} // namespace onboarding
