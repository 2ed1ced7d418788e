/*
 * Draws single key caps, and whole shortcuts as rows of caps and words. In a Keycap, setState aims
 * two springs at the selected and free looks; their steps refresh the effect's pose and repaint,
 * and paint blends colours and offsets from the current values. A dip followed by a spring drives
 * the scale. TriggerCaps keeps no animation: it turns its trigger into tokens through caps,
 * measures them with the same width function it paints with, and reuses Keycap::paint.
 */
#include "keycap.h"

#include "design/drawing.h"
#include "design/palette.h"
#include "model/graphemes.h"
#include "model/keynames.h"
#include "model/language.h"

#include <QFontMetricsF>
#include <QPainter>

namespace design {

namespace {
const Spring stateSpring{0.25, 0.7};
const Spring bounceSpring{0.5, 0.7};
constexpr int dipMs = 80;
constexpr qreal dipScale = 0.88;
constexpr qreal cornerRatio = 0.24;
constexpr qreal labelRatio = 0.44;
constexpr qreal paddingRatio = 0.24;
constexpr qreal edgeDropRatio = 0.06;
constexpr qreal pressRatio = 0.05;
constexpr qreal glowRadiusRatio = 0.32;
constexpr qreal glowDropRatio = 0.2;
constexpr qreal glowOpacity = 0.45;
constexpr qreal capSpacing = 5;

QFont labelFont(qreal size)
{
    return uiFont(labelRatio * size, QFont::DemiBold, FontDesign::rounded);
}

// The assigned and plain states both give 0 here and in freeTarget, so they share one look.
qreal selectedTarget(KeycapState state)
{
    return state == KeycapState::selected ? 1 : 0;
}

qreal freeTarget(KeycapState state)
{
    return state == KeycapState::free ? 1 : 0;
}
} // namespace

Keycap::Keycap(const QString &label, KeycapState state, qreal size, QWidget *parent)
    : QWidget(parent),
      m_label(label),
      m_state(state),
      m_size(size),
      m_selected(selectedTarget(state)),
      m_free(freeTarget(state))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
    // The selected and free springs were built at their targets, so a new key appears in its look
    // at once; these connections serve later changes.
    for (SpringValue *spring : {&m_selected, &m_free, &m_bounce})
        connect(spring, &SpringValue::valueChanged, this, [this] {
            updateEffect();
            update();
        });
    m_dip.setDuration(dipMs);
    m_dip.setEasingCurve(QEasingCurve::InOutCubic);
    // The bounce has two stages: m_dip steps m_bounce down to dipScale in 80 ms, then its end
    // releases the spring back to 1.
    connect(&m_dip, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_bounce.jumpTo(value.toReal());
    });
    connect(&m_dip, &QVariantAnimation::finished, this, [this] { m_bounce.animateTo(1, bounceSpring); });
    updateEffect();
}

void Keycap::setLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void Keycap::setState(KeycapState state)
{
    if (state == m_state)
        return;
    // True when exactly one of the old and new states is selected: free to selected bounces, free
    // to assigned does not.
    const bool bounce = (state == KeycapState::selected) != (m_state == KeycapState::selected);
    m_state = state;
    if (Motion::reduceMotion()) {
        m_selected.jumpTo(selectedTarget(state));
        m_free.jumpTo(freeTarget(state));
        return;
    }
    m_selected.animateTo(selectedTarget(state), stateSpring);
    m_free.animateTo(freeTarget(state), stateSpring);
    if (bounce) {
        m_dip.stop();
        // Starting from the current scale avoids a visible jump when the state changes in
        // mid-bounce, for example at 0.95.
        m_dip.setStartValue(m_bounce.value());
        m_dip.setEndValue(dipScale);
        m_dip.start();
    }
}

void Keycap::setCapSize(qreal size)
{
    m_size = size;
    updateGeometry();
    updateEffect();
    update();
}

