/*
 * Draws rows of choices on a rounded track with a tile under the chosen one, and turns mouse and
 * keyboard input into selection changes and signals. The base class keeps geometry, selection,
 * tile motion and tooltips; its subclasses supply metrics, item widths and a height, and paint one
 * item at a time. Input goes through `clickItem`, which stores the index, moves the tile and then
 * emits `itemClicked`; the segmented control and the two pickers turn that index into a typed
 * `activated`. The tile's left edge and width live in two springs, and painting derives each
 * item's colours from how much of it the tile covers at that moment.
 */
#include "controls.h"

#include "design/controlaccessibility.h"
#include "design/drawing.h"
#include "design/palette.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QtMath>

namespace design {

namespace {
constexpr qreal thumbShadowOpacity = 0.06;
constexpr QSizeF pickerItem{24, 20};

// The weight has no steps between: it switches once the tile covers more than half of the item.
// Widths are measured with `selected` at 1, the heavier weight, so choosing an item needs no new
// layout.
QFont titleFont(qreal points, qreal selected)
{
    return uiFont(points, selected > 0.5 ? QFont::DemiBold : QFont::Medium, FontDesign::rounded);
}
} // namespace

// Only a control whose items share its width may be stretched by a layout; the others stay at
// their size hint. Each spring change schedules a repaint, which is what makes a glide visible.
TrackControl::TrackControl(const Metrics &metrics, QWidget *parent) : QWidget(parent), m_metrics(metrics)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(metrics.shareWidth ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (SpringValue *spring : {&m_thumbX, &m_thumbWidth})
        connect(spring, &SpringValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void TrackControl::setItemSizes(const QList<qreal> &widths, qreal height)
{
    // The number of widths is also the item count, so this list defines which indexes are valid
    // everywhere else.
    m_itemWidths = widths;
    m_itemHeight = height;
    updateGeometry();
    // The rectangles have just changed, so the tile jumps to its item instead of gliding from a
    // place in the old layout.
    placeThumb(false);
    update();
}

void TrackControl::setSelectedIndex(int index, bool animated)
{
    // Nothing is announced or moved for the index already held, so a repeated click leaves a
    // running glide alone.
    if (index == m_selected)
        return;
    const int previous = m_selected;
    // Without a visible tile before, the springs still hold the place of some earlier item or
    // zero. Gliding from there would show a tile coming from nowhere, so the first one jumps.
    const bool hadThumb = previous >= 0 && previous < count();
    // The index is stored unchecked: one outside the items means no choice, and the geometry
    // methods answer it with empty rectangles.
    m_selected = index;
    placeThumb(animated && hadThumb);
    update();
    // Both ends of the change are announced, the item left and the item chosen. Either may lie
    // outside the items, which the call ignores.
    for (const int changed : {previous, index})
        notifySelectionChanged(*this, changed);
    notifyChoiceFocused(*this);
}

void TrackControl::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The toolkit reports the control itself as focused once this returns; the chosen item follows it.
    QMetaObject::invokeMethod(this, [this] { notifyChoiceFocused(*this); }, Qt::QueuedConnection);
}

void TrackControl::clickItem(int index)
{
    // This check lets callers pass what they have: a press beside the items arrives as -1, as does
    // Space when nothing is chosen.
    if (index < 0 || index >= count())
        return;
    // Selecting comes before the signal, so a slot that reads `selectedIndex` sees the new item
    // and may also set another one.
    setSelectedIndex(index, true);
    emit itemClicked(index);
}

QRectF TrackControl::itemRect(int index) const
{
    // Returning early also keeps an empty control away from the division by `count()` below.
    if (index < 0 || index >= count())
        return {};
    const qreal padding = m_metrics.padding;
    // The row is centred vertically: at height 30, padding 3 and item height 20, top is 3 + (30 -
    // 6 - 20) / 2 = 5. When the control is too low, the maximum keeps the row from starting above
    // its padding.
    const qreal top = padding + qMax(0.0, (height() - 2 * padding - m_itemHeight) / 2);
    if (m_metrics.shareWidth) {
        // Natural widths play no part here. With width 160, padding 3, spacing 2 and three items,
        // 160 - 6 - 4 leaves 150, so each item is 50 wide and they start at 3, 55 and 107.
        const qreal inner = width() - 2 * padding - m_metrics.spacing * (count() - 1);
        const qreal each = inner / count();
        return QRectF(padding + index * (each + m_metrics.spacing), top, each, m_itemHeight);
    }
    // Each item starts after the widths and gaps before it: three items of 24 with padding 2 and
    // spacing 1 start at 2, 27 and 52.
    qreal x = padding;
    for (int i = 0; i < index; ++i)
        x += m_itemWidths[i] + m_metrics.spacing;
    return QRectF(x, top, m_itemWidths[index], m_itemHeight);
}

// Horizontal place and width come from the springs, so they can lie between two items; top and
// height come straight from the chosen item. The range check hides the tile when nothing is
// chosen, although the springs keep their last values.
QRectF TrackControl::thumbRect() const
{
    if (m_selected < 0 || m_selected >= count())
        return {};
    const QRectF item = itemRect(m_selected);
    return QRectF(m_thumbX.value(), item.top(), m_thumbWidth.value(), item.height());
}

qreal TrackControl::coverage(int index) const
{
    const QRectF thumb = thumbRect();
    const QRectF item = itemRect(index);
    if (thumb.isEmpty() || item.isEmpty())
        return 0;
    // Take items of width 50 starting at 3 and 55, and a tile of the same width at 29: it covers
    // 24 of each, so both get 0.48. Two neighbours thus blend in opposite directions during a
    // glide.
    return qBound(0.0, thumb.intersected(item).width() / item.width(), 1.0);
}

QSize TrackControl::sizeHint() const
{
    qreal widths = 0;
    // Shared items are all as wide as the widest, so each counts with that width: 30, 50 and 40
    // give 150 instead of 120. The maximum is taken inside the loop, so an empty list is never
    // dereferenced.
    for (const qreal w : m_itemWidths)
        widths += m_metrics.shareWidth ? *std::max_element(m_itemWidths.begin(), m_itemWidths.end()) : w;
    const qreal spacing = m_metrics.spacing * qMax(0, count() - 1);
    return QSize(qCeil(widths + spacing + 2 * m_metrics.padding), qCeil(m_itemHeight + 2 * m_metrics.padding));
}

QSize TrackControl::minimumSizeHint() const
{
    if (!m_metrics.shareWidth)
        return sizeHint();
    // Shared segments may shrink, their titles cut to fit.
    const qreal spacing = m_metrics.spacing * qMax(0, count() - 1);
    // Three segments with spacing 2 and padding 3 may go down to 72 + 4 + 6 = 82 wide. The height
    // doesn't shrink.
    return QSize(qCeil(count() * 24 + spacing + 2 * m_metrics.padding), sizeHint().height());
}

void TrackControl::placeThumb(bool animated)
{
    const QRectF target = itemRect(m_selected);
    // Without a valid selection the springs are left as they are; `thumbRect` hides the tile by
    // its own check.
    if (target.isEmpty())
        return;
    // Both the caller's wish and the control's metrics must allow a glide, so the pickers jump
    // even on a click.
    if (animated && m_metrics.glide) {
        m_thumbX.animateTo(target.x(), m_metrics.spring);
        m_thumbWidth.animateTo(target.width(), m_metrics.spring);
    } else {
        m_thumbX.jumpTo(target.x());
        m_thumbWidth.jumpTo(target.width());
    }
}

// Padding and the gaps between items belong to no item and give -1, so a press there chooses
// nothing.
int TrackControl::itemAt(const QPointF &point) const
{
    for (int i = 0; i < count(); ++i)
        if (itemRect(i).contains(point))
            return i;
    return -1;
}

// The order is the stacking: track, shadow, tile, then the items on top, or the tile would hide
// the chosen title.
void TrackControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRoundedRect(painter, rect(), m_metrics.trackRadius, Palette::ground.in(this), Palette::line.in(this), 1);
    const QRectF thumb = thumbRect();
    if (!thumb.isEmpty()) {
        // The shadow is the tile's own shape moved down by 1 and widened by 0.5 on each side, so
        // only a thin edge shows once the tile is painted over it.
        if (m_metrics.thumbShadow)
            paintRoundedRect(painter, thumb.translated(0, 1).adjusted(-0.5, 0, 0.5, 0.5), m_metrics.thumbRadius,
                             QColor::fromRgbF(0, 0, 0, thumbShadowOpacity));
        paintRoundedRect(painter, thumb, m_metrics.thumbRadius, Palette::surface.in(this));
    }
    for (int i = 0; i < count(); ++i)
        paintItem(painter, i, itemRect(i), coverage(i));
}

void TrackControl::mousePressEvent(QMouseEvent *event)
{
    // The choice is made on the press, not the release. Other buttons go to the base class, which
    // leaves them to the parent.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    clickItem(itemAt(event->position()));
}

void TrackControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Shared items change width with the control, so a resting tile has to be placed again under
    // its item.
    if (!isGliding())
        placeThumb(false);
}

