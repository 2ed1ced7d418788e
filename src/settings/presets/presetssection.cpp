/*
 * Shows the store's presets as rows beside an editor and turns clicks, tool buttons and drags into
 * store calls. The selection is held as an id, and refresh() derives the rows, the buttons, the
 * count and the right-hand page from it and the store, again on each store change. Drags arrive
 * through an event filter on the rows: a press records the frames, moves past the threshold feed
 * PresetDrag and pose the rows, and the release clears the poses before the store reorders.
 */
#include "presetssection.h"

#include "design/arrowkeygroup.h"
#include "design/buttons.h"
#include "design/containers.h"
#include "design/drawing.h"
#include "design/keycap.h"
#include "design/motion.h"
#include "design/palette.h"
#include "model/language.h"
#include "model/messages.h"
#include "presetdetail.h"
#include "settings/listpieces.h"
#include "settings/settingsstore.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace settings {

using namespace design;

namespace {

constexpr int sidebarWidth = 244;
constexpr qreal dragThreshold = 4;
constexpr qreal draggedScale = 1.03;
const Spring makeWaySpring{0.16, 0.85};

} // namespace

/// What a row shows: the preset's key cap, its name and, when its key clashes, a warning mark.
class PresetRowContent : public QWidget {
public:
    PresetRowContent()
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(9);
        key = new Keycap(QString(), KeycapState::plain, 22);
        name = new TextLabel(QString(), Palette::ink, uiFont(12));
        mark = new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), 9, Palette::warn);
        layout->addWidget(key, 0, Qt::AlignVCenter);
        layout->addWidget(name, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        layout->addWidget(mark, 0, Qt::AlignVCenter);
    }
    Keycap *key;
    TextLabel *name;
    SymbolIcon *mark;
};

/// One row of the list. While a drag runs, the dragged row follows the pointer, raised and shadowed, and the
/// rows it passes make way on a spring.
class PresetRow : public RowShell {
    Q_OBJECT
public:
    PresetRow(const QString &id, QWidget *parent)
        : RowShell(new PresetRowContent, QString(), parent), m_id(id)
    {
        connect(&m_shift, &SpringValue::valueChanged, this, [this] { applyPose(); });
    }
    QString id() const { return m_id; }

    // Hides QWidget::show() for callers holding a PresetRow. It is called again for a row that
    // stays, so each part is set in both cases: without a conflict the tooltip is emptied, which
    // clears an earlier warning.
    void show(const Preset &preset, bool conflict, bool selected)
    {
        auto *parts = static_cast<PresetRowContent *>(content());
        parts->key->setLabel(preset.chord.isEmpty() ? QStringLiteral("·") : preset.chord);
        parts->key->setState(preset.chord.isEmpty() ? KeycapState::free : KeycapState::plain);
        parts->name->setText(preset.name);
        setAccessibleName(preset.name);
        parts->mark->setVisible(conflict);
        setToolTip(conflict ? L::chordTaken(preset.chord) : QString());
        setSelected(selected);
    }
    QString keyLabel() const { return static_cast<PresetRowContent *>(content())->key->label(); }
    // isHidden() asks for the mark's own flag; isVisible() would also be false whenever the tab
    // itself is not on screen.
    bool hasMark() const { return !static_cast<PresetRowContent *>(content())->mark->isHidden(); }

    void setDragPose(bool dragged, QPointF offset, bool animate)
    {
        m_dragged = dragged;
        m_dragOffset = offset;
        // The dragged row follows the pointer directly, so its spring is parked at 0. For the
        // others, comparing with the spring's target keeps a call with the same offset from
        // starting the motion again.
        if (dragged || !animate)
            m_shift.jumpTo(dragged ? 0 : offset.y());
        else if (m_shift.target() != offset.y())
            m_shift.animateTo(offset.y(), makeWaySpring);
        // The dragged pose is built from m_dragOffset rather than the spring, so it must be
        // applied here and cannot wait for valueChanged.
        applyPose();
    }

private:
    void applyPose()
    {
        Pose pose;
        if (m_dragged) {
            pose.offset = m_dragOffset;
            pose.scale = draggedScale;
            pose.glow = QColor(0, 0, 0, int(0.18 * 255));
            pose.glowRadius = 7;
            pose.glowOffset = QPointF(0, 3);
        } else {
            pose.offset = QPointF(0, m_shift.value());
        }
        carryPose(this, m_effect, pose);
    }

    QString m_id;
    bool m_dragged = false;
    QPointF m_dragOffset;
    SpringValue m_shift{0, 0.01};
    QPointer<MotionEffect> m_effect;
};

