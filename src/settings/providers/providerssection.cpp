/*
 * Shows the provider list beside an editor for the selected row, and lets the user add, delete and
 * reorder rows. The store holds the data: an action writes to it, its changed signal rebuilds the
 * rows, and refresh then brings the buttons, the highlight and the detail in line with the
 * selection. The selection is kept as an id, so it follows a row through a reorder. A drag is read
 * by the event filter, measured by ProviderDrag and drawn as shifts of the existing rows; the
 * store hears of it at the drop.
 */
#include "providerssection.h"

#include "design/arrowkeygroup.h"
#include "design/buttons.h"
#include "design/containers.h"
#include "design/drawing.h"
#include "design/motion.h"
#include "design/palette.h"
#include "model/language.h"
#include "providerdetail.h"
#include "providers/secrets.h"
#include "settings/listpieces.h"
#include "settings/settingsnav.h"
#include "settings/settingsstore.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace settings {

namespace {

// A press that travels less than this stays a click; a travel of exactly 4, up or down, already
// starts a drag.
constexpr int dragThreshold = 4;
const design::Spring displacedSpring{0.16, 0.85};
// Carries the provider's id on its row widget, so refresh and the event filter can tell which
// provider a row stands for without relying on its position.
const char *const rowIDProperty = "providerID";

/// The chain place of an enabled row: a number on a faint accent disc.
class OrderMark : public QWidget {
public:
    OrderMark(int order, QWidget *parent) : QWidget(parent), m_text(QString::number(order))
    {
        setFixedSize(15, 15);
        setFont(design::uiFont(11, QFont::Bold, design::FontDesign::monospaced));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(design::Palette::accent.in(this, 0.14));
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(design::Palette::accent.in(this));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

ProvidersSection::ProvidersSection(SettingsStore &store, SettingsNav &nav, SettingsServices services, QWidget *parent)
    : QWidget(parent), m_store(store), m_nav(nav), m_services(services)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildList());
    auto *divider = new design::Fill(design::Palette::line, this);
    divider->setFixedWidth(1);
    layout->addWidget(divider);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFocusPolicy(Qt::NoFocus); // the detail's controls take the focus and are scrolled into view
    auto *detailArea = new QWidget(scroll);
    m_detailColumn = new QVBoxLayout(detailArea);
    m_detailColumn->setContentsMargins(18, 18, 18, 18);
    m_detailColumn->setSpacing(14);
    auto *hint = new design::TextLabel(Language::pick("Pick a provider on the left to edit, or press + to add one.",
                                       "Chọn một nguồn AI bên trái để sửa, hoặc bấm + để thêm."),
                                   design::Palette::faint, design::uiFont(11), detailArea);
    hint->setContentsMargins(2, 0, 0, 0);
    hint->setWordWrap(true);
    m_hint = hint;
    m_detailColumn->addWidget(m_hint);
    // Takes up the spare height, so the hint, or the detail inserted above it, stays at the top.
    m_detailColumn->addStretch(1);
    scroll->setWidget(detailArea);
    layout->addWidget(scroll, 1);

    const QStringList all = ids();
    // Has to be set before the first refresh, which creates the detail from it. With an empty list
    // it stays empty and the hint is shown.
    if (!all.isEmpty())
        m_selection = all.first();
    rebuildRows();
    refresh();
    // Edits made in the detail reach the store too, so this can run while the user is typing
    // there. The rows are replaced each time, but refresh keeps a detail that still fits its row,
    // and with it the focus and the cursor.
    connect(&m_store, &SettingsStore::changed, this, [this] {
        rebuildRows();
        refresh();
    });
}

QWidget *ProvidersSection::buildList()
{
    auto *sidebar = new Sidebar(this);

    auto *header = new QWidget;
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(8, 4, 8, 6);
    headerColumn->setSpacing(2);
    headerColumn->addWidget(new design::Eyebrow(Language::pick("All providers", "Tất cả nguồn AI")));
    auto *subtitle = new design::TextLabel(
        Language::pick("Drag to set the order they are tried — a disabled one is skipped",
            "Kéo để đổi thứ tự thử — tắt cái nào thì bỏ qua cái đó"),
        design::Palette::faint, design::uiFont(11));
    subtitle->setWordWrap(true);
    headerColumn->addWidget(subtitle);
    sidebar->addRow(header);

    m_rowsHost = new QWidget;
    m_rows = new QVBoxLayout(m_rowsHost);
    new design::ArrowKeyGroup(m_rowsHost, 1);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2); // the gap the drag pitch counts on
    sidebar->addRow(m_rowsHost);

