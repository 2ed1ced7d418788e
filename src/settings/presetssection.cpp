/*
 * Shows a sidebar of presets beside an area that holds either the editor for the selected preset
 * or a placeholder. The selection is kept as an id in m_selection, and refresh() redraws rows,
 * buttons, count and detail from that id and the store, both when the store reports a change and
 * after select(). Mouse events on the rows pass through eventFilter(), which feeds a reorder drag
 * to m_drag; placeRows() turns its answers into row offsets, and drop() hands the final move to
 * the store. The store holds the order, so the rows follow it and are rebuilt when the ids differ.
 */
#include "presetssection.h"

#include "design/buttons.h"
#include "design/containers.h"
#include "design/drawing.h"
#include "design/keycap.h"
#include "design/motion.h"
#include "design/palette.h"
#include "model/language.h"
#include "model/messages.h"
#include "settings/presetdetail.h"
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
// Compared with the Manhattan distance from the press point: a move of 2 right and 2 down adds up
// to 4 and already starts a drag, while 3 and 0 is still a click.
constexpr qreal dragThreshold = 4;
constexpr qreal draggedScale = 1.03;
const Spring makeWaySpring{0.16, 0.85};

// The literals are read as UTF-8, so accented text must stay UTF-8 in the source.
QString tr2(const char *english, const char *vietnamese)
{
    return Language::pick(QString::fromUtf8(english), QString::fromUtf8(vietnamese));
}

/// The centred placeholder of an empty detail area.
QWidget *blank(const QString &symbol, const QString &text)
{
    auto *area = new QWidget;
    auto *column = new QVBoxLayout(area);
    // Equal stretches above and below keep the icon and text vertically centred at any height.
    column->addStretch(1);
    column->addWidget(new SymbolIcon(symbol, 28, Palette::faint, QFont::Light), 0, Qt::AlignHCenter);
    auto *label = new TextLabel(text, Palette::faint, uiFont(12));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label);
    column->addStretch(1);
    return area;
}

