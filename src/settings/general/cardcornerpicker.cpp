/*
 * Draws a miniature screen on which the user chooses a corner for the result card by dragging the
 * card, clicking a quadrant or pressing an arrow key. These paths meet in pick(), which moves the
 * card, notifies accessibility and emits picked(); setPosition() moves it without the signal.
 * m_position is the chosen corner and changes at once, while two springs hold the centre where the
 * card is drawn and may still be on their way there. During a drag the pointer's offset is kept
 * apart in m_drag and joins the springs only on release.
 */
#include "cardcornerpicker.h"

#include <algorithm>

#include "design/drawing.h"
#include "design/palette.h"
#include "model/language.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace settings {
namespace {

constexpr design::Spring cornerSpring{0.2, 0.85};
constexpr qreal screenRadius = 10;
constexpr qreal cardRadius = 9;
constexpr qreal menuBarHeight = 20;

QString pickerName()
{
    return Language::pick(QStringLiteral("Result card position"), QStringLiteral("Vị trí thẻ kết quả"));
}

} // namespace

// The springs start at the resting centre of the given corner, so the card is in place at the
// first paint instead of flying in.
CardCornerPicker::CardCornerPicker(PreviewPosition position, QWidget *parent)
    : QWidget(parent)
    , m_position(position)
    , m_cardX(restingCentre(position).x(), 0.1)
    , m_cardY(restingCentre(position).y(), 0.1)
{
    setFixedSize(screenSize);
    // Without tracking, Qt sends move events only while a button is held, and hovering could not
    // light up a spot.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(pickerName());
    setAccessibleDescription(position.label());
    // Both springs ask for a repaint at each step; Qt merges requests made close together, so
    // moving on two axes does not double the painting.
    connect(&m_cardX, &design::SpringValue::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&m_cardY, &design::SpringValue::valueChanged, this, qOverload<>(&QWidget::update));
}

// The centre lies the margin plus half the card away from the two edges of its corner. If the
// screen were 200 wide, the margin 10 and the card 60, x would be 40 on the left and 160 on the
// right.
QPointF CardCornerPicker::restingCentre(PreviewPosition corner)
{
    const qreal x = corner.isRight() ? screenSize.width() - margin - cardSize.width() / 2 : margin + cardSize.width() / 2;
    const qreal y = corner.isTop() ? margin + cardSize.height() / 2 : screenSize.height() - margin - cardSize.height() / 2;
    return {x, y};
}

// Points outside the screen still belong to a quadrant, so a drag past the edge has a target. A
// point exactly on a middle line counts as left or bottom.
CardCornerPicker::PreviewPosition CardCornerPicker::quadrantAt(QPointF point)
{
    const bool right = point.x() > screenSize.width() / 2.0;
    const bool top = point.y() < screenSize.height() / 2.0;
    if (top)
        return right ? PreviewPosition::topRight : PreviewPosition::topLeft;
    return right ? PreviewPosition::bottomRight : PreviewPosition::bottomLeft;
}

// The card's centre decides, not the pointer. With a centre at x 40 on a screen 200 wide, a drag
// of 60 to the right ends at 100 and stays left, while 61 crosses over.
CardCornerPicker::PreviewPosition CardCornerPicker::landing(PreviewPosition from, QPointF drag)
{
    return quadrantAt(restingCentre(from) + drag);
}

// During a drag the landing corner counts, otherwise the one under the pointer. The current corner
// gives nothing, because no spot is drawn there.
std::optional<CardCornerPicker::PreviewPosition> CardCornerPicker::highlighted() const
{
    const auto candidate = m_dragging ? std::optional(landing(m_position, m_drag)) : m_hovering;
    if (!candidate || *candidate == m_position)
        return std::nullopt;
    return candidate;
}

void CardCornerPicker::setPosition(PreviewPosition position)
{
    m_position = position;
    setAccessibleDescription(position.label());
    const QPointF centre = restingCentre(position);
    m_cardX.animateTo(centre.x(), cornerSpring);
    m_cardY.animateTo(centre.y(), cornerSpring);
    update();
}

// Indices follow the order of PreviewPosition::allCases; one out of range gives an empty
// rectangle. The spot is the resting place, even while the card is elsewhere.
QRectF CardCornerPicker::itemRect(int index) const
{
    return index >= 0 && index < count() ? spotRect(PreviewPosition::allCases[index]) : QRectF();
}