    m_add = new design::IconButton(QStringLiteral("plus"), Language::pick("Add provider", "Thêm nguồn AI"));
    m_addMenu = new QMenu(this);
    // The template is captured by value, because the action fires long after the loop has ended.
    for (const ProviderTemplate::Value from : ProviderTemplate::allCases)
        m_addMenu->addAction(ProviderTemplate::label(from), this, [this, from] { addProvider(from); });
    connect(m_add, &QAbstractButton::clicked, this,
            [this] { m_addMenu->popup(m_add->mapToGlobal(QPoint(0, m_add->height()))); });
    sidebar->addTool(m_add);
    m_up = new design::IconButton(QStringLiteral("arrow.up"), Language::pick("Move up", "Lên trên"));
    connect(m_up, &QAbstractButton::clicked, this, &ProvidersSection::moveUp);
    sidebar->addTool(m_up);
    m_down = new design::IconButton(QStringLiteral("arrow.down"), Language::pick("Move down", "Xuống dưới"));
    connect(m_down, &QAbstractButton::clicked, this, &ProvidersSection::moveDown);
    sidebar->addTool(m_down);
    m_delete = new design::IconButton(QStringLiteral("minus"), Language::pick("Delete", "Xoá"));
    connect(m_delete, &QAbstractButton::clicked, this, &ProvidersSection::deleteSelected);
    sidebar->addTool(m_delete);
    sidebar->addToolSpace();
    return sidebar;
}

// Builds the row for the provider at `position` in the store, which must be the one `id` names.
// Besides returning the widget it records the row's badge text, so rebuildRows has to clear the
// badges before calling it.
QWidget *ProvidersSection::buildRow(const QString &id, int position)
{
    const ProviderConfig &row = m_store.providers().providers[std::size_t(position)];
    const QString title = row.name.isEmpty() ? row.id : row.name;

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    line->addWidget(new design::TextLabel(title, design::Palette::ink, design::uiFont(12, QFont::Medium)));
    line->addStretch(1);
    // The place among the enabled rows, which is the order the chain tries them in.
    int order = 0;
    // Counts the enabled rows up to and including this one. For enabled, disabled, enabled the
    // marks read 1, "skipped", 2, so a skipped row leaves no hole in the numbering.
    for (int i = 0; i <= position; ++i)
        order += m_store.providers().providers[std::size_t(i)].enabled ? 1 : 0;
    if (row.enabled) {
        line->addWidget(new OrderMark(order, content));
        m_badgeByID[id] = QString::number(order);
    } else {
        const QString skipped = Language::pick("skipped", "bỏ qua");
        line->addWidget(new design::TextLabel(skipped, design::Palette::faint, design::uiFont(11)));
        m_badgeByID[id] = skipped;
    }
    column->addLayout(line);
    auto *model = new design::TextLabel(row.model, design::Palette::muted,
                                        design::uiFont(11, QFont::Normal, design::FontDesign::monospaced));
    column->addWidget(model);
    if (!row.enabled) {
        auto *dim = new QGraphicsOpacityEffect(content);
        // The effect is put on the content and not on the shell, so it fades the text and leaves
        // alone whatever the shell paints itself. The content takes ownership of it.
        dim->setOpacity(0.45);
        content->setGraphicsEffect(dim);
    }

    auto *shell = new RowShell(content, title, m_rowsHost);
    shell->setProperty(rowIDProperty, id);
    shell->setSelected(id == m_selection);
    shell->installEventFilter(this);
    connect(shell, &QAbstractButton::clicked, this, [this, id] { select(id); });
    return shell;
}

