/*
 * Draws the design system's buttons and gives them their motion. Pointer and press events drive
 * two springs in LiftButton; each new spring value rebuilds the pose and repaints, and the
 * subclasses paint from hover() or isHovering(). The capsule buttons measure their content with a
 * row function that both sizeHint() and paintEvent() call, so the size asked for and the drawing
 * agree. CheckBox stands apart: it lets the toolkit paint and then adds an outline.
 */
#include "buttons.h"

#include "design/drawing.h"
#include "design/palette.h"

#include <QStyleOptionButton>
#include <QStyle>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace design {

namespace {
const Spring pressSpring{0.25, 0.55};
const Spring hoverSpring{0.3, 0.6};
const Spring symbolSpring{0.3, 1};
constexpr qreal pressScale = 0.95;
constexpr qreal hoverRise = 2;
constexpr qreal glowOpacity = 0.5;
constexpr qreal glowRadius = 12;
constexpr qreal glowDrop = 8;
constexpr qreal disabledOpacity = 0.4;
} // namespace

LiftButton::LiftButton(LiftStyle style, QWidget *parent) : QAbstractButton(parent), m_style(style)
{
    setAttribute(Qt::WA_Hover);
    // With a fixed policy layouts keep to sizeHint(), so each subclass decides its own size there.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The signals are used rather than mouse events, so a press with the space bar moves the
    // button too, and dragging the pointer off it lets it spring back.
    connect(this, &QAbstractButton::pressed, this, [this] { m_press.animateTo(1, pressSpring); });
    connect(this, &QAbstractButton::released, this, [this] { m_press.animateTo(0, pressSpring); });
    for (SpringValue *spring : {&m_hover, &m_press})
        connect(spring, &SpringValue::valueChanged, this, [this] {
            updateEffect();
            update();
        });
}

void LiftButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void LiftButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void LiftButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // A button disabled in the middle of a press goes to rest in one step instead of springing
        // back while greyed out.
        if (!isEnabled())
            m_press.jumpTo(0);
        // The lift depends on isEnabled(), so the pose has to be worked out again even though no
        // spring has moved.
        updateEffect();
        update();
    }
}

void LiftButton::setHovering(bool hovering)
{
    // The flag switches at once while m_hover may take its time: painting from isHovering()
    // changes in one step, painting from hover() gradually.
    m_hovering = hovering;
    if (m_style.animatedHover)
        m_hover.animateTo(hovering ? 1 : 0, hoverSpring);
    else
        m_hover.jumpTo(hovering ? 1 : 0);
    update();
}

// Combines both springs into one pose. A press takes the lift away: with hover 1 and press 0.5,
// lift is 0.5, the scale 0.975, the offset 1 point up and the glow opacity 0.25. At press 1 the
// button is back at its normal height, at 95 % size.
void LiftButton::updateEffect()
{
    const qreal press = m_press.value();
    // Press is held to 0 to 1 here only, so a spring that runs past its target cannot turn the
    // lift round; the scale below takes the raw value and shows the overshoot.
    const qreal lift = m_style.hoverLift && isEnabled() ? m_hover.value() * (1 - qBound(0.0, press, 1.0)) : 0;
    Pose pose;
    pose.scale = 1 - (1 - pressScale) * press;
    pose.offset = QPointF(0, -hoverRise * lift);
    if (m_style.glow) {
        // Lift can pass 1 with the hover spring, which is fine for the offset but not for an
        // opacity.
        pose.glow = Palette::accent.in(this, glowOpacity * qBound(0.0, lift, 1.0));
        pose.glowRadius = glowRadius;
        pose.glowOffset = QPointF(0, glowDrop);
    }
    carryPose(this, m_effect, pose);
}

// ---------------------------------------------------------------------------------------------------------------

IconButton::IconButton(const QString &symbol, const QString &help, QWidget *parent)
    : LiftButton({false, false, false}, parent), m_symbol(symbol)
{
    setToolTip(help);
    // The button shows no text, so the tooltip's words also serve as its name for assistive tools.
    setAccessibleName(help);
}

QSize IconButton::sizeHint() const
{
    return QSize(24, 22);
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (isHovering() && isEnabled())
        paintRoundedRect(painter, rect(), 6, Palette::line.in(this, 0.6));
    const qreal side = symbolSide(11);
    const QColor color = isEnabled() ? Palette::muted.in(this) : Palette::faint.in(this, 0.5);
    paintSymbol(painter, m_symbol, squareAround(QRectF(rect()).center(), side), color, QFont::Medium);
}

