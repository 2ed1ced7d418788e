/*
 * Draws a mark made of a plate that turns and grows into place and two keys that drop onto it.
 * setShown aims the plate and both entrances at 0 or 1, setBackDown and setFrontDown aim the
 * presses, and the springs' steps refresh the shadow and repaint. Painting reads the springs'
 * current values, so a movement can be drawn at any stage.
 */
#include "logomark.h"

#include <QPainter>

namespace design {

namespace {
const Spring plateSpring{0.6, 0.55};
const Spring keyEntranceSpring{0.55, 0.5};
const Spring keyPressSpring{0.2, 0.7};
constexpr int backDelayMs = 140;
constexpr int frontDelayMs = 260;
// The plate and key measures from here to keyDrop are in units of a 96-unit square, scaled by
// m_size / grid: at size 48 a unit is 0.5, so a key is 20 wide.
constexpr qreal grid = 96;
constexpr qreal plateRadius = 22;
constexpr qreal keySide = 40;
constexpr qreal keyRadius = 10;
constexpr qreal slabDepth = 4;
constexpr qreal keyDrop = 60;
constexpr qreal hiddenScale = 0.4;
constexpr qreal hiddenTurnDegrees = -18;
constexpr QRgb plateColor = 0x3355FF;
constexpr qreal plateShadowOpacity = 0.35;
constexpr qreal shadowRadiusRatio = 0.12;
constexpr qreal shadowDropRatio = 0.06;
// Springs `value` to `target`, or sets it at once when the desktop asks for reduced motion.
void moveTo(SpringValue &value, qreal target, Spring spring, int delayMs = 0)
{
    // The jump drops delayMs as well, so the parts change together under reduced motion.
    if (Motion::reduceMotion())
        value.jumpTo(target);
    else
        value.animateTo(target, spring, delayMs);
}
} // namespace

LogoMark::LogoMark(qreal size, bool shown, QWidget *parent)
    : QWidget(parent),
      m_size(size),
      m_shown(shown),
      m_plate(shown ? 1 : 0),
      m_backEntrance(shown ? 1 : 0),
      m_frontEntrance(shown ? 1 : 0)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (SpringValue *spring : {&m_plate, &m_backEntrance, &m_frontEntrance, &m_backDown, &m_frontDown})
        connect(spring, &SpringValue::valueChanged, this, [this] {
            updateShadow();
            update();
        });
    updateShadow();
}

void LogoMark::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    const qreal target = shown ? 1 : 0;
    moveTo(m_plate, target, plateSpring);
    // The delays stagger the parts both on showing and on hiding: the plate starts at once, the
    // back key after 140 ms and the front key after 260 ms.
    moveTo(m_backEntrance, target, keyEntranceSpring, backDelayMs);
    moveTo(m_frontEntrance, target, keyEntranceSpring, frontDelayMs);
}

void LogoMark::setBackDown(bool down)
{
    moveTo(m_backDown, down ? 1 : 0, keyPressSpring);
}

void LogoMark::setFrontDown(bool down)
{
    moveTo(m_frontDown, down ? 1 : 0, keyPressSpring);
}

bool LogoMark::isAnimating() const
{
    return m_plate.isMoving() || m_backEntrance.isMoving() || m_frontEntrance.isMoving() || m_backDown.isMoving()
           || m_frontDown.isMoving();
}

QSize LogoMark::sizeHint() const
{
    const int side = qCeil(m_size);
    return QSize(side, side);
}

void LogoMark::updateShadow()
{
    // The plate's shadow falls outside the mark's square, so it is drawn by an effect rather than in paintEvent.
    Pose pose;
    // At 0 the default pose is carried instead, replacing the one with the plate's glow.
    if (m_plate.value() > 0) {
        QColor shadow = QColor::fromRgb(plateColor);
        shadow.setAlphaF(float(plateShadowOpacity));
        pose.glow = shadow;
        pose.glowRadius = shadowRadiusRatio * m_size;
        pose.glowOffset = QPointF(0, shadowDropRatio * m_size);
    }
    carryPose(this, m_shadow, pose);
}

void LogoMark::paintKey(QPainter &painter, qreal x, qreal y, QRgb face, QRgb side, qreal down, qreal entrance) const
{
    const qreal u = m_size / grid;
    painter.save();
    // At entrance 0 the key sits 60 units above its place, fully transparent. An overshoot to 1.1
    // puts it 6 units below, with the opacity held at 1.
    painter.translate(x * u, (y - keyDrop * (1 - entrance)) * u);
    painter.setOpacity(qBound(0.0, entrance, 1.0));
    painter.setPen(Qt::NoPen);
    const QRectF key(0, 0, keySide * u, keySide * u);
    painter.setBrush(QColor::fromRgb(side));
    painter.drawRoundedRect(key.translated(0, slabDepth * u), keyRadius * u, keyRadius * u);
    painter.setBrush(QColor::fromRgb(face));
    // The slab stays put while the face sinks by up to 4 units; at `down` 1 the face covers it
    // completely.
    painter.drawRoundedRect(key.translated(0, slabDepth * u * down), keyRadius * u, keyRadius * u);
    painter.restore();
}

void LogoMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal u = m_size / grid;
    const qreal p = m_plate.value();

    painter.save();
    const QPointF centre(m_size / 2, m_size / 2);
    // Moving the origin to the centre and back makes the plate turn and grow about its middle: `p`
    // of 0.5 gives scale 0.7 and a turn of -9 degrees.
    painter.translate(centre);
    painter.scale(hiddenScale + (1 - hiddenScale) * p, hiddenScale + (1 - hiddenScale) * p);
    painter.rotate(hiddenTurnDegrees * (1 - p));
    painter.translate(-centre);
    painter.setOpacity(qBound(0.0, p, 1.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(plateColor));
    painter.drawRoundedRect(QRectF(0, 0, m_size, m_size), plateRadius * u, plateRadius * u);
    painter.restore();

    // The keys overlap, so the back one must be drawn first. The plate's transform has been
    // restored by now, so they move on their own.
    paintKey(painter, 16, 14, 0x8EA2FF, 0x2238C9, m_backDown.value(), m_backEntrance.value());
    paintKey(painter, 40, 38, 0xFFFFFF, 0xB9C6FF, m_frontDown.value(), m_frontEntrance.value());
}

} // namespace design