bool Keycap::isAnimating() const
{
    // The dip is asked separately because it moves m_bounce by jumps, not through that spring's
    // own animation.
    return m_selected.isMoving() || m_free.isMoving() || m_bounce.isMoving()
           || m_dip.state() == QAbstractAnimation::Running;
}

qreal Keycap::faceWidth(const QString &label, qreal size)
{
    const qreal text = QFontMetricsF(labelFont(size)).horizontalAdvance(label);
    // At size 22 a label of two graphemes gets 10.56 of padding, so text 20 wide makes a face
    // 30.56 wide. A single grapheme gets none and stays square unless its text is wider than 22.
    const qreal padding = Graphemes::count(label) >= 2 ? 2 * paddingRatio * size : 0;
    return qMax(size, text + padding);
}

QRectF Keycap::faceRect() const
{
    return QRectF(0, 0, faceWidth(m_label, m_size), m_size);
}

QSize Keycap::sizeHint() const
{
    // The extra height holds the edge under the face: size 22 needs 23.32, rounded up to 24.
    return QSize(qCeil(faceWidth(m_label, m_size)), qCeil(m_size * (1 + edgeDropRatio)));
}

void Keycap::paint(QPainter &painter, const QWidget *widget, const QRectF &restingFace, const QString &label,
                   qreal size, qreal selected, qreal free)
{
    const qreal radius = cornerRatio * size;
    // At size 22 a selected face sinks by 1.1, while the edge's offset below it shrinks from 1.32
    // to 0, so the pressed face lies right over its edge.
    const QRectF face = restingFace.translated(0, pressRatio * size * selected);
    const qreal solid = 1 - free;

    const QColor edge = faded(mix(Palette::capEdge.in(widget), Palette::accent.in(widget), selected), solid);
    paintRoundedRect(painter, face.translated(0, edgeDropRatio * size * (1 - selected)), radius, edge);
    const QColor faceColor = faded(mix(Palette::capFace.in(widget), Palette::accent.in(widget), selected), solid);
    // The rim is not faded by `solid`, so it remains as the outline when a free key's face and
    // edge turn transparent.
    const QColor rim = mix(mix(Palette::capEdge.in(widget), Palette::line.in(widget), free), Palette::accent.in(widget),
                           selected);
    // The rim is 0.5 wide on a solid key, 1 on a free one, and 0.5 again once selected.
    const qreal rimWidth = 0.5 + 0.5 * free * (1 - selected);
    paintRoundedRect(painter, face, radius, faceColor, rim, rimWidth);

    const QColor ink = mix(mix(Palette::capInk.in(widget), Palette::faint.in(widget), free), Palette::onAccent.in(widget),
                           selected);
    painter.save();
    painter.setFont(labelFont(size));
    painter.setPen(ink);
    painter.drawText(face, Qt::AlignCenter, label);
    painter.restore();
}

void Keycap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, this, faceRect(), m_label, m_size, m_selected.value(), m_free.value());
}

void Keycap::updateEffect()
{
    Pose pose;
    pose.scale = m_bounce.value();
    // The spring may run past its target; the clamp keeps the glow's opacity between 0 and 0.45.
    pose.glow = Palette::accent.in(this, glowOpacity * qBound(0.0, m_selected.value(), 1.0));
    pose.glowRadius = glowRadiusRatio * m_size;
    pose.glowOffset = QPointF(0, glowDropRatio * m_size);
    carryPose(this, m_effect, pose);
}

// ---------------------------------------------------------------------------------------------------------------

QString keysLabel(const QStringList &keys, const QString &what)
{
    return keys.join(QStringLiteral(", ")) + QStringLiteral(": ") + what;
}

QStringList capLabels(const Trigger &trigger)
{
    QStringList labels;
    for (const CapToken &token : caps(trigger)) {
        if (token.kind == CapToken::cap)
            labels.append(token.string);
    }
    return labels;
}

