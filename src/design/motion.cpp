/*
 * Moves numbers with damped springs and paints widgets according to them. A SpringValue integrates
 * on a timer and emits its value; WidgetMotion mixes a hidden and a rest pose by that value, and
 * carryPose attaches, updates or removes the graphics effect that paints the result. The
 * entrances, fades and shadows at the end set poses and targets on the WidgetMotion found for the
 * widget. The hidden pose has to be set before the jump or animation that uses it, because storing
 * it repaints nothing. The spring count and the reduce-motion flag are unlocked globals, so this
 * code belongs on the main thread.
 */
#include "motion.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <QtMath>

#include <vector>

namespace design {

namespace {
constexpr int frameMs = 16;
// Integration step: small enough that the stiffest spring we use (response 0.2 s) stays stable and smooth.
constexpr qreal stepSeconds = 0.001;
// A frame that arrives late (a busy main thread) is not caught up beyond this, so a stall cannot explode.
constexpr qreal maxFrameSeconds = 0.064;
bool reduceMotionFlag = false;
// A spring adds at most one, guarded by its m_counted, whether it is running or waiting out a
// delay.
int movingSprings = 0;
} // namespace

bool Motion::isSettled()
{
    return movingSprings == 0;
}

bool Motion::reduceMotion()
{
    return reduceMotionFlag;
}

void Motion::setReduceMotion(bool reduce)
{
    reduceMotionFlag = reduce;
}

// ---------------------------------------------------------------------------------------------------------------

SpringValue::SpringValue(qreal value, qreal precision, QObject *parent)
    : QObject(parent), m_value(value), m_target(value), m_precision(precision)
{
    m_timer.setInterval(frameMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SpringValue::step);
    m_delay.setSingleShot(true);
    connect(&m_delay, &QTimer::timeout, this, [this] {
        // The delayed target was held aside until now, so a motion already under way kept heading
        // for its old target during the wait.
        m_target = m_pendingTarget;
        m_spring = m_pendingSpring;
        start();
    });
}

SpringValue::~SpringValue()
{
    // A spring destroyed in mid-motion would otherwise leave the count above zero and isSettled
    // false for good.
    if (m_counted)
        --movingSprings;
}

void SpringValue::countAsMoving()
{
    if (!m_counted) {
        m_counted = true;
        ++movingSprings;
    }
}

void SpringValue::stop()
{
    m_delay.stop();
    m_timer.stop();
    if (m_counted) {
        m_counted = false;
        --movingSprings;
    }
}

void SpringValue::animateTo(qreal target, Spring spring, int delayMs)
{
    if (delayMs > 0) {
        m_pendingTarget = target;
        m_pendingSpring = spring;
        countAsMoving();
        m_delay.start(delayMs);
        return;
    }
    // A start still waiting would fire later and pull the value away to its stale target.
    m_delay.stop();
    m_target = target;
    m_spring = spring;
    start();
}

void SpringValue::jumpTo(qreal value)
{
    stop();
    m_velocity = 0;
    m_target = value;
    // Listeners hear of a real change only, and settled is not emitted here; a caller that needs
    // either must see to it itself, as start and WidgetMotion::jumpTo do.
    if (m_value != value) {
        m_value = value;
        emit valueChanged(m_value);
    }
}

void SpringValue::start()
{
    // The running timer picks up the new target and spring at its next step. Restarting m_clock
    // here would lose the time since the last frame.
    if (m_timer.isActive())
        return;
    // Already at rest on the target: settled is emitted before animateTo returns, and jumpTo gives
    // back the count a delay may have taken.
    if (qAbs(m_value - m_target) < m_precision && qAbs(m_velocity) < m_precision) {
        jumpTo(m_target);
        emit settled();
        return;
    }
    countAsMoving();
    m_clock.start();
    m_timer.start();
}

void SpringValue::step()
{
    // Uses real elapsed time, since timer ticks are uneven. After a 200 ms stall the spring
    // advances by 64 ms, about 64 integration steps.
    const qreal elapsed = qMin(m_clock.restart() / 1000.0, maxFrameSeconds);
    // Angular frequency of the undamped spring: a response of 0.2 s gives about 31.4, hence a
    // stiffness of about 987. The floor of 0.01 keeps a zero response from dividing by zero.
    const qreal omega = 2 * M_PI / qMax(m_spring.response, 0.01);
    const qreal stiffness = omega * omega;
    const qreal friction = 2 * m_spring.damping * omega;
    for (qreal t = 0; t < elapsed; t += stepSeconds) {
        const qreal acceleration = -stiffness * (m_value - m_target) - friction * m_velocity;
        // Velocity comes first and the position then uses the new velocity (semi-implicit Euler).
        // The plain explicit form would feed energy into a lightly damped spring.
        m_velocity += acceleration * stepSeconds;
        m_value += m_velocity * stepSeconds;
    }
    // Both conditions are needed: an overshooting spring crosses its target at speed and has not
    // arrived. With a precision of 0.001 it must be slower than 0.01 per second.
    if (qAbs(m_value - m_target) < m_precision && qAbs(m_velocity) < m_precision * 10) {
        // Stopping before the signals lets a listener start a new motion from settled without
        // having it cancelled here.
        stop();
        m_velocity = 0;
        m_value = m_target;
        emit valueChanged(m_value);
        emit settled();
        return;
    }
    emit valueChanged(m_value);
}

// ---------------------------------------------------------------------------------------------------------------

bool Pose::isIdentity() const
{
    // qFuzzyCompare allows only a tiny relative error, so an opacity of 0.999 still counts as a
    // change and goes through the effect.
    return qFuzzyCompare(opacity, 1.0) && blur < 0.01 && offset.manhattanLength() < 0.01 && qFuzzyCompare(scale, 1.0)
           && (glow.alpha() == 0 || glowRadius < 0.01);
}

Pose Pose::mix(const Pose &from, const Pose &to, qreal t)
{
    // t is not clamped, so an overshoot extrapolates: blur going from 8 to 0 at t = 1.05 gives
    // -0.4, which drawable later raises to 0.
    const auto lerp = [t](qreal a, qreal b) { return a + (b - a) * t; };
    Pose pose;
    pose.opacity = lerp(from.opacity, to.opacity);
    pose.blur = lerp(from.blur, to.blur);
    pose.offset = from.offset + (to.offset - from.offset) * t;
    pose.scale = lerp(from.scale, to.scale);
    // An invisible glow borrows the other side's colour, so that only its alpha fades.
    // Qt::transparent is black with zero alpha and would darken the glow on the way.
    const QColor glowFrom = from.glow.alpha() ? from.glow : QColor(to.glow.red(), to.glow.green(), to.glow.blue(), 0);
    const QColor glowTo = to.glow.alpha() ? to.glow : QColor(from.glow.red(), from.glow.green(), from.glow.blue(), 0);
    pose.glow = QColor::fromRgbF(float(lerp(glowFrom.redF(), glowTo.redF())), float(lerp(glowFrom.greenF(), glowTo.greenF())),
                                 float(lerp(glowFrom.blueF(), glowTo.blueF())),
                                 float(qBound(0.0, lerp(glowFrom.alphaF(), glowTo.alphaF()), 1.0)));
    pose.glowRadius = lerp(from.glowRadius, to.glowRadius);
    pose.glowOffset = from.glowOffset + (to.glowOffset - from.glowOffset) * t;
    return pose;
}

Pose Pose::drawable() const
{
    Pose pose = *this;
    pose.opacity = qBound(0.0, opacity, 1.0);
    pose.blur = qMax(0.0, blur);
    pose.scale = qMax(0.01, scale);
    pose.glowRadius = qMax(0.0, glowRadius);
    return pose;
}

void MotionEffect::setPose(const Pose &pose)
{
    m_pose = pose.drawable();
    // Must follow the assignment, because boundingRectFor reads m_pose.
    updateBoundingRect();
    update();
}

void MotionEffect::rest()
{
    m_soft.clear();
    m_glow.clear();
}

QRectF MotionEffect::boundingRectFor(const QRectF &rect) const
{
    // The same margin goes on each side, taken from the larger offset component. A glow of radius
    // 20 dropped by 6, with no blur or scale, needs 26, plus 1 for rounding.
    qreal margin = m_pose.blur + qMax(qAbs(m_pose.offset.x()), qAbs(m_pose.offset.y()));
    if (m_pose.glow.alpha() > 0)
        margin = qMax(margin, m_pose.glowRadius + qMax(qAbs(m_pose.glowOffset.x()), qAbs(m_pose.glowOffset.y())));
    margin += qMax(0.0, m_pose.scale - 1) * qMax(rect.width(), rect.height()) / 2;
    margin = qCeil(margin) + 1;
    return rect.adjusted(-margin, -margin, margin, margin);
}

void MotionEffect::draw(QPainter *painter)
{
    if (m_pose.isIdentity()) {
        drawSource(painter);
        return;
    }
    if (m_pose.opacity <= 0)
        return;
    QPoint offset;
    // NoPad leaves the pixmap without a border, as the blur adds its own; offset receives the
    // pixmap's top left in logical coordinates.
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    const qreal ratio = pixmap.devicePixelRatio();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
    // The calls act on points in reverse order: centre to the origin, scale, then back with the
    // offset added, so the offset itself is not scaled.
    painter->translate(centre + m_pose.offset);
    painter->scale(m_pose.scale, m_pose.scale);
    painter->translate(-centre);
    painter->setOpacity(painter->opacity() * m_pose.opacity);
    const QImage image = pixmap.toImage();
    if (m_pose.glow.alpha() > 0 && m_pose.glowRadius > 0) {
        QImage silhouette = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter tint(&silhouette);
            // SourceIn keeps the widget's shape and replaces its colours with the glow's,
            // multiplying the two alphas.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(silhouette.rect(), m_pose.glow);
        }
        const QImage glow = m_glow.blurred(silhouette, m_pose.glowRadius);
        // The blur grows the image in device pixels, while drawing is in logical ones: radius 10
        // at ratio 2 grows the width by 40, which comes to a pad of 10.
        const qreal pad = (glow.width() - silhouette.width()) / 2.0 / ratio;
        painter->drawImage(QPointF(offset) + m_pose.glowOffset - QPointF(pad, pad), glow);
    }
    if (m_pose.blur >= 0.5) {
        const QImage soft = m_soft.blurred(image, m_pose.blur);
        const qreal pad = (soft.width() - image.width()) / 2.0 / ratio;
        painter->drawImage(QPointF(offset) - QPointF(pad, pad), soft);
    } else {
        painter->drawPixmap(offset, pixmap);
    }
    painter->restore();
}

