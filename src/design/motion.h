#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QGraphicsEffect>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;

namespace design {

/// A spring given as the designers give it: the response (seconds of one undamped period) and the damping
/// fraction (1 is critically damped, less overshoots).
struct Spring {
    qreal response;
    qreal damping;
};

/// The reduce-motion preference of the desktop. Main thread. Set by `AppearanceController`; read by entrances.
namespace Motion {
bool reduceMotion();
void setReduceMotion(bool reduce);
/// True when no spring of the process is moving or waiting to start (for screenshots and tests).
bool isSettled();
} // namespace Motion

/// One number moved by a damped spring. Retargeting keeps the current value and velocity, so a change of mind
/// mid-flight bends the motion instead of restarting it. Main thread.
class SpringValue : public QObject {
    Q_OBJECT
public:
    explicit SpringValue(qreal value = 0, qreal precision = 0.001, QObject *parent = nullptr);
    ~SpringValue() override;

    qreal value() const { return m_value; }
    qreal target() const { return m_target; }
    bool isMoving() const { return m_timer.isActive() || m_delay.isActive(); }

    /// Springs towards `target`, starting after `delayMs` (a pending start is replaced).
    void animateTo(qreal target, Spring spring, int delayMs = 0);
    /// Sets the value at once and stops any motion.
    void jumpTo(qreal value);

signals:
    void valueChanged(qreal value);
    /// The value came to rest on its target.
    void settled();

private:
    void start();
    void step();
    void stop();
    void countAsMoving();

    qreal m_value;
    qreal m_target;
    qreal m_velocity = 0;
    qreal m_precision;
    Spring m_spring{0.3, 1};
    qreal m_pendingTarget = 0;      // where a delayed start goes
    Spring m_pendingSpring{0.3, 1};
    QTimer m_timer;
    QTimer m_delay;
    QElapsedTimer m_clock;
    bool m_counted = false;   // counted among the moving springs of `Motion::isSettled`
};

/// How a widget is drawn by `MotionEffect`: opacity, then blur, then offset and scale about its centre,
/// with an optional coloured glow (a blurred silhouette) behind.
struct Pose {
    qreal opacity = 1;
    qreal blur = 0;
    QPointF offset;
    qreal scale = 1;
    QColor glow = Qt::transparent;
    qreal glowRadius = 0;
    QPointF glowOffset;

    bool isIdentity() const;
    /// This pose as it can be drawn: opacity within 0–1, no negative blur or glow radius, scale above 0.
    Pose drawable() const;
    static Pose mix(const Pose &from, const Pose &to, qreal t);
};

/// The last blur of an image, kept while the image stays the same: a fade asks for a new radius every frame, but
/// radii that come to the same box passes give the same pixels, so a fade blurs a few times instead of every frame.
class BlurCache {
public:
    /// The same pixels as `blurred(image, radius)`.
    QImage blurred(const QImage &image, qreal radius);
    /// Lets the kept images go.
    void clear();

private:
    QImage m_source;
    int m_pad = 0;
    int m_box = 0;
    QImage m_blurred;
};

/// The one effect behind every motion of the design system. A widget carries it only while it is not at rest,
/// since an effect makes Qt render the widget through an off-screen pixmap.
class MotionEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit MotionEffect(QObject *parent = nullptr) : QGraphicsEffect(parent) {}
    void setPose(const Pose &pose);
    const Pose &pose() const { return m_pose; }
    /// The pose stopped moving: the blurs kept for the frames of a motion are let go (a widget resting in a
    /// hidden pose keeps its effect).
    void rest();
    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    Pose m_pose;
    BlurCache m_soft;
    BlurCache m_glow;
};

/// Draws `widget` in `pose` through `effect`, made on first need and taken away again once the pose is the
/// identity, so that the widget carries the effect only while it is not at rest.
void carryPose(QWidget *widget, QPointer<MotionEffect> &effect, const Pose &pose);

/// A Gaussian-like blur (three box passes) of `image` with the given radius; the image grows by the radius.
QImage blurred(const QImage &image, qreal radius);

/// Moves one widget between a hidden pose and rest with a spring, carrying a `MotionEffect` only on the way.
/// Owned by the widget; one per widget, found or made by `of`.
class WidgetMotion : public QObject {
    Q_OBJECT
public:
    static WidgetMotion *of(QWidget *widget);

    /// Springs from the current progress to rest (1) or to the hidden pose (0); `done` runs when it settles.
    void animateTo(qreal progress, Spring spring, int delayMs = 0, std::function<void()> done = {});
    void setHiddenPose(const Pose &hidden) { m_hidden = hidden; }
    /// The pose at rest, the identity unless set. A shadow the widget casts lives here, so that entrances and
    /// exits, which share the one effect, keep it.
    void setRestPose(const Pose &rest);
    void jumpTo(qreal progress);

private:
    explicit WidgetMotion(QWidget *widget);
    void apply();

    QWidget *m_widget;
    QPointer<MotionEffect> m_effect;
    SpringValue m_progress{1};
    Pose m_hidden;
    Pose m_rest;
    std::function<void()> m_done;
};

/// A shadow cast by `widget`'s silhouette in `color` (alpha included), blurred by `radius` and dropped `drop`
/// points; a transparent colour casts none, and the widget then carries no effect at rest.
void castShadow(QWidget *widget, const QColor &color, qreal radius, qreal drop);

/// Staggered entrance: when `widget` first shows, it fades in, un-blurs and rises `rise` into place, starting
/// 0.05 + 0.07 × order seconds later. With reduce motion on it shows in place at once. Replaces any other effect
/// of the widget while it runs.
void reveal(QWidget *widget, int order, qreal rise);

/// Blur-fade transition: shows the widget from transparent and blurred (radius 8), or blurs and fades it out and
/// then hides it. `fromScale` adds a scale to the hidden pose. The timing is the caller's spring.
namespace BlurFade {
void show(QWidget *widget, Spring spring, qreal fromScale = 1);
void hide(QWidget *widget, Spring spring, qreal toScale = 1);
} // namespace BlurFade

} // namespace design
