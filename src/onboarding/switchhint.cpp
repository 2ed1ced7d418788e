/*
 * Plays a looping demonstration out of three spring values and one single-shot timer. Showing the
 * widget resets the springs and arms the timer; a timeout runs the phase kept in m_nextPhase,
 * which gives springs new targets, names the following phase and arms the timer again. The springs
 * ask for a repaint whenever they move, and painting reads their current values, so phases draw
 * nothing themselves. Hiding stops the timer and with it the cycle.
 */
#include "switchhint.h"

#include "design/drawing.h"
#include "design/logomark.h"
#include "design/palette.h"
#include "model/language.h"

#include <QPainter>

namespace onboarding {

namespace {

constexpr qreal pathPoints = 11;
constexpr qreal pathToRow = 8;
constexpr qreal rowWidth = 290;
constexpr qreal rowHeight = 40;      // 22-point mark inset 9 above and below
constexpr qreal switchWidth = 34;
constexpr qreal switchHeight = 20;
// Room below and to the right of the row for the pointer's resting place.
constexpr qreal pointerRoomX = 90;
constexpr qreal pointerRoomY = 40;

QString pathText()
{
    return Language::pick(QStringLiteral("Desktop settings › Accessibility"),
                          QStringLiteral("Cài đặt màn hình nền › Trợ năng"));
}

} // namespace

SwitchHint::SwitchHint(QWidget *parent) : QWidget(parent), m_mark(new design::LogoMark(22, true, this))
{
    for (auto *value : {&m_on, &m_pointer, &m_click})
        connect(value, &design::SpringValue::valueChanged, this, qOverload<>(&QWidget::update));
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, [this] { step(m_nextPhase); });
    setAccessibleName(pathText());
}

QSize SwitchHint::sizeHint() const
{
    const qreal pathHeight = QFontMetricsF(design::uiFont(pathPoints)).height();
    // The pointer rests outside the row, so its room is part of the hint; without it the resting
    // pointer would be clipped at the widget's edge.
    return {int(rowWidth + pointerRoomX), int(pathHeight + pathToRow + rowHeight + pointerRoomY)};
}

QRectF SwitchHint::rowRect() const
{
    const qreal pathHeight = QFontMetricsF(design::uiFont(pathPoints)).height();
    return {0.5, pathHeight + pathToRow, rowWidth, rowHeight};
}

QRectF SwitchHint::switchRect() const
{
    const QRectF row = rowRect();
    // The row spans 0.5 to 290.5 across, so the switch starts at 290.5 - 12 - 34 = 244.5 and is
    // centred on the row's height.
    return {row.right() - 12 - switchWidth, row.center().y() - switchHeight / 2, switchWidth, switchHeight};
}

void SwitchHint::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reset();
    if (design::Motion::reduceMotion()) {
        // No timer is armed on this path, so the switch stays on and the pointer stays hidden.
        m_on.jumpTo(1);
        return;
    }
    m_nextPhase = 1;
    m_wait.start(1000);
}

void SwitchHint::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_wait.stop();
}

void SwitchHint::reset()
{
    // Stopped before the springs jump, so that a phase left waiting cannot move them away from the
    // start position.
    m_wait.stop();
    m_on.jumpTo(0);
    m_pointer.jumpTo(0);
    m_click.jumpTo(0);
}

void SwitchHint::step(int phase)
{
    // Each phase moves the drawing and waits; the last one switches off and pauses before the next round.
    switch (phase) {
    // One round lasts 850 + 110 + 1500 + 700 + 1000 = 4160 ms from here back to here.
    case 1:
        m_pointer.animateTo(1, {0.75, 1});
        m_nextPhase = 2;
        m_wait.start(850);
        break;
    case 2:
        m_click.animateTo(1, {0.1, 0.85});
        m_nextPhase = 3;
        m_wait.start(110);
        break;
    // The release of the click and the turn of the switch start together, 110 ms after the press.
    case 3:
        m_click.animateTo(0, {0.35, 0.65});
        m_on.animateTo(1, {0.35, 0.65});
        m_nextPhase = 4;
        m_wait.start(1500);
        break;
    case 4:
        m_pointer.animateTo(0, {0.4, 1});
        m_nextPhase = 5;
        m_wait.start(700);
        break;
    default:
        m_on.animateTo(0, {0.3, 1});
        m_nextPhase = 1;
        m_wait.start(1000);
        break;
    }
}

void SwitchHint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(design::uiFont(pathPoints));
    painter.setPen(design::Palette::faint.in(this));
    painter.drawText(QRectF(0, 0, width(), rowRect().top() - pathToRow), Qt::AlignLeft | Qt::AlignVCenter, pathText());

    const QRectF row = rowRect();
    design::paintRoundedRect(painter, row, 10, design::Palette::raised.in(this), design::Palette::line.in(this));
    // The mark is a child widget that paints itself, so it is placed here rather than drawn; 11 is
    // half its 22-point height.
    m_mark->move(int(row.left() + 12), int(row.center().y() - 11));

    painter.setFont(design::uiFont(12.5, QFont::Medium));
    painter.setPen(design::Palette::ink.in(this));
    painter.drawText(QRectF(row.left() + 12 + 22 + 10, row.top(), 150, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Tavrenix"));

    const QRectF track = switchRect();
    // A spring can run past its target. The colour mix needs a share from 0 to 1, while the knob
    // below takes the raw value and so shows the overshoot.
    const qreal on = std::clamp(m_on.value(), 0.0, 1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(design::mix(design::Palette::line.in(this), design::Palette::accent.in(this), on));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal knob = track.height() - 4;
    // The knob is 20 - 4 = 16 wide and travels 34 - 4 - 16 = 14 points, keeping 2 points free at
    // either end.
    const qreal knobX = track.left() + 2 + (track.width() - 4 - knob) * m_on.value();
    painter.setBrush(QColor(0, 0, 0, 64));
    painter.drawEllipse(QRectF(knobX, track.top() + 2.5, knob, knob));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(knobX, track.top() + 2, knob, knob));

    const qreal shown = std::clamp(m_pointer.value(), 0.0, 1.0);
    if (shown <= 0.01)
        return;
    // Measured from the switch's corner, the pointer glides from (70, 36), right of and below the
    // row, to (16, 8) on the switch; halfway it is at (43, 22).
    const QPointF at = track.topLeft() + QPointF(70 + (16 - 70) * m_pointer.value(), 36 + (8 - 36) * m_pointer.value());
    const qreal scale = 1 - 0.2 * std::clamp(m_click.value(), 0.0, 1.0);
    const qreal side = design::symbolSide(16) * scale;
    painter.setOpacity(shown);
    // A bold, slightly larger white copy goes underneath and leaves a light rim around the
    // pointer.
    design::paintSymbol(painter, QStringLiteral("cursorarrow"), QRectF(at + QPointF(-0.5, -0.5), QSizeF(side + 1, side + 1)),
                        QColor(255, 255, 255, 204), QFont::Bold);
    design::paintSymbol(painter, QStringLiteral("cursorarrow"), QRectF(at, QSizeF(side, side)), design::Palette::ink.in(this));
}

} // namespace onboarding