// ---------------------------------------------------------------------------------------------------------------

namespace {
// One box pass along lines of `count` pixels, `stride` apart, each line `lineStep` from the last.
void boxPass(const quint32 *in, quint32 *out, int lines, int count, int stride, int lineStep, int radius)
{
    // A sliding window sum: moving on by one pixel costs one removal and one addition whatever the
    // radius. The buffers must differ, since source pixels behind the current one are read again
    // after their output is written.
    const int width = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        const quint32 *src = in + line * lineStep;
        quint32 *dst = out + line * lineStep;
        quint32 sum[4] = {0, 0, 0, 0};
        const auto add = [&](int i, int sign) {
            // Pixels beyond the ends count as transparent but still count in the width, so edges
            // fade out.
            if (i < 0 || i >= count)
                return;
            const quint32 px = src[i * stride];
            for (int c = 0; c < 4; ++c)
                sum[c] += sign * ((px >> (8 * c)) & 0xff);
        };
        for (int i = -radius; i <= radius; ++i)
            add(i, 1);
        for (int i = 0; i < count; ++i) {
            quint32 px = 0;
            for (int c = 0; c < 4; ++c)
                px |= (sum[c] / width) << (8 * c);
            dst[i * stride] = px;
            add(i - radius, -1);
            add(i + radius + 1, 1);
        }
    }
}

