/*
 * Shows the global shortcuts as a list beside an editor for the selected one. The bindings live in
 * the store; the page itself remembers only the id of the selected one, so a change made anywhere
 * comes back through the store's changed signal, which rebuilds the rows and matches the detail to
 * the selection. Choosing, adding and removing all end in select(), which runs the same two steps.
 * Rows are thrown away and made anew each time, whereas the detail stays for as long as it belongs
 * to the selected binding.
 */
#include "bindingssection.h"

#include "bindingdetail.h"
#include "design/buttons.h"
#include "design/containers.h"
#include "design/drawing.h"
#include "design/keycap.h"
#include "design/palette.h"
#include "model/language.h"
#include "model/messages.h"
#include "model/presetstore.h"
#include "platform/userdefaults.h"
#include "settingsstore.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace settings {
namespace {

constexpr int listWidth = 240;

/// One shortcut in the list: its keys, marks for off, conflicting and taken, and what it does.
class BindingRow : public QAbstractButton {
public:
    // Everything is read from the binding once, here; a row has no way to update itself and is
    // replaced when something changes. Each visible mark also puts its words into `marks`, so that
    // the accessible name says what the eye sees.
    BindingRow(const KeyBinding &binding, bool selected, bool conflict, bool taken, const QString &summary)
    {
        // A click toggles a checkable button, so clicking the selected row unchecks it for a
        // moment; the rebuild that follows the click sets the state again from the selection.
        setCheckable(true);
        setChecked(selected);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(8, 7, 8, 7);
        column->setSpacing(5);
        auto *first = new QHBoxLayout;
        first->setSpacing(6);
        first->addWidget(new design::TriggerCaps(binding.trigger, 21));
        first->addStretch();
        QStringList marks;
        if (!binding.enabled) {
            const QString off = Language::pick(QStringLiteral("off"), QStringLiteral("tắt"));
            first->addWidget(new design::TextLabel(off, design::Palette::faint, design::uiFont(11)));
            marks << off;
        }
        if (taken) {
            const QString held = Language::pick(QStringLiteral("taken"), QStringLiteral("bị chiếm"));
            auto *label = new design::TextLabel(held, design::Palette::warn, design::uiFont(11, QFont::Medium));
            label->setToolTip(Language::pick(QStringLiteral("Another program holds this shortcut."),
                                             QStringLiteral("Một chương trình khác đang giữ phím tắt này.")));
            first->addWidget(label);
            marks << held;
        }
        if (conflict) {
            auto *triangle = new design::SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), 9, design::Palette::warn);
            triangle->setToolTip(Language::pick(QStringLiteral("Same keys as another enabled shortcut"),
                                                QStringLiteral("Trùng phím với một phím tắt khác đang bật")));
            first->addWidget(triangle);
            // The triangle carries no text of its own, so its tooltip stands in for it in the
            // accessible name.
            marks << triangle->toolTip();
        }
        column->addLayout(first);
        column->addWidget(new design::TextLabel(summary, design::Palette::muted, design::uiFont(11)));
        // A disabled binding that opens the palette reads as its keys, then "opens the palette",
        // then "off", joined by commas.
        setAccessibleName((QStringList{binding.trigger.display(), summary} + marks).join(QStringLiteral(", ")));
        m_opacity = binding.enabled ? 1 : 0.5;
        // The effect dims the whole row, children and background alike. Enabled rows get none,
        // which spares them the detour through an offscreen image.
        if (!binding.enabled) {
            auto *dim = new QGraphicsOpacityEffect(this);
            dim->setOpacity(m_opacity);
            setGraphicsEffect(dim);
        }
    }

    qreal contentOpacity() const { return m_opacity; }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    // Paints the background only; the labels are child widgets and draw themselves on top.
    // Selection wins over hover.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked())
            design::paintRoundedRect(painter, rect(), 7, design::Palette::select.in(this, 0.6));
        else if (underMouse())
            design::paintRoundedRect(painter, rect(), 7, design::Palette::line.in(this, 0.5));
    }
    // paintEvent() reads the hover state from underMouse(), so entering and leaving must each ask
    // for a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    qreal m_opacity = 1;
};

/// The one-point line between the list and the detail.
class Divider : public QWidget {
public:
    Divider() { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), design::Palette::line.in(this)); }
};

} // namespace

