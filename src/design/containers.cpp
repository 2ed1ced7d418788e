/*
 * Builds the small widgets that forms and panels are assembled from, and keeps their colours in
 * step with the current palette. Widgets that paint themselves resolve their `PaletteColor` inside
 * `paintEvent`, so a repaint is enough to recolour them. `TextLabel` and `PlainTextField` let Qt
 * draw the text, so they write the resolved colour into their own palette, once at construction
 * and again after each palette or parent change. Containers pass their children to a layout
 * installed on themselves, and that is what makes them the children's owner.
 */
#include "containers.h"

#include "design/drawing.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QtMath>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace design {

namespace {
constexpr int fieldLabelWidth = 96;
constexpr int fieldSpacing = 12;
constexpr int fieldHintSpacing = 3;
constexpr qreal cardRadius = 12;
constexpr qreal noticeRadius = 7;
constexpr int noticePadding = 8;
constexpr qreal noticeTintOpacity = 0.1;
constexpr qreal textFieldRadius = 6;

// Sets one colour role of `widget`'s own palette; a no-op when it already has it, which ends the
// palette-change event that setting it causes.
void setRole(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    // `palette()` returns a copy, so nothing changes until `setPalette`. Matching colours are not
    // enough to skip: the role must also have been set explicitly, otherwise a default that merely
    // looks the same would be left in place. Only the Active group is compared, because `setColor`
    // without a group writes all of them.
    QPalette palette = widget->palette();
    if (palette.color(QPalette::Active, role) == color && palette.isBrushSet(QPalette::Active, role))
        return;
    palette.setColor(role, color);
    widget->setPalette(palette);
}
} // namespace

TextLabel::TextLabel(const QString &text, PaletteColor color, const QFont &font, QWidget *parent)
    : QLabel(text, parent), m_color(color)
{
    setFont(font);
    // Shows the text literally, so a caption containing something like "<b>" is not parsed as rich
    // text.
    setTextFormat(Qt::PlainText);
    // Inside a button (a list row) a label would otherwise take the button's text role and lose its colour.
    setForegroundRole(QPalette::WindowText);
    applyColor();
}

void TextLabel::setColor(PaletteColor color)
{
    m_color = color;
    applyColor();
}

void TextLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // `applyColor` changes the palette and so brings a nested PaletteChange back here. That second
    // pass finds the colour already set and stops. ParentChange counts too, because the colour is
    // resolved against this widget.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyColor();
}

void TextLabel::applyColor()
{
    setRole(this, QPalette::WindowText, m_color.in(this));
}

// ---------------------------------------------------------------------------------------------------------------

SymbolIcon::SymbolIcon(const QString &name, qreal points, PaletteColor color, QFont::Weight weight, QWidget *parent)
    : QWidget(parent), m_name(name), m_points(points), m_color(color), m_weight(weight)
{
    // Fixed in both directions, so a layout gives the icon exactly its `sizeHint`.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolIcon::setName(const QString &name)
{
    m_name = name;
    // A repaint is enough: the size depends on `m_points` alone, so a new name needs no new
    // layout.
    update();
}

void SymbolIcon::setColor(PaletteColor color)
{
    m_color = color;
    update();
}

QSize SymbolIcon::sizeHint() const
{
    // Rounded up so the symbol is not clipped: a side of 12.3 gives a 13 by 13 widget.
    const int side = qCeil(symbolSide(m_points));
    return QSize(side, side);
}

void SymbolIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSymbol(painter, m_name, rect(), m_color.in(this), m_weight);
}

// ---------------------------------------------------------------------------------------------------------------

namespace {
QFont eyebrowFont()
{
    QFont f = uiFont(10, QFont::Bold, FontDesign::rounded);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
    return f;
}
} // namespace

// The upper-casing happens only here, on the text passed in; a later `setText` shows its text as
// given.
Eyebrow::Eyebrow(const QString &text, QWidget *parent) : TextLabel(text.toUpper(), Palette::faint, eyebrowFont(), parent)
{
    // Vietnamese capitals carry their marks above the font's ascent ("ĐẦU", "XỬ LÝ"); leave room for them, or the
    // label's top edge cuts them off.
    const QFontMetricsF metrics(font());
    // The bounding rectangle is measured from the baseline with y pointing down, so its top is
    // negative for anything above it. With a top of -13.2 and an ascent of 11, `above` is 2.2 and
    // the top margin becomes 3.
    const qreal above = -metrics.tightBoundingRect(QStringLiteral("ẦỀỖẪỮ")).top() - metrics.ascent();
    if (above > 0)
        setContentsMargins(0, qCeil(above), 0, 0);
}