// ---------------------------------------------------------------------------------------------------------------

CapsuleButton::CapsuleButton(LiftStyle style, const QString &title, const QString &symbol, QWidget *parent)
    : LiftButton(style, parent), m_symbol(symbol)
{
    setText(title);
    connect(&m_symbolFade, &SpringValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void CapsuleButton::setSymbol(const QString &symbol)
{
    // Setting the same symbol again must not restart the fade.
    if (symbol == m_symbol)
        return;
    // Only one earlier symbol is kept: a change in the middle of a fade drops the older one and
    // fades from the symbol just replaced.
    m_previousSymbol = m_symbol;
    m_symbol = symbol;
    m_symbolFade.jumpTo(0);
    m_symbolFade.animateTo(1, symbolSpring);
    // A symbol that appears or goes changes the row's width, so the layout has to ask for
    // sizeHint() again.
    updateGeometry();
}

void CapsuleButton::paintLeadingSymbol(QPainter &painter, const QRectF &box, const QColor &color) const
{
    // At t 0.25 the old symbol is drawn at 0.75 and the new one at 0.25. The spring starts out at
    // 1, so the symbol given to the constructor shows in full without a fade.
    const qreal t = qBound(0.0, m_symbolFade.value(), 1.0);
    if (t < 1 && !m_previousSymbol.isEmpty())
        paintSymbol(painter, m_previousSymbol, box, faded(color, 1 - t), QFont::DemiBold);
    paintSymbol(painter, m_symbol, box, faded(color, t), QFont::DemiBold);
}

namespace {
// Widths of the parts of a capsule's content, laid out from left to right; a part of width 0 is
// absent and takes no spacing.
struct RowLayout {
    qreal symbol = 0;   // width of the symbol, 0 without one
    qreal title = 0;
    qreal arrow = 0;
    qreal spacing = 0;
    qreal width() const
    {
        // The title counts as a part even when it is empty. With symbol 14, title 60, no arrow and
        // spacing 6 there are two parts and one gap: 14 + 60 + 6 = 80.
        const int parts = (symbol > 0) + 1 + (arrow > 0);
        return symbol + title + arrow + spacing * (parts - 1);
    }
};
} // namespace

PillButton::PillButton(const QString &title, const QString &symbol, bool arrow, QWidget *parent)
    : CapsuleButton({true, true, true}, title, symbol, parent), m_arrow(arrow)
{
}

namespace {
RowLayout pillRow(const QString &title, bool symbol, bool arrow)
{
    RowLayout row;
    row.spacing = 6;
    row.symbol = symbol ? symbolSide(10.5) : 0;
    // This must be the font that paintEvent() sets, or the capsule would be measured for another
    // text width than it draws.
    row.title = QFontMetricsF(uiFont(12.5, QFont::DemiBold)).horizontalAdvance(title);
    row.arrow = arrow ? symbolSide(10) : 0;
    return row;
}
} // namespace

QSize PillButton::sizeHint() const
{
    // The 32 is 16 of padding at each end: a row 80.2 wide gives 112.2, rounded up to 113 so that
    // the content is never short of room.
    return QSize(qCeil(pillRow(text(), hasSymbol(), m_arrow).width() + 32), 30);
}

void PillButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1 : disabledOpacity);
    const QRectF bounds = rect();
    paintRoundedRect(painter, bounds, bounds.height() / 2, Palette::accent.in(this));
    const QColor ink = Palette::onAccent.in(this);
    const RowLayout row = pillRow(text(), hasSymbol(), m_arrow);
    // The row is centred as a whole, so a button made wider than its hint shares the extra room
    // between both ends.
    qreal x = bounds.center().x() - row.width() / 2;
    const qreal mid = bounds.center().y();
    if (row.symbol > 0) {
        paintLeadingSymbol(painter, QRectF(x, mid - row.symbol / 2, row.symbol, row.symbol), ink);
        x += row.symbol + row.spacing;
    }
    painter.setFont(uiFont(12.5, QFont::DemiBold));
    painter.setPen(ink);
    // The text box is 1 wider than measured, as slack against rounding at the last glyph; x still
    // advances by the measured width.
    painter.drawText(QRectF(x, bounds.top(), row.title + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    x += row.title + row.spacing;
    if (row.arrow > 0) {
        // The nudge moves only the drawing and is not part of the row's width: at full hover the
        // arrow sits 3 further right, inside the 16 of end padding.
        const qreal nudge = 3 * hover();
        paintSymbol(painter, QStringLiteral("arrow.right"), QRectF(x + nudge, mid - row.arrow / 2, row.arrow, row.arrow),
                    ink, QFont::Bold);
    }
}

// ---------------------------------------------------------------------------------------------------------------

namespace {
// Measures of one ghost variant; sizeHint() and paintEvent() must pick the same one by m_compact.
struct GhostSize {
    qreal titlePoints;
    qreal symbolPoints;
    qreal padding;
    qreal height;
    qreal border;
};
constexpr GhostSize regularGhost{12.5, 10.5, 16, 30, 1.5};
constexpr GhostSize compactGhost{11, 9, 10, 24, 1};

// The arrow width stays 0, so width() counts the title and, if there is one, the symbol.
RowLayout ghostRow(const QString &title, bool symbol, const GhostSize &size)
{
    RowLayout row;
    row.spacing = 5;
    row.symbol = symbol ? symbolSide(size.symbolPoints) : 0;
    row.title = QFontMetricsF(uiFont(size.titlePoints, QFont::Medium)).horizontalAdvance(title);
    return row;
}
} // namespace

GhostButton::GhostButton(const QString &title, const QString &symbol, bool compact, QWidget *parent)
    : CapsuleButton({true, false, true}, title, symbol, parent), m_compact(compact)
{
}

QSize GhostButton::sizeHint() const
{
    const GhostSize &size = m_compact ? compactGhost : regularGhost;
    // Padding applies at both ends: a row 50 wide gives 82 by 30 when regular and 70 by 24 when
    // compact.
    return QSize(qCeil(ghostRow(text(), hasSymbol(), size).width() + 2 * size.padding), int(size.height));
}

void GhostButton::paintEvent(QPaintEvent *)
{
    const GhostSize &size = m_compact ? compactGhost : regularGhost;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1 : disabledOpacity);
    const QRectF bounds = rect();
    // Clamped because it feeds opacities: halfway through a hover the fill is at 0.8 and the
    // border at 0.305, and an overshoot must not take the fill past 1.
    const qreal h = qBound(0.0, hover(), 1.0);
    paintRoundedRect(painter, bounds, bounds.height() / 2, Palette::raised.in(this, 0.6 + 0.4 * h),
                     Palette::ink.in(this, 0.16 + 0.29 * h), size.border);
    const QColor ink = Palette::ink.in(this);
    const RowLayout row = ghostRow(text(), hasSymbol(), size);
    qreal x = bounds.center().x() - row.width() / 2;
    if (row.symbol > 0) {
        paintLeadingSymbol(painter, QRectF(x, bounds.center().y() - row.symbol / 2, row.symbol, row.symbol), ink);
        x += row.symbol + row.spacing;
    }
    painter.setFont(uiFont(size.titlePoints, QFont::Medium));
    painter.setPen(ink);
    painter.drawText(QRectF(x, bounds.top(), row.title + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---------------------------------------------------------------------------------------------------------------

TextButton::TextButton(const QString &title, QWidget *parent) : LiftButton({false, false, false}, parent)
{
    setText(title);
}

QSize TextButton::sizeHint() const
{
    const QFontMetricsF metrics(uiFont(12));
    // Leaves 10 at each side and 6 above and below; the height follows the font, unlike the fixed
    // heights of the capsules.
    return QSize(qCeil(metrics.horizontalAdvance(text()) + 20), qCeil(metrics.height() + 12));
}

void TextButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(uiFont(12));
    // Disabled is tested first, so a disabled button under the pointer does not darken.
    const QColor color = !isEnabled()     ? Palette::faint.in(this, 0.5)
                         : isHovering() ? Palette::ink.in(this)
                                        : Palette::muted.in(this);
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

CheckBox::CheckBox(const QString &title, QWidget *parent) : QCheckBox(title, parent)
{
    setAccessibleName(title);
}

void CheckBox::paintEvent(QPaintEvent *event)
{
    // The toolkit paints first; the outline has to come after it to cover the toolkit's own edge.
    QCheckBox::paintEvent(event);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Both flags are needed: after a mouse click the box has the focus but no keyboard focus
    // change, and still gets the outline.
    if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange))
        return;
    const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::faint.in(this), 1));
    // Without a fill the check mark painted before stays visible.
    painter.setBrush(Qt::NoBrush);
    // On the toolkit's own edge: the half pixel inside the box.
    painter.drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace design