PresetsSection::PresetsSection(SettingsStore &store, SettingsServices services, QWidget *parent)
    : QWidget(parent), m_store(store)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildList());
    auto *divider = new Fill(Palette::line);
    divider->setFixedWidth(1);
    row->addWidget(divider);

    m_detailArea = new QStackedWidget;
    m_detail = new PresetDetail(m_store, services);
    m_placeholder = new Blank(QStringLiteral("text.append"),
                                Language::pick("Pick a preset to edit, or press + to create one.",
                                    "Chọn một lệnh để sửa, hoặc bấm + để tạo mới."));
    m_detailArea->addWidget(m_placeholder);
    m_detailArea->addWidget(m_detail);
    row->addWidget(m_detailArea, 1);

    connect(&m_store, &SettingsStore::changed, this, &PresetsSection::refresh);
    // Needs the list, the tools and both right-hand pages in place, since it uses them all. The
    // selection is still empty here, so the placeholder is in front until showEvent() picks a
    // preset.
    refresh();
}

QWidget *PresetsSection::buildList()
{
    auto *sidebar = new Sidebar;
    m_rowList = new QWidget;
    m_rowList->setAccessibleName(Language::pick("Presets", "Danh sách lệnh"));
    m_rows = new QVBoxLayout(m_rowList);
    new ArrowKeyGroup(m_rowList, 1);
    m_rows->setContentsMargins(0, 6, 0, 0);
    m_rows->setSpacing(int(PresetDrag::rowSpacing));
    // The stretch has to stay the last item: rows are inserted before it, and rebuildRows() stops
    // at count() - 1 to leave it out.
    m_rows->addStretch(1);
    sidebar->addRow(m_rowList);

    m_add = new IconButton(QStringLiteral("plus"), Language::pick("Add preset", "Thêm lệnh"));
    m_duplicate = new IconButton(QStringLiteral("plus.square.on.square"), Language::pick("Duplicate", "Nhân bản"));
    m_delete = new IconButton(QStringLiteral("minus"), Language::pick("Delete", "Xoá"));
    connect(m_add, &QAbstractButton::clicked, this, &PresetsSection::addPreset);
    connect(m_duplicate, &QAbstractButton::clicked, this, &PresetsSection::duplicateSelected);
    connect(m_delete, &QAbstractButton::clicked, this, &PresetsSection::deleteSelected);
    sidebar->addTool(m_add);
    sidebar->addTool(m_duplicate);
    sidebar->addTool(m_delete);
    sidebar->addToolSpace();
    m_count = new TextLabel(QString(), Palette::faint, uiFont(11));
    m_count->setContentsMargins(0, 0, 4, 0);
    sidebar->addTool(m_count);
    return sidebar;
}

void PresetsSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing the tab again keeps an existing selection; the first preset is taken only when
    // nothing is selected.
    if (m_selection.isEmpty() && !m_store.presets().isEmpty())
        select(m_store.presets().first().id);
}

void PresetsSection::select(const QString &id)
{
    m_selection = id;
    refresh();
}

// Gives -1 for an empty selection and also for an id the store does not hold. refresh() then
// disables duplicate and delete and brings up the placeholder.
int PresetsSection::selectedIndex() const
{
    if (m_selection.isEmpty())
        return -1;
    const QList<Preset> &presets = m_store.presets();
    for (int i = 0; i < presets.size(); ++i)
        if (presets[i].id == m_selection)
            return i;
    return -1;
}

QStringList PresetsSection::ids() const
{
    QStringList ids;
    for (const Preset &preset : m_store.presets())
        ids.append(preset.id);
    return ids;
}

void PresetsSection::addPreset()
{
    // The store adds the preset before it is selected, because refresh() can only show an id it
    // finds there.
    select(m_store.addPreset().id);
}

void PresetsSection::duplicateSelected()
{
    const int index = selectedIndex();
    if (index < 0)
        return;
    select(m_store.duplicate(m_store.presets()[index]).id);
}

void PresetsSection::deleteSelected()
{
    const int index = selectedIndex();
    if (index < 0)
        return;
    const QStringList all = ids();
    const QString deleted = m_selection;
    // The neighbour is worked out while the deleted id is still in the list. Setting the selection
    // before the removal means a refresh caused by the store's change already sees the new one.
    // With no neighbour the selection becomes empty.
    m_selection = neighbour({deleted}, all).value_or(QString());
    m_store.removePreset(deleted);
    refresh();
}

void PresetsSection::rebuildRows()
{
    const QList<Preset> &presets = m_store.presets();
    const QStringList order = ids();
    // Rows are made anew when the ids or their order changed, and otherwise updated in place.
    QStringList shown;
    for (int i = 0; i < m_rows->count() - 1; ++i)
        if (auto *row = qobject_cast<QWidget *>(m_rows->itemAt(i)->widget()))
            shown.append(static_cast<PresetRow *>(row)->id());
    if (shown != order) {
        // Deleting a widget also takes it out of its layout, so only the stretch is left and the
        // new rows can go in from index 0. The map must be cleared as well, as its pointers are
        // now dangling.
        for (PresetRow *row : std::as_const(m_rowByID))
            delete row;
        m_rowByID.clear();
        for (int i = 0; i < presets.size(); ++i) {
            const QString id = presets[i].id;
            auto *row = new PresetRow(id, m_rowList);
            row->installEventFilter(this);
            connect(row, &QAbstractButton::clicked, this, [this, id] { select(id); });
            m_rows->insertWidget(i, row);
            m_rowByID.insert(id, row);
        }
    }
    // By now each preset's id has a row in the map, so the lookup is not null.
    for (const Preset &preset : presets)
        m_rowByID.value(preset.id)->show(preset, m_store.chordConflict(preset), preset.id == m_selection);
}