void TrackControl::keyPressEvent(QKeyEvent *event)
{
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        // The bounds stop at the ends instead of wrapping. An arrow that can go no further clicks
        // the end item again, which emits `itemClicked` without a change; with nothing chosen
        // (-1), the first arrow press lands on item 0.
        clickItem(qBound(0, m_selected + (rightToLeft ? 1 : -1), count() - 1));
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        clickItem(qBound(0, m_selected + (rightToLeft ? -1 : 1), count() - 1));
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        clickItem(m_selected);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool TrackControl::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = itemAt(help->pos());
        const QString tip = index >= 0 ? toolTipFor(index) : QString();
        // An empty tip covers both a pointer outside the items and an item without a tooltip. A
        // tip still showing from a neighbour is taken down, and ignoring the event leaves the
        // parent free to answer it.
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // Passing the item's rectangle makes Qt hide the tip when the pointer leaves that
            // item, so the next item can show its own.
            QToolTip::showText(help->globalPos(), tip, this, itemRect(index).toRect());
        }
        return true;
    }
    return QWidget::event(event);
}

// An item without a tooltip also has no accessible name by default, so a subclass with titles
// overrides `accessibleNameFor` instead.
QString TrackControl::toolTipFor(int) const
{
    return {};
}

// ---------------------------------------------------------------------------------------------------------------