// The box passes of a blur: the transparent border added around the image and the radius of each pass.
struct BlurKernel {
    int pad = 0;
    int box = 0;
};

// None (a zero pad) below half a device pixel.
BlurKernel kernelFor(const QImage &image, qreal radius)
{
    const qreal deviceRadius = radius * image.devicePixelRatio();
    if (deviceRadius < 0.5 || image.isNull())
        return {};
    // Three box passes approximate a Gaussian of sigma radius / 2.
    const qreal sigma = deviceRadius / 2;
    // Solves for the box width whose three passes have the Gaussian's variance, then halves it to
    // a radius. Device radius 8 gives sigma 4, (sqrt(65) - 1) / 2 = 3.53, so box 4 and pad 8.
    return {qCeil(deviceRadius), qMax(1, qRound((qSqrt(12 * sigma * sigma / 3 + 1) - 1) / 2))};
}

QImage blurredBy(const QImage &image, BlurKernel kernel)
{
    if (kernel.pad == 0)
        return image;
    const int pad = kernel.pad;
    QImage result(image.width() + 2 * pad, image.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
        QImage plain = image;
        // At ratio 1 the pixels are copied one to one; an image of ratio 2 would be drawn at half
        // size.
        plain.setDevicePixelRatio(1);
        QPainter painter(&result);
        painter.drawImage(pad, pad, plain);
    }
    const int w = result.width();
    const int h = result.height();
    std::vector<quint32> scratch(size_t(w) * size_t(h));
    auto *pixels = reinterpret_cast<quint32 *>(result.bits());
    for (int pass = 0; pass < 3; ++pass) {
        // Rows go into scratch and columns come back, so each round ends in the result's own
        // pixels. A 32-bit image has no padding between rows, which makes w a valid row step.
        boxPass(pixels, scratch.data(), h, w, 1, w, kernel.box);
        boxPass(scratch.data(), pixels, w, h, w, 1, kernel.box);
    }
    result.setDevicePixelRatio(image.devicePixelRatio());
    return result;
}
} // namespace