void PresetsSection::refresh()
{
    rebuildRows();
    const int index = selectedIndex();
    m_duplicate->setEnabled(index >= 0);
    m_delete->setEnabled(index >= 0);
    m_count->setText(L::presetCount(int(m_store.presets().size())));
    if (index >= 0) {
        m_detail->setPresetID(m_selection);
        m_detailArea->setCurrentWidget(m_detail);
    } else {
        // The editor keeps its last preset id behind the placeholder.
        m_detailArea->setCurrentWidget(m_placeholder);
    }
}

QWidget *PresetsSection::rowOf(const QString &id) const
{
    return m_rowByID.value(id);
}

bool PresetsSection::rowHasConflictMark(const QString &id) const
{
    const PresetRow *row = m_rowByID.value(id);
    return row && row->hasMark();
}

QString PresetsSection::rowKeyLabel(const QString &id) const
{
    const PresetRow *row = m_rowByID.value(id);
    return row ? row->keyLabel() : QString();
}

void PresetsSection::recordFrames()
{
    QMap<QString, QRectF> frames;
    // geometry() is relative to the parent, m_rowList, the same coordinates that the pointer is
    // mapped into.
    for (auto it = m_rowByID.cbegin(); it != m_rowByID.cend(); ++it)
        frames.insert(it.key(), QRectF(it.value()->geometry()));
    m_drag.setFrames(frames);
}

bool PresetsSection::eventFilter(QObject *watched, QEvent *event)
{
    auto *row = qobject_cast<PresetRow *>(watched);
    if (!row)
        return QWidget::eventFilter(watched, event);
    const QString id = row->id();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressAt = row->mapTo(m_rowList, mouse->position());
            m_pressedID = id;
            recordFrames();
        }
        // The press is passed on, so the button still works as one and a press without a drag ends
        // in an ordinary click.
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!(mouse->buttons() & Qt::LeftButton) || m_pressedID != id)
            break;
        const QPointF location = row->mapTo(m_rowList, mouse->position());
        // The threshold is the sum of both distances: 3 across and 1 down make 4 and start a drag.
        // Once it runs, moves back near the press point still count.
        if (m_drag.isDragging() || (location - m_pressAt).manhattanLength() >= dragThreshold) {
            dragMoved(id, location);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_pressedID.clear();
        if (m_drag.isDragging()) {
            // Swallowing the release keeps the button from reporting a click after a drag, so its
            // pressed look is cleared by hand. That comes before drop(), since the reorder can
            // make refresh() replace the rows.
            row->setDown(false);
            drop();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void PresetsSection::dragMoved(const QString &id, QPointF location)
{
    // Read before change() updates it, to tell whether this move crossed into another slot. The
    // first move of a drag counts as a crossing, since no slot was set before.
    const std::optional<int> before = m_drag.targetSlot();
    if (m_drag.change(ids(), id, location - m_pressAt, location)) {
        // Runs once per drag. Raising the row draws it over its siblings as it passes them.
        // select() leaves the order alone, so the rows are updated in place and stay valid for
        // placeRows().
        m_rowByID.value(id)->raise();
        m_rowByID.value(id)->setDown(false);
        select(id);
    }
    placeRows(m_drag.targetSlot() != before);
}

void PresetsSection::placeRows(bool animateDisplaced)
{
    const QStringList order = ids();
    for (int i = 0; i < order.size(); ++i) {
        PresetRow *row = m_rowByID.value(order[i]);
        if (!row)
            continue;
        // With no drag running draggedID() is empty and matches no row, and the offsets are all
        // zero, so the same loop puts the rows back at rest.
        const bool dragged = m_drag.draggedID() == order[i];
        row->setDragPose(dragged, m_drag.offset(order, order[i], i), animateDisplaced);
    }
}

void PresetsSection::drop()
{
    // finish() must come first: it takes the move out and returns the drag to idle, which is what
    // makes placeRows() reset the rows.
    const auto move = m_drag.finish();
    // The rows take their new places in one step: offsets reset without animation, then the order changes.
    placeRows(false);
    // The slot counts in the order before the drag: with A B C D, dropping A between B and C
    // passes slot 2. A drop at the row's own place is passed on too, as its own index or the one
    // after.
    if (move)
        m_store.move(move->first, move->second);
}

} // namespace settings

#include "presetssection.moc"