namespace {
constexpr qreal tabSymbolPoints = 10;
constexpr qreal tabTitlePoints = 12;
constexpr qreal tabGap = 5;
} // namespace

SectionSwitcher::SectionSwitcher(const QList<Item> &items, int selection, QWidget *parent)
    : TrackControl({3, 2, 9, 7, true, true, false, {0.4, 0.8}}, parent), m_items(items)
{
    QList<qreal> widths;
    const QFontMetricsF metrics(titleFont(tabTitlePoints, 1));
    // Each width is 11 of margin, the symbol, the gap, the title and 11 again. With a symbol side
    // of 12 and a title of 40, that is 11 + 12 + 5 + 40 + 11 = 79.
    for (const Item &item : items)
        widths.append(11 + symbolSide(tabSymbolPoints) + tabGap + metrics.horizontalAdvance(item.title) + 11);
    setItemSizes(widths, 5 + qMax(metrics.height(), symbolSide(tabSymbolPoints)) + 5);
    setSelectedIndex(selection);
}

void SectionSwitcher::paintItem(QPainter &painter, int index, const QRectF &rect, qreal selected)
{
    const Item &item = m_items[index];
    const QFont font = titleFont(tabTitlePoints, selected);
    const qreal side = symbolSide(tabSymbolPoints);
    const qreal titleWidth = QFontMetricsF(font).horizontalAdvance(item.title);
    // Symbol and title are centred as one group, measured in the weight being drawn. The lighter
    // title is narrower, so the group shifts slightly when the weight switches.
    const qreal left = rect.center().x() - (side + tabGap + titleWidth) / 2;
    paintSymbol(painter, item.symbol, QRectF(left, rect.center().y() - side / 2, side, side),
                mix(Palette::muted.in(this), Palette::accent.in(this), selected), QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(mix(Palette::muted.in(this), Palette::ink.in(this), selected));
    painter.drawText(QRectF(left + side + tabGap, rect.top(), titleWidth + 1, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, item.title);
}

// ---------------------------------------------------------------------------------------------------------------

namespace {
constexpr qreal segmentPoints = 11;
} // namespace

Segmented::Segmented(const QList<Option> &options, const QVariant &selection, bool compact, QWidget *parent)
    : TrackControl({compact ? 2.0 : 3.0, 2, 8, 6, true, true, true, {0.35, 0.8}}, parent), m_options(options)
{
    QList<qreal> widths;
    const QFontMetricsF metrics(titleFont(segmentPoints, 1));
    // The 16 is 8 of room on either side of the title at its natural width; a squeezed segment
    // gives this up first, before its title is cut.
    for (const Option &option : options)
        widths.append(metrics.horizontalAdvance(option.second) + 16);
    setItemSizes(widths, 2 * (compact ? 2 : 4) + metrics.height());
    setSelection(selection);
    // `clickItem` has checked the index against the widths, which were built one for each option,
    // so the lookup stays in range.
    connect(this, &TrackControl::itemClicked, this, [this](int index) { emit activated(m_options[index].first); });
}

QVariant Segmented::selection() const
{
    const int index = selectedIndex();
    return index >= 0 && index < m_options.size() ? m_options[index].first : QVariant();
}

// The first option equal to `value` wins, and the loop ends there. An invalid `QVariant` clears
// the selection even if an option holds one too. `activated` isn't emitted, so a handler of it may
// call this without looping.
void Segmented::setSelection(const QVariant &value, bool animated)
{
    int index = -1;
    for (int i = 0; i < m_options.size() && index < 0; ++i)
        if (value.isValid() && m_options[i].first == value)
            index = i;
    setSelectedIndex(index, animated);
}

void Segmented::paintItem(QPainter &painter, int index, const QRectF &rect, qreal selected)
{
    const QFont font = titleFont(segmentPoints, selected);
    painter.setFont(font);
    painter.setPen(mix(Palette::muted.in(this), Palette::ink.in(this), selected));
    const QString title = QFontMetricsF(font).elidedText(m_options[index].second, Qt::ElideRight, rect.width());
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, title);
}

// ---------------------------------------------------------------------------------------------------------------

namespace {

// Washed-out colours for an unchosen flag: saturation 0.2.
QImage desaturated(QImage image, qreal saturation)
{
    // The cast below reads each pixel as one 32-bit `QRgb`, which this format guarantees. The
    // image was passed by value, so the caller's copy keeps its colours.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            const int gray = qGray(px);
            // Each channel moves towards the pixel's gray and keeps the given share of its
            // distance. At 0.2, the red (218, 37, 29) has gray 97 and becomes (121, 85, 83); alpha
            // is untouched.
            const auto channel = [&](int c) { return qBound(0, int(gray + (c - gray) * saturation), 255); };
            line[x] = qRgba(channel(qRed(px)), channel(qGreen(px)), channel(qBlue(px)), qAlpha(px));
        }
    }
    return image;
}