QString CardCornerPicker::accessibleNameFor(int index) const
{
    return index >= 0 && index < count() ? PreviewPosition::allCases[index].label() : QString();
}

int CardCornerPicker::selectedIndex() const
{
    return int(std::find(PreviewPosition::allCases.begin(), PreviewPosition::allCases.end(), m_position)
               - PreviewPosition::allCases.begin());
}

// Choosing the current corner again goes through pick() too and emits picked(), only without the
// animation.
void CardCornerPicker::clickItem(int index)
{
    if (index >= 0 && index < count())
        pick(PreviewPosition::allCases[index], PreviewPosition::allCases[index] != m_position);
}

// Each arrow sets one axis and keeps the other: from the top left, Down leads to the bottom left,
// and Right then to the bottom right. An arrow towards an edge the card is already at picks
// nothing.
void CardCornerPicker::keyPressEvent(QKeyEvent *event)
{
    bool top = m_position.isTop();
    bool right = m_position.isRight();
    switch (event->key()) {
    case Qt::Key_Up: top = true; break;
    case Qt::Key_Down: top = false; break;
    case Qt::Key_Left: right = false; break;
    case Qt::Key_Right: right = true; break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    const PreviewPosition corner = top ? (right ? PreviewPosition::topRight : PreviewPosition::topLeft)
                                       : (right ? PreviewPosition::bottomRight : PreviewPosition::bottomLeft);
    if (corner != m_position)
        pick(corner, true);
}

void CardCornerPicker::pick(PreviewPosition corner, bool animated)
{
    // Must be read before the position changes, as the item that loses the choice is notified as
    // well.
    const int previous = selectedIndex();
    if (animated) {
        setPosition(corner);
    } else {
        // The callers here ask for no animation only when the corner is already the chosen one.
        // The card then snaps to its resting place, and the accessible description still holds.
        const QPointF centre = restingCentre(corner);
        m_cardX.jumpTo(centre.x());
        m_cardY.jumpTo(centre.y());
        m_position = corner;
        update();
    }
    for (const int changed : {previous, selectedIndex()})
        design::notifySelectionChanged(*this, changed);
    design::notifyChoiceFocused(*this);
    // Comes last, so that a receiver who reads the picker finds the new corner. It is sent even
    // when the corner is unchanged.
    emit picked(corner);
}

void CardCornerPicker::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The toolkit reports the picker itself as focused once this returns; the chosen corner follows it.
    QMetaObject::invokeMethod(this, [this] { design::notifyChoiceFocused(*this); }, Qt::QueuedConnection);
}

// Where the card is drawn now, springs and drag included. The mouse handlers test against this, so
// a card can be caught while it is still moving.
QRectF CardCornerPicker::cardRect() const
{
    QRectF card(QPointF(), cardSize);
    card.moveCenter(QPointF(m_cardX.value(), m_cardY.value()) + (m_dragging ? m_drag : QPointF()));
    return card;
}

QRectF CardCornerPicker::spotRect(PreviewPosition corner) const
{
    QRectF spot(QPointF(), cardSize);
    spot.moveCenter(restingCentre(corner));
    return spot;
}