QImage blurred(const QImage &image, qreal radius)
{
    return blurredBy(image, kernelFor(image, radius));
}

QImage BlurCache::blurred(const QImage &image, qreal radius)
{
    const BlurKernel kernel = kernelFor(image, radius);
    if (kernel.pad == 0)
        return image;
    // Image comparison looks at the pixels and not at the ratio, hence the extra check. At ratio
    // 1, radii 7.2 and 7.8 both give pad 8 and box 3, and share one blur.
    if (kernel.pad != m_pad || kernel.box != m_box || image != m_source
        || image.devicePixelRatio() != m_source.devicePixelRatio()) {
        m_source = image;
        m_pad = kernel.pad;
        m_box = kernel.box;
        m_blurred = blurredBy(image, kernel);
    }
    return m_blurred;
}

void BlurCache::clear()
{
    *this = BlurCache();
}

// ---------------------------------------------------------------------------------------------------------------

void carryPose(QWidget *widget, QPointer<MotionEffect> &effect, const Pose &pose)
{
    // A pose that draws as rest (a spring's overshoot included) is drawn without the effect: Qt cannot paint
    // a child's own background (scroll areas, text fields) through an effect that only passes it through.
    if (pose.drawable().isIdentity()) {
        // The widget deletes its old effect here, which also clears the QPointer, so the next pose
        // that needs one makes a new effect.
        if (effect)
            widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new MotionEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setPose(pose);
}

// ---------------------------------------------------------------------------------------------------------------

WidgetMotion *WidgetMotion::of(QWidget *widget)
{
    // Direct children only, or the motion of a nested widget could be taken for this one's.
    if (auto *existing = widget->findChild<WidgetMotion *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new WidgetMotion(widget);
}

WidgetMotion::WidgetMotion(QWidget *widget) : QObject(widget), m_widget(widget)
{
    connect(&m_progress, &SpringValue::valueChanged, this, &WidgetMotion::apply);
    connect(&m_progress, &SpringValue::settled, this, [this] {
        // A start already at its target can settle without valueChanged, so the pose is brought up
        // to date here as well.
        apply();
        if (m_effect)
            m_effect->rest();
        // Emptied before the call, because done may itself call animateTo or jumpTo, which
        // overwrite m_done while it would still be running.
        if (auto done = std::exchange(m_done, {}))
            done();
    });
}

void WidgetMotion::animateTo(qreal progress, Spring spring, int delayMs, std::function<void()> done)
{
    // Replaces an earlier callback without running it, so a show during a hide keeps the widget
    // from being hidden. It is stored first because the spring may settle within the next call.
    m_done = std::move(done);
    m_progress.animateTo(progress, spring, delayMs);
    apply();
}

void WidgetMotion::jumpTo(qreal progress)
{
    m_done = {};
    m_progress.jumpTo(progress);
    apply();
}

void WidgetMotion::setRestPose(const Pose &rest)
{
    m_rest = rest;
    apply();
}

void WidgetMotion::apply()
{
    carryPose(m_widget, m_effect, Pose::mix(m_hidden, m_rest, m_progress.value()));
}

void castShadow(QWidget *widget, const QColor &color, qreal radius, qreal drop)
{
    Pose rest;
    rest.glow = color;
    rest.glowRadius = radius;
    rest.glowOffset = QPointF(0, drop);
    WidgetMotion::of(widget)->setRestPose(rest);
}

// ---------------------------------------------------------------------------------------------------------------

namespace {
// Starts an entrance at the widget's first Show, then goes away.
class RevealStarter : public QObject {
public:
    RevealStarter(QWidget *widget, Spring spring, int delayMs)
        : QObject(widget), m_widget(widget), m_spring(spring), m_delayMs(delayMs)
    {
        widget->installEventFilter(this);
    }

    void start()
    {
        auto *motion = WidgetMotion::of(m_widget);
        // Asked again here, as the preference may have changed between reveal and the first Show.
        if (Motion::reduceMotion())
            motion->jumpTo(1);
        else
            motion->animateTo(1, m_spring, m_delayMs);
        // Deferred, since this can run inside the object's own eventFilter.
        deleteLater();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Show) {
            m_widget->removeEventFilter(this);
            start();
        }
        return false;
    }

private:
    QWidget *m_widget;
    Spring m_spring;
    int m_delayMs;
};
} // namespace

void reveal(QWidget *widget, int order, qreal rise)
{
    auto *motion = WidgetMotion::of(widget);
    Pose hidden;
    hidden.opacity = 0;
    hidden.blur = 0.45 * rise;
    hidden.offset = QPointF(0, rise);
    motion->setHiddenPose(hidden);
    const Spring spring{rise > 10 ? 0.7 : 0.45, 0.8};
    // Order 2 waits 0.05 + 0.14 s, which is 190 ms.
    const int delayMs = qRound((0.05 + 0.07 * order) * 1000);
    if (Motion::reduceMotion()) {
        motion->jumpTo(1);
        return;
    }
    // Takes the hidden pose before the first paint, so the widget does not flash in place while it
    // waits.
    motion->jumpTo(0);
    auto *starter = new RevealStarter(widget, spring, delayMs);
    if (widget->isVisible())
        starter->start();
}

namespace BlurFade {

namespace {
Pose hiddenPose(qreal scale)
{
    Pose pose;
    pose.opacity = 0;
    pose.blur = 8;
    pose.scale = scale;
    return pose;
}
} // namespace

void show(QWidget *widget, Spring spring, qreal fromScale)
{
    auto *motion = WidgetMotion::of(widget);
    motion->setHiddenPose(hiddenPose(fromScale));
    // A widget still fading out is not hidden yet: it keeps its progress and turns back from
    // there.
    if (widget->isHidden()) {
        motion->jumpTo(0);
        widget->show();
    }
    motion->animateTo(1, spring);
}

void hide(QWidget *widget, Spring spring, qreal toScale)
{
    if (widget->isHidden())
        return;
    auto *motion = WidgetMotion::of(widget);
    motion->setHiddenPose(hiddenPose(toScale));
    QPointer<QWidget> guard(widget);
    motion->animateTo(0, spring, 0, [guard, motion] {
        if (!guard)
            return;
        guard->hide();
        // Back to the rest pose once out of sight, so a plain show() later finds the widget fully
        // drawn. Doing this before hide() would let it flash.
        motion->jumpTo(1);
    });
}

} // namespace BlurFade
} // namespace design