void ProvidersSection::rebuildRows()
{
    // Rows may be rebuilt from inside one of their own events (a drop): the old ones go later.
    for (RowShell *row : std::as_const(m_rowList)) {
        // An old row lives on until the event loop deletes it; without its filter it can no longer
        // start or feed a drag, and hiding it frees its place in the layout at once.
        row->removeEventFilter(this);
        row->hide();
        row->deleteLater();
    }
    m_rowList.clear();
    // The shifts are children of the old rows and are looked up by row pointer, so entries kept
    // past this point would dangle once the rows are deleted.
    m_shifts.clear();
    m_poses.clear();
    m_rowByID.clear();
    m_badgeByID.clear();
    const QStringList all = ids();
    for (int i = 0; i < all.size(); ++i) {
        if (m_rowByID.contains(all[i]))
            continue; // a repeated id shows once
        auto *row = static_cast<RowShell *>(buildRow(all[i], i));
        m_rows->addWidget(row);
        m_rowList.append(row);
        m_rowByID.insert(all[i], row);
    }
}

// Looks the selection up afresh on each call, so the result is right after any reorder. Absent
// when nothing is selected or the selected row has left the store.
std::optional<int> ProvidersSection::index() const
{
    const qsizetype found = ids().indexOf(m_selection);
    if (m_selection.isEmpty() || found < 0)
        return std::nullopt;
    return int(found);
}

QStringList ProvidersSection::ids() const
{
    QStringList all;
    for (const ProviderConfig &row : m_store.providers().providers)
        all.append(row.id);
    return all;
}

void ProvidersSection::refresh()
{
    const std::optional<int> i = index();
    const auto &rows = m_store.providers().providers;
    const int count = int(rows.size());
    // With three rows and the first one selected, Up is off and Down is on; with no selection all
    // three buttons are off.
    m_up->setEnabled(i && *i > 0);
    m_down->setEnabled(i && *i < count - 1);
    m_delete->setEnabled(i && rows[std::size_t(*i)].kind != ProviderKind::subscription);
    for (RowShell *row : std::as_const(m_rowList))
        row->setSelected(row->property(rowIDProperty).toString() == m_selection);

    const bool managed = i && rows[std::size_t(*i)].kind == ProviderKind::subscription;
    // A detail is kept while it shows the selected id in the right form. Being managed decides
    // which fields it is built with, so a change of kind under the same id needs a new one.
    if (m_detail && (!i || m_detail->id() != m_selection || m_detail->isManaged() != managed)) {
        m_detail->hide();
        // Deletion is deferred because refresh can be reached from a signal of one of the detail's
        // own fields.
        m_detail->deleteLater();
        m_detail = nullptr;
    }
    if (i && !m_detail) {
        m_detail = new ProviderDetail(m_store, m_nav, m_selection, m_services);
        // Inserting it above the hint also gives it its parent, the detail area.
        m_detailColumn->insertWidget(0, m_detail);
    }
    m_hint->setVisible(!i);
}

void ProvidersSection::select(const QString &id)
{
    m_selection = id;
    refresh();
}

void ProvidersSection::addProvider(ProviderTemplate::Value from)
{
    Secrets *secrets = m_nav.secrets;
    // The callback lets the store ask whether a key is already kept under an account name; without
    // a secrets object the answer is no.
    const ProviderConfig row = m_store.addProvider(from, [secrets](const QString &account) {
        return secrets && secrets->key(account).has_value();
    });
    // The id is known once the store has returned the row, so the selection moves after the store
    // has changed.
    select(row.id);
}