void CardCornerPicker::paintEvent(QPaintEvent *)
{
    using namespace design;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF screen{QPointF(), QSizeF(screenSize)};
    QPainterPath shape;
    shape.addRoundedRect(screen, screenRadius, screenRadius);

    painter.save();
    // The clip cuts the square fills to the rounded screen shape; restore() lifts it before the
    // spots and the card are drawn.
    painter.setClipPath(shape);
    painter.fillRect(screen, Palette::ground.in(this));
    painter.fillRect(QRectF(0, 0, screen.width(), menuBarHeight), Palette::surface.in(this));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::line.in(this));
    // Three marks, 14 wide with gaps of 5, run leftwards from the right: their right ends lie 12,
    // 31 and 50 from the edge.
    for (int i = 0; i < 3; ++i) {
        const qreal right = screen.width() - 12 - i * (14 + 5);
        painter.drawRoundedRect(QRectF(right - 14, menuBarHeight / 2 - 2, 14, 4), 2, 2);
    }
    painter.restore();

    // The spots the card could go to; the card's own corner has none.
    const auto lit = highlighted();
    for (PreviewPosition corner : PreviewPosition::allCases) {
        if (corner == m_position)
            continue;
        QPen dashed((lit == corner ? Palette::accent : Palette::line).in(this), 1.5);
        // Qt measures dash patterns in pen widths, so 4 / 1.5 with a pen of 1.5 gives dashes and
        // gaps of 4 pixels.
        dashed.setDashPattern({4 / 1.5, 4 / 1.5});
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        // Half the pen width on each side keeps the stroke inside the spot.
        painter.drawRoundedRect(spotRect(corner).adjusted(0.75, 0.75, -0.75, -0.75), cardRadius, cardRadius);
    }

    const QRectF card = cardRect();
    const qreal shadowOpacity = m_dragging ? 0.22 : 0.1;
    const qreal shadowY = m_dragging ? 3 : 1;
    const qreal shadowRadius = m_dragging ? 7 : 3;
    // Imitates a soft shadow with three translucent layers, the widest first. At rest they spread
    // by 3, 2 and 1 with an alpha of 8 each, so the overlap is darkest near the card and fades
    // outwards.
    for (int i = 3; i >= 1; --i) {
        const qreal spread = shadowRadius * i / 3;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * shadowOpacity / 3)));
        painter.drawRoundedRect(card.translated(0, shadowY).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                                cardRadius + spread / 2, cardRadius + spread / 2);
    }
    paintRoundedRect(painter, card, cardRadius, Palette::surface.in(this), Palette::accent.in(this), 1.5);
    painter.setPen(Qt::NoPen);
    const qreal left = card.left() + 14;
    qreal top = card.top() + 14;
    const struct {
        qreal width;
        PaletteColor color;
    } lines[] = {{46, Palette::accent}, {100, Palette::line}, {72, Palette::line}};
    for (const auto &line : lines) {
        painter.setBrush(line.color.in(this));
        painter.drawRoundedRect(QRectF(left, top, line.width, 4), 2, 2);
        // The bars stand in for text: 4 high with gaps of 7, they start 14, 25 and 36 below the
        // card's top.
        top += 4 + 7;
    }

    // Drawn last, so the outline stays whole when the card is dragged across the edge.
    painter.setPen(QPen(Palette::line.in(this), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(screen.adjusted(0.5, 0.5, -0.5, -0.5), screenRadius, screenRadius);
}

void CardCornerPicker::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Only remembers the press. Whether it becomes a drag or a click is settled by the later move
    // and release.
    m_pressAt = event->position();
    m_dragging = false;
    m_drag = {};
}

void CardCornerPicker::mouseMoveEvent(QMouseEvent *event)
{
    const PreviewPosition under = quadrantAt(event->position());
    if (m_hovering != under) {
        m_hovering = under;
        update();
    }
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF moved = event->position() - *m_pressAt;
    // A drag must begin on the card and cover the threshold, so a slight tremor in a click does
    // not count. Once begun, it goes on even if the pointer returns to its start.
    if (!m_dragging && cardRect().contains(*m_pressAt) && QLineF(QPointF(), moved).length() >= dragThreshold)
        m_dragging = true;
    if (m_dragging) {
        m_drag = moved;
        update();
    }
}

void CardCornerPicker::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressAt)
        return;
    const QPointF pressAt = *m_pressAt;
    m_pressAt.reset();
    if (m_dragging) {
        const PreviewPosition target = landing(m_position, m_drag);
        // The card springs on from where it was dropped; dropped on its own corner it is simply back in place.
        const QPointF dropped = QPointF(m_cardX.value(), m_cardY.value()) + m_drag;
        // Cleared before pick(), because cardRect() would otherwise add the offset to springs that
        // already contain it.
        m_dragging = false;
        m_drag = {};
        if (target != m_position) {
            m_cardX.jumpTo(dropped.x());
            m_cardY.jumpTo(dropped.y());
        }
        pick(target, target != m_position);
        return;
    }
    // A plain click on the card changes nothing.
    if (cardRect().contains(pressAt))
        return;
    // The release point decides, so a press in one quadrant that ends in another picks the latter.
    pick(quadrantAt(event->position()), quadrantAt(event->position()) != m_position);
}

void CardCornerPicker::leaveEvent(QEvent *event)
{
    m_hovering.reset();
    update();
    QWidget::leaveEvent(event);
}

// Answers the tooltip request itself, because the text depends on the quadrant under the pointer.
bool CardCornerPicker::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        QToolTip::showText(help->globalPos(), quadrantAt(help->pos()).label(), this);
        return true;
    }
    return QWidget::event(event);
}

} // namespace settings