/// The id to select once `removed` are gone from `all`: the first after the last removed one, else the one just
/// before the first removed one, else none.
std::optional<QString> neighbour(const QSet<QString> &removed, const QStringList &all)
{
    // First and last position of a removed id. In A, B, C, D with B removed both are 1 and the
    // answer is C; with D removed both are 3, nothing follows, and the search back from 2 gives C.
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (removed.contains(all[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // Nothing in the list was removed, so there is no place to look around.
    if (last < 0)
        return std::nullopt;
    for (qsizetype i = last + 1; i < all.size(); ++i)
        if (!removed.contains(all[i]))
            return all[i];
    for (qsizetype i = first - 1; i >= 0; --i)
        if (!removed.contains(all[i]))
            return all[i];
    return std::nullopt;
}

} // namespace

/// One row of the list: the preset's key cap, its name and, when its key clashes, a warning mark, on a rounded
/// tile that marks the selected row and the row under the pointer.
class PresetRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit PresetRow(QWidget *parent) : QAbstractButton(parent)
    {
        // The height comes from PresetDrag, as the list's spacing does, so the layout and the drag
        // work from the same figures.
        setFixedHeight(int(PresetDrag::idleRowHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 0, 10, 0);
        layout->setSpacing(9);
        m_key = new Keycap(QString(), KeycapState::plain, 22);
        m_name = new TextLabel(QString(), Palette::ink, uiFont(12));
        m_mark = new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), 9, Palette::warn);
        // The parts let mouse events through to the row, so a press on the name or key cap still
        // clicks it and reaches the event filter that runs the drag.
        for (QWidget *part : {static_cast<QWidget *>(m_key), static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_mark)})
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(m_key, 0, Qt::AlignVCenter);
        layout->addWidget(m_name, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        layout->addWidget(m_mark, 0, Qt::AlignVCenter);
        // Each step of the spring moves the row by posing it again.
        connect(&m_shift, &SpringValue::valueChanged, this, [this] { applyPose(); });
    }

    // Fills the row from a preset. Declaring this name hides QWidget::show() for calls made on a
    // PresetRow.
    void show(const Preset &preset, bool conflict, bool selected)
    {
        m_key->setLabel(preset.chord.isEmpty() ? QStringLiteral("·") : preset.chord);
        m_key->setState(preset.chord.isEmpty() ? KeycapState::free : KeycapState::plain);
        m_name->setText(preset.name);
        setAccessibleName(preset.name);
        m_mark->setVisible(conflict);
        m_mark->setToolTip(conflict ? L::chordTaken(preset.chord) : QString());
        // Only the tile depends on the selection and is painted here, so a repaint is asked for
        // just when that changes; the child widgets look after themselves.
        if (selected != m_selected) {
            m_selected = selected;
            update();
        }
    }
    QString keyLabel() const { return m_key->label(); }
    // Asks for the hidden flag and not for visibility, so the answer is right even while the
    // window itself is not on screen.
    bool hasMark() const { return !m_mark->isHidden(); }

    /// The dragged row follows the pointer, raised and shadowed; the others make way (animated) or rest.
    void setDragPose(bool dragged, QPointF offset, bool animate)
    {
        m_dragged = dragged;
        m_dragOffset = offset;
        // The dragged row's own shift is set to 0, as its place comes from m_dragOffset. For the
        // others the shift jumps when animate is off, and starts a new spring only if the target
        // differs, so a repeated call does not restart a motion under way.
        if (dragged || !animate)
            m_shift.jumpTo(dragged ? 0 : offset.y());
        else if (m_shift.target() != offset.y())
            m_shift.animateTo(offset.y(), makeWaySpring);
        // The pose also depends on m_dragged and m_dragOffset, whose changes the spring does not
        // signal.
        applyPose();
    }
    qreal shownShift() const { return m_dragged ? m_dragOffset.y() : m_shift.value(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_selected && !underMouse())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Selection wins over hover. The tile is inset by 4 at the sides and 1 above and below, so
        // a row 244 wide gets a tile 236 wide.
        const QColor fill = m_selected ? Palette::select.in(this, 0.55) : Palette::line.in(this, 0.6);
        paintRoundedRect(painter, QRectF(rect()).adjusted(4, 1, -4, -1), 7, fill);
    }
    void enterEvent(QEnterEvent *event) override
    {
        // paintEvent() reads underMouse(), so the row must be repainted when the pointer comes in,
        // and again when it leaves.
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    // Builds the whole pose from the current state each time, so a row that is no longer dragged
    // loses its scale and glow. The glow's alpha is int(45.9), that is 45 of 255.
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

    Keycap *m_key;
    TextLabel *m_name;
    SymbolIcon *m_mark;
    bool m_selected = false;
    bool m_dragged = false;
    // Read only while m_dragged is set.
    QPointF m_dragOffset;
    SpringValue m_shift{0, 0.01};
    // A QPointer reads as null once the effect has been destroyed, so no dangling pointer is kept.
    QPointer<MotionEffect> m_effect;
};

PresetsSection::PresetsSection(SettingsStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildList());
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(Palette::line.in(this).name()));
    row->addWidget(divider);

    m_detailArea = new QStackedWidget;
    m_detail = new PresetDetail(m_store);
    m_placeholder = blank(QStringLiteral("text.append"),
                                tr2("Pick a preset to edit, or press + to create one.",
                                    "Chọn một lệnh để sửa, hoặc bấm + để tạo mới."));
    m_detailArea->addWidget(m_placeholder);
    m_detailArea->addWidget(m_detail);
    row->addWidget(m_detailArea, 1);

    // Connected after both the list and the detail area exist, since refresh() touches the
    // buttons, the count, the editor and the placeholder.
    connect(&m_store, &SettingsStore::changed, this, &PresetsSection::refresh);
    refresh();
}

