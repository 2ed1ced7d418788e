/*
 * Runs the confetti as a function of elapsed time: setFire records a start time and starts a
 * repaint timer, each repaint works out the seconds since then, and paintFrame places every piece
 * from that number alone. No position is kept between frames, so a late or skipped frame costs
 * smoothness but does not bend a path. A callback on the same clock ends the burst.
 */
#include "onboarding/burst.h"

#include "design/motion.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QtMath>

namespace onboarding {

namespace {
constexpr int pieceCount = 64;
constexpr qreal gravity = 650;   // points per second squared, halved: the fall is 650 t²
constexpr int frameMs = 16;
} // namespace

// m_ownClock must stay declared before m_clock, which takes its pointer from it when no clock is
// passed.
Burst::Burst(bool fire, QPointF origin, StepClock *clock, QWidget *parent)
    : QWidget(parent),
      m_fire(fire),
      m_origin(origin),
      m_ownClock(clock ? nullptr : std::make_unique<SteadyStepClock>()),
      m_clock(clock ? clock : m_ownClock.get())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_frames.setInterval(frameMs);
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

Burst::~Burst() = default;

const QList<Burst::Piece> &Burst::pieces()
{
    static const QList<Piece> all = [] {
        QList<Piece> list;
        QRandomGenerator *random = QRandomGenerator::system();
        const auto uniform = [random](double low, double high) { return low + random->generateDouble() * (high - low); };
        constexpr quint32 colors[] = {0x3355FF, 0x8EA2FF, 0xB9D4FF, 0xFEBC2E, 0x4ADE80};
        for (int i = 0; i < pieceCount; ++i) {
            Piece piece;
            // With y down, negative angles point up; the range leaves out the 14.4° next to the
            // horizontal on either side.
            piece.angle = uniform(-0.92 * M_PI, -0.08 * M_PI);
            piece.speed = uniform(280, 640);
            piece.spin = uniform(-12, 12);
            piece.size = uniform(7, 12);
            piece.color = colors[random->bounded(int(std::size(colors)))];
            list.append(piece);
        }
        return list;
    }();
    return all;
}

void Burst::setFire(bool fire)
{
    if (fire == m_fire)
        return;
    m_fire = fire;
    // Turning `fire` off only makes the next change to true count; a running burst plays to its
    // end.
    if (!fire || design::Motion::reduceMotion())
        return;
    const qint64 start = m_clock->nowMs();
    m_start = start;
    m_frames.start();
    update();
    // Only the burst that set `m_start` clears it: a newer burst keeps running its full length.
    m_clock->after(lifetimeMs, this, [this, start] {
        if (m_start != start)
            return;
        m_start.reset();
        m_frames.stop();
        update();
    });
}

void Burst::paintFrame(QPainter &painter, QSizeF size, QPointF origin, qreal t)
{
    if (t < 0 || t >= lifetimeMs / 1000.0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A cubic fade: at 1 s the opacity is still 1 - 0.125 = 0.875, and it nears 0 at 2 s. The
    // divisor 2 is lifetimeMs in seconds and must change with it.
    painter.setOpacity(1 - qPow(t / 2, 3));
    const QPointF from(size.width() * origin.x(), size.height() * origin.y());
    for (const Piece &piece : pieces()) {
        painter.save();
        // At 0.5 s a piece sent straight up at speed 400 is at -200 + 162.5 = -37.5, still above
        // its origin.
        painter.translate(from.x() + t * qCos(piece.angle) * piece.speed,
                          from.y() + t * qSin(piece.angle) * piece.speed + gravity * t * t);
        painter.rotate(qRadiansToDegrees(t * piece.spin));
        painter.setBrush(QColor::fromRgb(piece.color));
        painter.drawRoundedRect(QRectF(-piece.size / 2, -piece.size / 4, piece.size, piece.size / 2), 1.5, 1.5);
        painter.restore();
    }
    painter.restore();
}

void Burst::paintEvent(QPaintEvent *)
{
    if (!m_start)
        return;
    QPainter painter(this);
    paintFrame(painter, size(), m_origin, (m_clock->nowMs() - *m_start) / 1000.0);
}

} // namespace onboarding