// ---------------------------------------------------------------------------------------------------------------

Card::Card(QWidget *content, qreal padding, QWidget *parent) : QWidget(parent), m_content(content)
{
    // Takes the width offered, while the height follows the content's own preference.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(this);
    // Layout margins are whole numbers, so a padding of 14.5 becomes 15.
    const int margin = qRound(padding);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(content);
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintRoundedRect(painter, rect(), cardRadius, Palette::surface.in(this), Palette::line.in(this), 1);
}

// ---------------------------------------------------------------------------------------------------------------

Field::Field(const QString &label, QWidget *content, const QString &hint, QWidget *parent)
    : QWidget(parent), m_label(new TextLabel(label, Palette::muted, uiFont(11, QFont::Medium))), m_content(content)
{
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The fixed width keeps the contents of stacked fields starting at the same x; a longer label
    // wraps instead of widening the column.
    m_label->setFixedWidth(fieldLabelWidth);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(fieldSpacing);
    row->addWidget(m_label, 0, Qt::AlignTop);
    // This layout has no owner until `row->addLayout` below, which is also when the content and
    // the hint become children of the field.
    auto *column = new QVBoxLayout;
    column->setSpacing(fieldHintSpacing);
    column->addWidget(content);
    m_hint = new TextLabel(hint, Palette::faint, uiFont(11));
    m_hint->setWordWrap(true);
    m_hint->setVisible(!hint.isEmpty());
    column->addWidget(m_hint);
    // Takes up spare height, so the content stays at the top beside its label when the field is
    // stretched.
    column->addStretch();
    row->addLayout(column, 1);
}

void Field::setHint(const QString &hint)
{
    m_hint->setText(hint);
    m_hint->setVisible(!hint.isEmpty());
}

QString Field::hint() const
{
    return m_hint->text();
}

bool Field::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // These are the events after which the content's size hint or font metrics may differ from
    // those the label was aligned to.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize || event->type() == QEvent::Show)
        alignLabel();
    return handled;
}

void Field::alignLabel()
{
    // Line the label's first baseline up with the content's first line of text: a single-line control centres
    // its text, a taller one starts it at its top margin.
    const QFontMetrics contentMetrics = m_content->fontMetrics();
    const int contentHeight = m_content->sizeHint().height();
    int baseline = 0;
    // A line edit counts as single-line whatever its height; other content does when it is lower
    // than two text lines. With a height of 26, a text height of 14 and an ascent of 11, the
    // baseline is (26 - 14) / 2 + 11 = 17, and a label ascent of 10 then gives a top margin of 7.
    if (qobject_cast<QLineEdit *>(m_content) || contentHeight < 2 * contentMetrics.height())
        baseline = (contentHeight - contentMetrics.height()) / 2 + contentMetrics.ascent();
    else
        baseline = m_content->contentsMargins().top() + contentMetrics.ascent();
    const int top = qMax(0, baseline - m_label->fontMetrics().ascent());
    // Changing the margins posts another LayoutRequest to this field, which calls this method
    // again. The comparison ends that loop.
    if (m_label->contentsMargins().top() != top)
        m_label->setContentsMargins(0, top, 0, 0);
}

QWidget *leadingRow(const QList<QWidget *> &widgets, int spacing)
{
    // Created without a parent, so the caller has to place it in a layout or give it one.
    auto *line = new QWidget;
    QHBoxLayout *layout = row(line, spacing);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    layout->addStretch(1);
    return line;
}