QWidget *PresetsSection::buildList()
{
    auto *column = new QWidget;
    column->setFixedWidth(sidebarWidth);
    column->setAutoFillBackground(true);
    column->setBackgroundRole(QPalette::Window);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowList = new QWidget;
    m_rowList->setAccessibleName(tr2("Presets", "Danh sách lệnh"));
    m_rows = new QVBoxLayout(m_rowList);
    m_rows->setContentsMargins(0, 6, 0, 0);
    m_rows->setSpacing(int(PresetDrag::rowSpacing));
    // This stretch keeps the rows at the top and must stay the last item: rebuildRows() takes the
    // row count to be one less than the item count.
    m_rows->addStretch(1);
    scroll->setWidget(m_rowList);
    layout->addWidget(scroll, 1);

    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(Palette::line.in(this).name()));
    layout->addWidget(line);

    auto *tools = new QHBoxLayout;
    tools->setContentsMargins(6, 4, 10, 4);
    tools->setSpacing(2);
    m_add = new IconButton(QStringLiteral("plus"), tr2("Add preset", "Thêm lệnh"));
    m_duplicate = new IconButton(QStringLiteral("plus.square.on.square"), tr2("Duplicate", "Nhân bản"));
    m_delete = new IconButton(QStringLiteral("minus"), tr2("Delete", "Xoá"));
    connect(m_add, &QAbstractButton::clicked, this, &PresetsSection::addPreset);
    connect(m_duplicate, &QAbstractButton::clicked, this, &PresetsSection::duplicateSelected);
    connect(m_delete, &QAbstractButton::clicked, this, &PresetsSection::deleteSelected);
    tools->addWidget(m_add);
    tools->addWidget(m_duplicate);
    tools->addWidget(m_delete);
    tools->addStretch(1);
    m_count = new TextLabel(QString(), Palette::faint, uiFont(11));
    tools->addWidget(m_count);
    layout->addLayout(tools);
    return column;
}

void PresetsSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first preset is picked when the section is shown and nothing is selected yet; an earlier
    // selection is kept.
    if (m_selection.isEmpty() && !m_store.presets().isEmpty())
        select(m_store.presets().first().id);
}

// The id is not checked here: one that the store does not know makes selectedIndex() return -1,
// and the placeholder is shown.
void PresetsSection::select(const QString &id)
{
    m_selection = id;
    refresh();
}

// Looked up afresh on each call, because the store can reorder or drop presets while m_selection
// stays the same. Returns -1 for no selection and for an id that is gone.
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
    // The store hands back the new preset, and selecting its id opens it in the detail area at
    // once.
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
    // The successor is chosen while the deleted id is still in the list and set before the
    // removal, so a refresh triggered by the store already finds a surviving preset. Of A, B, C,
    // deleting B selects C and deleting C selects B; deleting the only preset leaves the selection
    // empty.
    m_selection = neighbour({deleted}, all).value_or(QString());
    m_store.removePreset(deleted);
    refresh();
}

// Brings the rows in line with the store. Selecting leaves the ids alone, so a click on a row that
// is up to date does not delete the row that is still sending the signal.
void PresetsSection::rebuildRows()
{
    const QList<Preset> &presets = m_store.presets();
    const QStringList order = ids();
    // Rows are made anew when the ids or their order changed, and otherwise updated in place.
    QStringList shown;
    // Stops before the trailing stretch: three rows make four items, and 0 to 2 are read.
    for (int i = 0; i < m_rows->count() - 1; ++i)
        if (auto *row = qobject_cast<QWidget *>(m_rows->itemAt(i)->widget()))
            shown.append(row->property("presetID").toString());
    if (shown != order) {
        for (PresetRow *row : std::as_const(m_rowByID))
            delete row;
        m_rowByID.clear();
        // With the old rows deleted only the stretch remains, and inserting at i puts each row in
        // store order ahead of it.
        for (int i = 0; i < presets.size(); ++i) {
            auto *row = new PresetRow(m_rowList);
            const QString id = presets[i].id;
            // The id travels on the widget: eventFilter() reads it to know which preset a row
            // stands for, and the comparison above uses it to spot a changed order.
            row->setProperty("presetID", id);
            row->installEventFilter(this);
            connect(row, &QAbstractButton::clicked, this, [this, id] { select(id); });
            m_rows->insertWidget(i, row);
            m_rowByID.insert(id, row);
        }
    }
    // By now there is a row for each preset, which the unchecked lookup relies on.
    for (const Preset &preset : presets)
        m_rowByID.value(preset.id)->show(preset, m_store.chordConflict(preset), preset.id == m_selection);
}