// The store is held by reference and must outlive the section. `taken` may be an empty function;
// rebuildRows() then marks no shortcut as taken.
BindingsSection::BindingsSection(SettingsStore &store, const PresetStore &inUse, input::TriggerRecorder &recorder,
                                 std::function<QStringList()> taken, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_inUse(inUse)
    , m_recorder(recorder)
    , m_taken(std::move(taken))
    , m_rowsLayout(new QVBoxLayout)
    , m_add(new design::IconButton(QStringLiteral("plus"), Language::pick(QStringLiteral("Add shortcut"), QStringLiteral("Thêm phím tắt"))))
    , m_delete(new design::IconButton(QStringLiteral("minus"), Language::pick(QStringLiteral("Delete"), QStringLiteral("Xoá"))))
    , m_detailLayout(new QVBoxLayout)
    , m_placeholder(new QWidget)
{
    auto *list = new QWidget;
    list->setFixedWidth(listWidth);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(8, 10, 8, 8);
    listLayout->setSpacing(0);
    auto *caption = new design::Eyebrow(Language::pick(QStringLiteral("Global shortcuts"), QStringLiteral("Phím tắt toàn cục")));
    caption->setContentsMargins(8, 4, 8, 6);
    listLayout->addWidget(caption);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *rows = new QWidget;
    m_rowsLayout->setParent(nullptr);
    // setLayout() hands the layout to `rows`, which owns it from here on; m_rowsLayout stays as a
    // plain way to reach it.
    rows->setLayout(m_rowsLayout);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(2);
    scroll->setWidget(rows);
    // The stretch gives the scroll area all spare height, which keeps the two buttons at the
    // bottom however few rows there are.
    listLayout->addWidget(scroll, 1);
    auto *tools = new QHBoxLayout;
    tools->setSpacing(2);
    tools->addWidget(m_add);
    tools->addWidget(m_delete);
    tools->addStretch();
    listLayout->addLayout(tools);

    // The placeholder shares m_detailLayout with the detail; showDetail() makes sure that only one
    // of them is visible.
    auto *placeholderLayout = new QVBoxLayout(m_placeholder);
    placeholderLayout->addStretch();
    auto *symbol = new design::SymbolIcon(QStringLiteral("keyboard"), 28, design::Palette::faint);
    placeholderLayout->addWidget(symbol, 0, Qt::AlignHCenter);
    auto *text = new design::TextLabel(Language::pick(QStringLiteral("Pick a shortcut, or press + to add one."),
                                                      QStringLiteral("Chọn một phím tắt, hoặc bấm + để thêm.")),
                                       design::Palette::muted, design::uiFont(12));
    placeholderLayout->addWidget(text, 0, Qt::AlignHCenter);
    placeholderLayout->addStretch();
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    m_detailLayout->addWidget(m_placeholder);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(list);
    layout->addWidget(new Divider);
    layout->addLayout(m_detailLayout, 1);

    connect(m_add, &QAbstractButton::clicked, this, &BindingsSection::add);
    connect(m_delete, &QAbstractButton::clicked, this, &BindingsSection::removeSelected);
    // The selection is left alone here. If its binding has gone from the store, index() finds
    // nothing, and the placeholder replaces the detail.
    connect(&m_store, &SettingsStore::changed, this, [this] {
        rebuildRows();
        showDetail();
    });
    rebuildRows();
    showDetail();
}

// Builds the row's second line from the action, then adds the text source: a palette shortcut that
// reads by OCR gives "opens the palette · OCR".
QString BindingsSection::describe(const KeyBinding &binding) const
{
    QString text;
    if (binding.action.as<TriggerAction::EnterLeader>()) {
        text = Language::pick(QStringLiteral("opens the presets"), QStringLiteral("mở danh sách lệnh"));
    } else if (binding.action.as<TriggerAction::OpenPalette>()) {
        text = Language::pick(QStringLiteral("opens the palette"), QStringLiteral("mở palette"));
    } else if (const auto *run = binding.action.as<TriggerAction::RunPreset>()) {
        // A preset that cannot be found is named by its id, so the row still tells which one it
        // points to.
        const auto preset = m_inUse.byID(run->id);
        text = L::summaryRunPreset(preset ? preset->name : run->id);
    }
    if (binding.source == TextSource::ocr)
        text += QStringLiteral(" · OCR");
    return text;
}

// Looks the position up afresh on each call, because positions shift when bindings are added or
// removed while ids stay. Empty both when nothing is selected and when the selected id is no
// longer in the store.
std::optional<int> BindingsSection::index() const
{
    if (!m_selection)
        return std::nullopt;
    const auto &bindings = m_store.bindings();
    for (int i = 0; i < bindings.size(); ++i) {
        if (bindings[i].id == *m_selection)
            return i;
    }
    return std::nullopt;
}

// The selection must be set first, since both following calls read it. All rows are deleted on the
// way, so a row's own signal may reach this only through a queued connection.
void BindingsSection::select(const std::optional<QString> &id)
{
    m_selection = id;
    rebuildRows();
    showDetail();
}

void BindingsSection::add()
{
    select(m_store.addBinding().id);
}

// The selection moves to the following binding, else to the one before, else to none: of A, B and
// C, removing B selects C, and removing C selects B.
void BindingsSection::removeSelected()
{
    const auto at = index();
    if (!at)
        return;
    // Works on a copy of the list. The neighbour's id is taken before removeAt(), which shifts the
    // positions after it.
    QList<KeyBinding> bindings = m_store.bindings();
    std::optional<QString> next;
    if (*at + 1 < bindings.size())
        next = bindings[*at + 1].id;
    else if (*at > 0)
        next = bindings[*at - 1].id;
    bindings.removeAt(*at);
    // Set before the store changes, so that a changed signal sent during setBindings() already
    // finds the new selection instead of an id that has just gone.
    m_selection = next;
    m_store.setBindings(bindings);
    select(next);
}

// The rows from top to bottom, in the order of the bindings. The stretch at the end of the layout
// has no widget and is skipped.
QList<QWidget *> BindingsSection::rows() const
{
    QList<QWidget *> widgets;
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (QWidget *w = m_rowsLayout->itemAt(i)->widget())
            widgets << w;
    }
    return widgets;
}