// `owner` must not have a layout yet, because Qt keeps the first one and does not install a
// second. The same holds for `row` below.
QVBoxLayout *column(QWidget *owner, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout *row(QWidget *owner, int spacing)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// ---------------------------------------------------------------------------------------------------------------

namespace {
/// The header of a `Disclosure`: its chevron and caption, pressable as one button.
class DisclosureHeader : public QAbstractButton {
public:
    DisclosureHeader(const QString &caption, QWidget *parent) : QAbstractButton(parent)
    {
        // The button never draws this text, since its `paintEvent` is empty; the child widgets
        // laid out on it show the chevron and caption.
        setText(caption);
        setAccessibleName(caption);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
    }
    // A bare QAbstractButton has no size of its own, so the hint comes from the layout that
    // `Disclosure` installs, and is invalid until then.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

protected:
    void paintEvent(QPaintEvent *) override {}
};
constexpr int disclosureContentSpacing = 10;
} // namespace

Disclosure::Disclosure(const QString &caption, QWidget *content, QWidget *parent)
    : QWidget(parent), m_content(content)
{
    auto *header = new DisclosureHeader(caption, this);
    m_header = header;
    m_chevron = new SymbolIcon(QStringLiteral("chevron.right"), 10, Palette::muted, QFont::DemiBold);
    auto *label = new Eyebrow(caption);
    label->setColor(Palette::muted);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(5);
    headerRow->addWidget(m_chevron, 0, Qt::AlignVCenter);
    headerRow->addWidget(label, 0, Qt::AlignVCenter);
    // Lets presses on the chevron and caption fall through to the header, which would otherwise
    // not receive them.
    for (QWidget *part : {static_cast<QWidget *>(m_chevron), static_cast<QWidget *>(label)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(disclosureContentSpacing);
    column->addWidget(header, 0, Qt::AlignLeft);
    column->addWidget(content);
    content->setVisible(false);
    // A click has already flipped the button's checked state when this runs, and `setExpanded`
    // then sets it from `m_expanded`, keeping the two equal. `toggled` is emitted only here, so
    // calling `setExpanded` from code stays silent.
    connect(header, &QAbstractButton::clicked, this, [this] {
        setExpanded(!m_expanded);
        emit toggled(m_expanded);
    });
}

void Disclosure::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_header->setChecked(expanded);
    m_chevron->setName(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    m_content->setVisible(expanded);
}

// ---------------------------------------------------------------------------------------------------------------

Notice::Notice(Kind kind, const QString &text, QWidget *parent)
    : QWidget(parent), m_kind(kind)
{
    const PaletteColor tint = kind == Kind::warn ? Palette::warn : Palette::muted;
    m_text = new TextLabel(text, tint, uiFont(11));
    m_text->setWordWrap(true);
    auto *icon = new SymbolIcon(kind == Kind::warn ? QStringLiteral("exclamationmark.triangle.fill")
                                                   : QStringLiteral("info.circle"),
                                10, tint);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(noticePadding, noticePadding, noticePadding, noticePadding);
    row->setSpacing(6);
    // Both at the top, so the icon stays on the first line of a wrapped text.
    row->addWidget(icon, 0, Qt::AlignTop);
    // The stretch gives the text all the width the icon leaves, and the text wraps within it.
    row->addWidget(m_text, 1, Qt::AlignTop);
}

void Notice::setText(const QString &text)
{
    m_text->setText(text);
}

void Notice::paintEvent(QPaintEvent *)
{
    // Repeats the constructor's choice of tint, so both places must change together for the
    // background to match the text and icon.
    const PaletteColor tint = m_kind == Kind::warn ? Palette::warn : Palette::muted;
    QPainter painter(this);
    paintRoundedRect(painter, rect(), noticeRadius, tint.in(this, noticeTintOpacity));
}

// ---------------------------------------------------------------------------------------------------------------

PlainTextField::PlainTextField(const QString &placeholder, bool mono, QWidget *parent) : QLineEdit(parent)
{
    setPlaceholderText(placeholder);
    setFrame(false);
    setFont(mono ? uiFont(11, QFont::Normal, FontDesign::monospaced) : uiFont(12));
    setTextMargins(8, 5, 8, 5);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    applyColors();
}

void PlainTextField::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before the base class opens its own on the same
        // widget; Qt allows one active painter per device.
        QPainter painter(this);
        paintRoundedRect(painter, rect(), textFieldRadius, Palette::raised.in(this), Palette::line.in(this), 1);
    }
    QLineEdit::paintEvent(event);
}

void PlainTextField::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyColors();
}

void PlainTextField::applyColors()
{
    // The field draws its own fill; the style's base must not paint over it.
    setRole(this, QPalette::Base, Qt::transparent);
    setRole(this, QPalette::Text, Palette::ink.in(this));
}

Fill::Fill(PaletteColor color, QWidget *parent) : QWidget(parent), m_color(color) {}

Fill *Fill::divider(QWidget *parent)
{
    auto *rule = new Fill(Palette::line, parent);
    // Only the height is fixed, so the rule can stretch to the width of its layout.
    rule->setFixedHeight(1);
    return rule;
}

void Fill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color.in(this));
}

} // namespace design