void PresetsSection::refresh()
{
    rebuildRows();
    // The rows and the rest are driven by the same m_selection; an id no longer in the store
    // disables Duplicate and Delete and brings back the placeholder.
    const int index = selectedIndex();
    m_duplicate->setEnabled(index >= 0);
    m_delete->setEnabled(index >= 0);
    m_count->setText(L::presetCount(int(m_store.presets().size())));
    if (index >= 0) {
        m_detail->setPresetID(m_selection);
        m_detailArea->setCurrentWidget(m_detail);
    } else {
        m_detailArea->setCurrentWidget(m_placeholder);
    }
}

// Null for an id without a row.
QWidget *PresetsSection::rowOf(const QString &id) const
{
    return m_rowByID.value(id);
}

bool PresetsSection::rowHasConflictMark(const QString &id) const
{
    const PresetRow *row = m_rowByID.value(id);
    return row && row->hasMark();
}

// Empty for an id without a row; a preset without a chord gives the "·" that its cap shows.
QString PresetsSection::rowKeyLabel(const QString &id) const
{
    const PresetRow *row = m_rowByID.value(id);
    return row ? row->keyLabel() : QString();
}

// The frames are in m_rowList coordinates, the same as the pointer positions eventFilter()
// computes, so the two can be compared directly.
void PresetsSection::recordFrames()
{
    QMap<QString, QRectF> frames;
    for (auto it = m_rowByID.cbegin(); it != m_rowByID.cend(); ++it)
        frames.insert(it.key(), QRectF(it.value()->geometry()));
    m_drag.setFrames(frames);
}

// Watches the rows for a reorder drag. Press is noted but passed on, so a plain click still works;
// moves are swallowed once they count as a drag, and so is the release that ends it.
bool PresetsSection::eventFilter(QObject *watched, QEvent *event)
{
    auto *row = qobject_cast<PresetRow *>(watched);
    if (!row)
        return QWidget::eventFilter(watched, event);
    const QString id = row->property("presetID").toString();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressAt = row->mapTo(m_rowList, mouse->position());
            m_pressedID = id;
            recordFrames();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Ignores moves without the left button and moves on a row other than the one pressed.
        if (!(mouse->buttons() & Qt::LeftButton) || m_pressedID != id)
            break;
        // Mapped to the list, so position and press point share one origin whichever row gets the
        // event.
        const QPointF location = row->mapTo(m_rowList, mouse->position());
        // The threshold matters only for starting: once dragging, a pointer brought back near the
        // press point still moves the row.
        if (m_drag.isDragging() || (location - m_pressAt).manhattanLength() >= dragThreshold) {
            dragMoved(id, location);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_pressedID.clear();
        if (m_drag.isDragging()) {
            // The button never sees this release, so its pressed state is ended here, before
            // drop() can cause the rows to be rebuilt.
            row->setDown(false);
            drop();
            // The move may rebuild the rows and delete the watched one; Qt requires a filter that
            // destroys its receiver to return true.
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
    // Read before change() updates the drag, so the comparison below shows whether this very move
    // altered the target slot.
    const std::optional<int> before = m_drag.targetSlot();
    if (m_drag.change(ids(), id, location - m_pressAt, location)) {
        // Raised above its siblings so the others do not cover it. Selecting it leaves the ids as
        // they are, so the row survives the refresh.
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
        // Offsets are asked for by id and index in the store's order, which does not change until
        // the drop.
        const bool dragged = m_drag.draggedID() == order[i];
        row->setDragPose(dragged, m_drag.offset(order, order[i], i), animateDisplaced);
    }
}

void PresetsSection::drop()
{
    // Ends the drag first, because placeRows() reads its offsets from m_drag. Without a resulting
    // move the store is left untouched.
    const auto move = m_drag.finish();
    // The rows take their new places in one step: offsets reset without animation, then the order changes.
    placeRows(false);
    if (move)
        m_store.move(move->first, move->second);
}

} // namespace settings

#include "presetssection.moc"
