/*
 * Supplies the shared building blocks of list-and-detail tabs. A Sidebar stacks rows in a
 * scrolling list whose arrow-key group also manages the tab stop, and a RowShell reports to that
 * group when its selection changes. Selection is kept twice in a row: a flag that switches at once
 * for logic and accessibility, and a spring value that painting follows. neighbour() works on ids
 * alone and picks the next selection after a removal.
 */
#include "listpieces.h"

#include "design/arrowkeygroup.h"
#include "design/containers.h"
#include "design/drawing.h"
#include "design/palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace settings {

using design::Palette::accent;

namespace {

constexpr qreal rowRadius = 8;
const design::Spring selectionSpring{0.3, 1.0};

} // namespace

Sidebar::Sidebar(QWidget *parent) : QWidget(parent)
{
    setFixedWidth(244);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFocusPolicy(Qt::NoFocus); // the rows take the focus and are scrolled into view
    auto *list = new QWidget(scroll);
    // Sits on `list`, which becomes the parent of the rows added later; RowShell::setSelected()
    // finds the group through that parent.
    new design::ArrowKeyGroup(list, 1);
    list->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(8, 10, 8, 10);
    m_rows->setSpacing(2);
    // This stretch has to stay the last item: it pushes the rows to the top, and addRow() counts
    // on it.
    m_rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    column->addWidget(design::Fill::divider(this));

    auto *tools = new QWidget(this);
    m_tools = new QHBoxLayout(tools);
    m_tools->setContentsMargins(6, 5, 6, 5);
    m_tools->setSpacing(2);
    column->addWidget(tools);
}

void Sidebar::addRow(QWidget *row)
{
    // Inserts just before the closing stretch. With three rows the layout holds four items, so the
    // new row goes in at index 3.
    m_rows->insertWidget(m_rows->count() - 1, row);
}

void Sidebar::addTool(QWidget *tool)
{
    m_tools->addWidget(tool);
}

void Sidebar::addToolSpace()
{
    m_tools->addStretch(1);
}

void Sidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), design::Palette::ground.in(this));
}

RowShell::RowShell(QWidget *content, const QString &name, QWidget *parent)
    : QAbstractButton(parent), m_content(content)
{
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    // Two more below: the tile leaves room there for its shadow.
    layout->setContentsMargins(8, 6, 8, 6 + 2);
    layout->addWidget(content);
    // Clicks anywhere on the tile, the content included, reach the row.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Each step of the selection spring repaints the row, which is what makes the tile fade in and
    // out.
    connect(&m_selection, &design::SpringValue::valueChanged, this, qOverload<>(&QWidget::update));
}

// Setting the same state again does nothing, so no animation restarts and no notification is
// repeated. The flag changes before the notification and the tab stop update, so code that asks
// isChosen() from there gets the new state. A row outside an arrow-key group simply skips the tab
// stop.
void RowShell::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    design::notifyChosenChanged(*this);
    if (auto *group = design::ArrowKeyGroup::of(parentWidget()))
        group->placeTabStop();
    m_selection.animateTo(selected ? 1 : 0, selectionSpring);
    update();
}

// The vertical size policy is Fixed, so this is also the row's height: content 20 high gives 20 +
// 6 + 8 = 34.
QSize RowShell::sizeHint() const
{
    return layout()->sizeHint();
}

void RowShell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal selected = m_selection.value();
    // The stronger of the two states wins, they do not add up. A hovered row starts at 0.55 when
    // it gets selected and brightens only once the spring has passed that value.
    const qreal fill = std::max(selected, m_hovering ? 0.55 : 0.0);
    const QRectF tile = QRectF(rect()).adjusted(0, 0, 0, -2);
    // A soft accent shadow two points below the selected tile: three widening rings of falling opacity.
    for (int ring = 1; selected > 0 && ring <= 3; ++ring) {
        // At full selection the rings have opacities 0.06, 0.03 and 0.02. The radius grows with
        // the ring (9, 10, 11), which keeps the corners concentric with the tile.
        design::paintRoundedRect(painter, tile.translated(0, 2).adjusted(-ring, -ring, ring, ring), rowRadius + ring,
                                 accent.in(this, 0.12 * selected / (2 * ring)));
    }
    design::paintRoundedRect(painter, tile, rowRadius, design::Palette::surface.in(this, fill),
                             accent.in(this, 0.45 * selected), 1);
}

void RowShell::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RowShell::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

Blank::Blank(const QString &icon, const QString &text, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(10);
    // Equal stretches here and at the end centre the symbol and text vertically.
    column->addStretch(1);
    // The faint colour at 60 % over the ground.
    constexpr design::PaletteColor faintSymbol{0x9EA3AD, 0x5A606B};
    auto *symbol = new design::SymbolIcon(icon, 22, faintSymbol, QFont::Normal, this);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto *label = new design::TextLabel(text, design::Palette::faint, design::uiFont(12), this);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

MiniButton::MiniButton(const QString &title, const QString &symbol, QWidget *parent)
    : GhostButton(title, symbol, true, parent)
{
    setAccessibleName(title);
}

// Only the outermost removed positions matter. From a, b, c, d, e, removing b and d gives e, and
// removing d and e gives c. Removing b and e gives a, although c and d remain.
std::optional<QString> neighbour(const QStringList &removed, const QStringList &all)
{
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (!removed.contains(all[i]))
            continue;
        if (first < 0)
            first = i;
        last = i;
    }
    // Nothing in `removed` occurs in `all`, which also covers an empty list.
    if (first < 0)
        return std::nullopt;
    // The item after the last removed one cannot itself be removed, so it is a valid choice; the
    // same holds for the one before the first.
    if (last + 1 < all.size())
        return all[last + 1];
    if (first > 0)
        return all[first - 1];
    return std::nullopt;
}

} // namespace settings