void paintVietnamFlag(QPainter &painter, const QRectF &r)
{
    painter.fillRect(r, QColor(0xDA, 0x25, 0x1D));
    QPainterPath star;
    const QPointF centre = r.center();
    const qreal outer = r.height() * 0.3;
    const qreal inner = outer * 0.382;
    // Ten corners, 36 degrees apart, alternate between the outer and inner radius. The start at
    // -90 degrees puts the first point at the top, since y grows downwards. An inner radius of
    // 0.382 of the outer makes the edges of opposite points line up, as in a regular five-pointed
    // star.
    for (int i = 0; i < 10; ++i) {
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const qreal radius = i % 2 ? inner : outer;
        const QPointF p = centre + QPointF(radius * qCos(angle), radius * qSin(angle));
        i ? star.lineTo(p) : star.moveTo(p);
    }
    star.closeSubpath();
    painter.fillPath(star, QColor(0xFF, 0xFF, 0x00));
}

void paintUnionFlag(QPainter &painter, const QRectF &r)
{
    const QColor blue(0x01, 0x21, 0x69), red(0xC8, 0x10, 0x2E);
    painter.fillRect(r, blue);
    painter.save();
    painter.setClipRect(r);
    // Stripe widths are given in thirtieths of the height. At height 12 a unit is 0.4, so the
    // white cross is 4 wide and the red one 2.4.
    const qreal unit = r.height() / 30;
    const auto diagonals = [&](const QColor &color, qreal width) {
        painter.setPen(QPen(color, width * unit, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(r.topLeft(), r.bottomRight());
        painter.drawLine(r.bottomLeft(), r.topRight());
    };
    // Each red stripe is painted over a wider white one, which leaves white edges. The upright
    // cross has to follow the diagonals, since it covers their crossing in the centre.
    diagonals(Qt::white, 6);
    diagonals(red, 2);
    const auto cross = [&](const QColor &color, qreal width) {
        const qreal w = width * unit;
        painter.fillRect(QRectF(r.center().x() - w / 2, r.top(), w, r.height()), color);
        painter.fillRect(QRectF(r.left(), r.center().y() - w / 2, r.width(), w), color);
    };
    cross(Qt::white, 10);
    cross(red, 6);
    painter.restore();
}

void paintFlag(QPainter &painter, const QRectF &box, bool vietnamese, qreal selected)
{
    // The flag as a 13-point emoji shows it: about 17 by 12 points, slightly rounded.
    const QSizeF size(17, 12);
    const QRectF flagRect(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                          size.height());
    // The flag is drawn in device pixels to stay sharp: at a ratio of 2 the image is 34 by 24
    // pixels. It goes through an image because fading its colours needs access to the pixels.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is converted or drawn; an image
        // shouldn't be changed while a painter is active on it.
        QPainter flag(&image);
        flag.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(QPointF(0, 0), size * ratio), 2 * ratio, 2 * ratio);
        flag.setClipPath(clip);
        const QRectF area(QPointF(0, 0), size * ratio);
        vietnamese ? paintVietnamFlag(flag, area) : paintUnionFlag(flag, area);
    }
    const bool chosen = selected > 0.5;
    if (!chosen)
        image = desaturated(image, 0.2);
    // Set only after painting, since the drawing above already multiplies by the ratio and would
    // otherwise be scaled twice. From here the image counts as 17 by 12 points again.
    image.setDevicePixelRatio(ratio);
    painter.save();
    painter.setOpacity(chosen ? 1 : 0.55);
    painter.drawImage(flagRect.topLeft(), image);
    painter.restore();
}
} // namespace