QList<CapToken> caps(const Trigger &trigger)
{
    const bool english = Language::isEnglish();
    // Gives an empty list when either side will do, so streaming the result adds no token.
    const auto sideNote = [english](const SidedModifier &mod) -> QList<CapToken> {
        switch (mod.side) {
        case ModifierSide::left:
            return {{CapToken::text, english ? QStringLiteral("left") : QStringLiteral("trái")}};
        case ModifierSide::right:
            return {{CapToken::text, english ? QStringLiteral("right") : QStringLiteral("phải")}};
        case ModifierSide::any: break;
        }
        return {};
    };
    QList<CapToken> tokens;
    if (const auto *combo = trigger.as<Trigger::KeyCombo>()) {
        for (const ModifierKind kind : combo->mods)
            tokens.append({CapToken::cap, KeyNames::modifierName(kind)});
        tokens.append({CapToken::cap, KeyNames::name(combo->key)});
    } else if (const auto *hold = trigger.as<Trigger::ModifierHold>()) {
        const CapToken cap{CapToken::cap, KeyNames::modifierName(hold->mod.kind)};
        // Word order follows the language: English puts the side before the cap, as in "hold left
        // Ctrl", and Vietnamese after it, as in "giữ Ctrl trái".
        if (english)
            tokens << CapToken{CapToken::text, QStringLiteral("hold")} << sideNote(hold->mod) << cap;
        else
            tokens << CapToken{CapToken::text, QStringLiteral("giữ")} << cap << sideNote(hold->mod);
    } else if (const auto *tap = trigger.as<Trigger::ModifierDoubleTap>()) {
        const CapToken cap{CapToken::cap, KeyNames::modifierName(tap->mod.kind)};
        if (english)
            tokens << sideNote(tap->mod) << cap << cap;
        else
            tokens << cap << cap << sideNote(tap->mod);
    }
    return tokens;
}

TriggerCaps::TriggerCaps(const Trigger &trigger, qreal size, QWidget *parent)
    : QWidget(parent), m_trigger(trigger), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TriggerCaps::setTrigger(const Trigger &trigger)
{
    m_trigger = trigger;
    updateGeometry();
    update();
}

QList<CapToken> TriggerCaps::tokens() const
{
    return caps(m_trigger);
}

namespace {
QFont wordFont(qreal size)
{
    // The floor of 11 keeps words readable beside small caps: size 22 would give 9.24, while size
    // 30 gives 12.6.
    return uiFont(qMax(11.0, 0.42 * size));
}

qreal tokenWidth(const CapToken &token, qreal size)
{
    if (token.kind == CapToken::cap)
        return Keycap::faceWidth(token.string, size);
    return QFontMetricsF(wordFont(size)).horizontalAdvance(token.string);
}
} // namespace

QSize TriggerCaps::sizeHint() const
{
    // Remembers which tokens this size was measured for, so that paintEvent can tell when they
    // have changed.
    m_laidOut = tokens();
    qreal width = 0;
    for (const CapToken &token : std::as_const(m_laidOut))
        width += tokenWidth(token, m_size);
    // Gaps lie between tokens only: two caps 22 wide take 22 + 5 + 22 = 49. The signed maximum
    // keeps an empty list at 0 instead of -5.
    width += capSpacing * qMax<qsizetype>(0, m_laidOut.size() - 1);
    return QSize(qCeil(width), qCeil(m_size * (1 + edgeDropRatio)));
}

void TriggerCaps::paintEvent(QPaintEvent *)
{
    const QList<CapToken> current = tokens();
    // The interface language may have changed since the last measurement. The layout is told to
    // ask for sizeHint again, while this paint already shows the new tokens within the old size.
    if (current != m_laidOut)
        updateGeometry();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal x = 0;
    for (const CapToken &token : current) {
        const qreal width = tokenWidth(token, m_size);
        const QRectF face(x, 0, width, m_size);
        if (token.kind == CapToken::cap) {
            Keycap::paint(painter, this, face, token.string, m_size, 0, 0);
        } else {
            painter.setFont(wordFont(m_size));
            painter.setPen(Palette::muted.in(this));
            painter.drawText(face, Qt::AlignCenter, token.string);
        }
        x += width + capSpacing;
    }
}

} // namespace design