void ProvidersSection::swap(int from, int to)
{
    // Works on a copy, so the store sees one finished change. Both positions must be inside the
    // list, which moveUp and moveDown check first.
    ProvidersConfig config = m_store.providers();
    std::swap(config.providers[std::size_t(from)], config.providers[std::size_t(to)]);
    m_store.setProviders(std::move(config));
}

void ProvidersSection::moveUp()
{
    if (const std::optional<int> i = index(); i && *i > 0)
        swap(*i, *i - 1);
}

void ProvidersSection::moveDown()
{
    if (const std::optional<int> i = index(); i && *i < int(m_store.providers().providers.size()) - 1)
        swap(*i, *i + 1);
}

void ProvidersSection::deleteSelected()
{
    const std::optional<int> i = index();
    if (!i || m_store.providers().providers[std::size_t(*i)].kind == ProviderKind::subscription)
        return;
    const QString id = m_selection;
    // Has to be asked while the list still contains the row, or there would be no place to find a
    // neighbour from.
    const std::optional<QString> next = neighbour({id}, ids());

    QList<Preset> presets = m_store.presets();
    bool chainsChanged = false;
    for (Preset &preset : presets) {
        if (!preset.providerChain || !preset.providerChain->contains(id))
            continue;
        // Deleting a from the chain a, b leaves b; deleting it from a chain of a alone leaves
        // nothing, and an empty chain is not kept.
        preset.providerChain->removeAll(id);
        if (preset.providerChain->isEmpty())
            preset.providerChain.reset(); // the preset goes back to every enabled provider in order
        chainsChanged = true;
    }
    // Moved before the store is written, so that the refresh that follows already finds the
    // neighbour and does not fall back to the hint.
    m_selection = next.value_or(QString());
    // Chains are written before the row goes, so no preset names a provider that has left the
    // list. The position found above still holds, since presets do not touch the provider order.
    if (chainsChanged)
        m_store.setPresets(std::move(presets));
    ProvidersConfig config = m_store.providers();
    config.providers.erase(config.providers.begin() + *i);
    m_store.setProviders(std::move(config));
}

ProviderDetail *ProvidersSection::detail() const
{
    // Null while nothing is selected.
    return m_detail;
}

QString ProvidersSection::badgeOf(const QString &id) const
{
    return m_badgeByID.value(id);
}

double ProvidersSection::shiftOf(const QString &id) const
{
    // Shifts exist from the start of a drag until the next rebuild; at other times a row counts as
    // being in its place.
    const design::SpringValue *shift = m_shifts.value(rowOf(id));
    return shift ? shift->value() : 0;
}

void ProvidersSection::dragMoved(const QString &id, double travel)
{
    // The first move past the threshold sets the drag up: source, row height, selection and one
    // shift per row. Later moves skip this and update the travel alone.
    if (!m_dragging) {
        if (std::abs(travel) < dragThreshold)
            return;
        m_dragging = id;
        m_drag.source = int(ids().indexOf(id));
        m_drag.count = int(ids().size());
        // Measured from a real row, so the pitch follows the actual font and contents and not the
        // default of 40.
        if (!m_rowList.isEmpty())
            m_drag.rowHeight = m_rowList.last()->sizeHint().height();
        select(id);
        // Raised above its neighbours, which it would otherwise slide underneath.
        if (RowShell *row = rowOf(id))
            row->raise();
        // Rows are shifted where they are drawn, not moved, so a layout pass during the drag cannot undo it.
        for (RowShell *row : std::as_const(m_rowList)) {
            // The row is its parent, so the shift and its connection end with the row when the
            // list is rebuilt.
            auto *shift = new design::SpringValue(0, 0.5, row);
            const bool dragged = row == rowOf(id);
            connect(shift, &design::SpringValue::valueChanged, row, [this, row, dragged](qreal value) {
                design::Pose pose;
                pose.offset = QPointF(0, value);
                if (dragged) { // lifted: a little larger, with a soft shadow
                    pose.scale = 1.03;
                    pose.glow = QColor(0, 0, 0, int(0.18 * 255));
                    pose.glowRadius = 7;
                    pose.glowOffset = QPointF(0, 3);
                }
                design::carryPose(row, m_poses[row], pose);
            });
            m_shifts.insert(row, shift);
        }
    }
    if (*m_dragging != id)
        return;
    m_drag.offset = travel;
    placeRows();
}