LanguagePicker::LanguagePicker(Language::Value value, QWidget *parent)
    : TrackControl({2, 1, 8, 6, false, false, false, {0.3, 1}}, parent)
{
    // Item index and `Language::Value` are the same number, converted by plain casts throughout
    // this class, so the enum's order is also the order of the buttons.
    setItemSizes({pickerItem.width(), pickerItem.width(), pickerItem.width()}, pickerItem.height());
    setValue(value);
    connect(this, &TrackControl::itemClicked, this, [this](int index) { emit activated(Language::Value(index)); });
}

Language::Value LanguagePicker::value() const
{
    return Language::Value(selectedIndex());
}

void LanguagePicker::setValue(Language::Value value)
{
    // Moves the tile without emitting `activated`, so the caller can write back a stored value
    // from its own handler.
    setSelectedIndex(int(value));
}

void LanguagePicker::paintItem(QPainter &painter, int index, const QRectF &rect, qreal selected)
{
    if (index == Language::system) {
        const qreal side = symbolSide(11);
        paintSymbol(painter, QStringLiteral("globe"), squareAround(rect.center(), side),
                    selected > 0.5 ? Palette::ink.in(this) : Palette::faint.in(this), QFont::Medium);
        return;
    }
    paintFlag(painter, rect, index == Language::vietnamese, selected);
}

// These texts also serve as accessible names, since the picker shows no titles. The two languages
// are named in themselves whatever the interface language; only the system entry is picked by
// language, anew on each call.
QString LanguagePicker::toolTipFor(int index) const
{
    switch (index) {
    case Language::vietnamese: return QStringLiteral("Tiếng Việt");
    case Language::english: return QStringLiteral("English");
    default: break;
    }
    return Language::pick(QStringLiteral("Match system"), QStringLiteral("Theo hệ thống"));
}

// ---------------------------------------------------------------------------------------------------------------

AppearancePicker::AppearancePicker(Appearance::Value value, QWidget *parent)
    : TrackControl({2, 1, 8, 6, false, false, false, {0.3, 1}}, parent)
{
    // As in the language picker, the index is the enum's number, so the three widths must match
    // the values of `Appearance::Value`.
    setItemSizes({pickerItem.width(), pickerItem.width(), pickerItem.width()}, pickerItem.height());
    setValue(value);
    connect(this, &TrackControl::itemClicked, this, [this](int index) { emit activated(Appearance::Value(index)); });
}

Appearance::Value AppearancePicker::value() const
{
    return Appearance::Value(selectedIndex());
}

void AppearancePicker::setValue(Appearance::Value value)
{
    setSelectedIndex(int(value));
}

void AppearancePicker::paintItem(QPainter &painter, int index, const QRectF &rect, qreal selected)
{
    // The array is indexed by `Appearance::Value`, so its order has to follow the enum. It is
    // built once and shared by all instances.
    static const QString symbols[] = {QStringLiteral("sun.max"), QStringLiteral("moon"), QStringLiteral("laptopcomputer")};
    const qreal side = symbolSide(10);
    paintSymbol(painter, symbols[index], squareAround(rect.center(), side),
                selected > 0.5 ? Palette::ink.in(this) : Palette::faint.in(this), QFont::Medium);
}

QString AppearancePicker::toolTipFor(int index) const
{
    return Appearance::label(Appearance::Value(index));
}

} // namespace design