// Selects the first shortcut when the page appears without a selection; an earlier choice survives
// hiding and showing.
void BindingsSection::showEvent(QShowEvent *event)
{
    if (!m_selection && !m_store.bindings().isEmpty())
        select(m_store.bindings().first().id);
    QWidget::showEvent(event);
}

void BindingsSection::rebuildRows()
{
    // takeAt() gives up the layout item but leaves its widget alive, so both are deleted. For the
    // closing stretch widget() is null, and deleting that does nothing.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Asked once per rebuild, so that all rows are judged by the same answer.
    const QStringList taken = m_taken ? m_taken() : QStringList();
    for (const KeyBinding &binding : m_store.bindings()) {
        auto *row = new BindingRow(binding, m_selection == binding.id, m_store.triggerConflict(binding),
                                   binding.enabled && taken.contains(binding.id), describe(binding));
        // Copied for the lambda, which runs long after the loop's reference has ended.
        const QString id = binding.id;
        // Queued: selecting rebuilds the rows, this one included.
        connect(row, &QAbstractButton::clicked, this, [this, id] { select(id); }, Qt::QueuedConnection);
        m_rowsLayout->addWidget(row);
    }
    m_rowsLayout->addStretch();
    // Follows index() rather than m_selection, so an id without a binding leaves nothing to
    // delete.
    m_delete->setEnabled(index().has_value());
}

// Keeps the detail while its binding stays selected, so a change in the store does not tear down
// the editor in use. It is replaced when another binding is selected and dropped when none is.
void BindingsSection::showDetail()
{
    const auto at = index();
    if (m_detail && (!at || m_detail->bindingId() != m_store.bindings()[*at].id)) {
        m_detailLayout->removeWidget(m_detail);
        m_detail->hide();
        // A call can come from a handler still running inside the detail, so deletion waits for
        // the event loop; hide() takes it off the screen at once.
        m_detail->deleteLater();
        m_detail = nullptr;
    }
    if (at && !m_detail) {
        // The advanced setting is read only when a detail is made; one that is kept gets no new
        // value from here.
        m_detail = new BindingDetail(m_store, m_store.bindings()[*at].id,
                                     platform::UserDefaults::boolean(platform::DefaultsKey::showAdvanced), m_recorder);
        m_detailLayout->addWidget(m_detail);
        m_detail->show();
    }
    m_placeholder->setVisible(!at);
}

} // namespace settings