void ProvidersSection::placeRows()
{
    // For example, with three rows of height 40, dragging the first down by 50 gives one step: it
    // is drawn 50 lower, the second moves up by 42 and the third stays.
    for (int i = 0; i < m_rowList.size(); ++i) {
        design::SpringValue *shift = m_shifts.value(m_rowList[i]);
        const double offset = m_drag.rowOffset(i);
        if (!shift)
            continue;
        if (i == m_drag.source || design::Motion::reduceMotion())
            shift->jumpTo(offset); // the dragged row follows the pointer without delay
        else if (shift->target() != offset)
            shift->animateTo(offset, displacedSpring);
    }
}

void ProvidersSection::dragEnded(const QString &id)
{
    if (m_dragging && *m_dragging == id)
        drop();
}

void ProvidersSection::drop()
{
    const std::optional<int> from = m_drag.source;
    const std::optional<int> to = m_drag.target();
    // The drag is over before the store changes, because that change rebuilds the rows and the old
    // source position would no longer describe them. Both ends were read above for that reason.
    m_dragging.reset();
    m_drag = ProviderDrag{};
    if (from && to && *from != *to) {
        ProvidersConfig config = m_store.providers();
        ProviderConfig moved = config.providers[std::size_t(*from)];
        config.providers.erase(config.providers.begin() + *from);
        // The target counts positions with the dragged row taken out. Moving A from 0 to 2 in A,
        // B, C first leaves B, C, and inserting at 2 gives B, C, A.
        config.providers.insert(config.providers.begin() + *to, std::move(moved));
        m_store.setProviders(std::move(config)); // rebuilds the rows in their new places
    } else {
        // Nothing moved, so the store stays untouched; fresh rows get rid of the shifts and the
        // lifted look.
        rebuildRows();
        refresh();
    }
}

bool ProvidersSection::eventFilter(QObject *watched, QEvent *event)
{
    auto *row = qobject_cast<RowShell *>(watched);
    if (!row)
        return QWidget::eventFilter(watched, event);
    const QString id = row->property(rowIDProperty).toString();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton) {
            // The press is noted and still passed on, so the row can show itself pressed and a
            // short press ends as an ordinary click.
            m_pressedID = id;
            m_pressedY = press->globalPosition().y();
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto *move = static_cast<QMouseEvent *>(event);
        // A move event reports the held buttons in buttons(); its button() is empty.
        if (!(move->buttons() & Qt::LeftButton) || m_pressedID != id)
            break;
        // Measured on the screen, so the travel stays the pointer's own while the row itself moves.
        dragMoved(id, move->globalPosition().y() - m_pressedY);
        // Once dragging, the move is kept from the row, which would otherwise handle it as part of
        // a button press.
        if (m_dragging)
            return true;
        break;
    }
    case QEvent::MouseButtonRelease:
        m_pressedID.clear();
        if (m_dragging && *m_dragging == id) {
            // The row will not see this release, so its pressed state has to be undone here. It
            // comes before dragEnded, which replaces the rows; this one is then hidden and waits
            // for deletion.
            row->setDown(false);
            dragEnded(id);
            return true; // a drag is not a click
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *buildProvidersTab(SettingsStore &store, SettingsNav &nav, const SettingsServices &services)
{
    // Created without a parent, so the caller has to place it in a parent or own it.
    return new ProvidersSection(store, nav, services);
}

} // namespace settings
