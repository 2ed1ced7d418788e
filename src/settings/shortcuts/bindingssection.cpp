/*
 * Shows the global shortcuts as a list beside an editor for the selected one. The selection is
 * kept as an id, and index() turns it into a position whenever one is needed, so it survives
 * changes to the list. A selection or a store change runs rebuildRows(), which makes all rows
 * anew, and then showDetail(), which keeps the current editor if it still fits. Rows are deleted
 * at once, so a row's click must be handled later through the event queue, while the editor is
 * deleted later because its own controls can start the change.
 */
#include "bindingssection.h"

#include "bindingdetail.h"
#include "design/buttons.h"
#include "design/containers.h"
#include "design/drawing.h"
#include "design/keycap.h"
#include "design/palette.h"
#include "input/triggerrecorder.h"
#include "model/language.h"
#include "model/messages.h"
#include "model/presetstore.h"
#include "platform/userdefaults.h"
#include "settings/listpieces.h"
#include "settings/settingsnav.h"
#include "settings/settingsstore.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace settings {
namespace {

/// What a shortcut's row shows: its keys, marks for off, taken, a deleted preset and conflicting, and what it does.
QWidget *rowContent(const KeyBinding &binding, bool conflict, bool taken, bool presetMissing, const QString &summary,
                    QStringList &marks)
{
    // Each mark shown is also appended to `marks`, which the caller joins into the row's
    // description. A mark added here needs both steps to appear in both places.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(new design::TriggerCaps(binding.trigger, 21));
    first->addStretch();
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
    if (presetMissing) {
        const QString missing = Language::pick(QStringLiteral("preset deleted"), QStringLiteral("lệnh đã xoá"));
        auto *label = new design::TextLabel(missing, design::Palette::warn, design::uiFont(11, QFont::Medium));
        label->setToolTip(Language::pick(QStringLiteral("The preset this shortcut runs no longer exists: pick another one."),
                                         QStringLiteral("Lệnh mà phím tắt này chạy không còn nữa: chọn lệnh khác.")));
        first->addWidget(label);
        marks << missing;
    }
    if (conflict) {
        auto *triangle = new design::SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), 9, design::Palette::warn);
        triangle->setToolTip(Language::pick(QStringLiteral("Same keys as another enabled shortcut"),
                                            QStringLiteral("Trùng phím với một phím tắt khác đang bật")));
        first->addWidget(triangle);
        // The triangle has no text, so its tooltip serves as the words for the description.
        marks << triangle->toolTip();
    }
    column->addLayout(first);
    column->addWidget(new design::TextLabel(summary, design::Palette::muted, design::uiFont(11)));
    // Applied to the content as a whole, so the keys, marks and summary all fade to half opacity
    // together. The effect belongs to the content and goes with it.
    if (!binding.enabled) {
        auto *dim = new QGraphicsOpacityEffect(content);
        dim->setOpacity(0.5);
        content->setGraphicsEffect(dim);
    }
    return content;
}

} // namespace

BindingsSection::BindingsSection(SettingsStore &store, const PresetStore &inUse, input::TriggerRecorder &recorder,
                                 std::function<QStringList()> taken, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_inUse(inUse)
    , m_recorder(recorder)
    , m_taken(std::move(taken))
    , m_sidebar(new Sidebar)
    , m_add(new design::IconButton(QStringLiteral("plus"), Language::pick(QStringLiteral("Add shortcut"), QStringLiteral("Thêm phím tắt"))))
    , m_delete(new design::IconButton(QStringLiteral("minus"), Language::pick(QStringLiteral("Delete"), QStringLiteral("Xoá"))))
    , m_detailLayout(new QVBoxLayout)
    , m_placeholder(new Blank(QStringLiteral("keyboard"), Language::pick(QStringLiteral("Pick a shortcut, or press + to add one."),
                                                                         QStringLiteral("Chọn một phím tắt, hoặc bấm + để thêm."))))
{
    auto *caption = new design::Eyebrow(Language::pick(QStringLiteral("Global shortcuts"), QStringLiteral("Phím tắt toàn cục")));
    caption->setContentsMargins(8, 4, 8, 6);
    m_sidebar->addRow(caption);
    m_sidebar->addTool(m_add);
    m_sidebar->addTool(m_delete);
    m_sidebar->addToolSpace();

    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    // The placeholder stays in this layout for good; showDetail() puts the editor beside it and
    // hides or shows it.
    m_detailLayout->addWidget(m_placeholder);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_sidebar);
    auto *divider = new design::Fill(design::Palette::line);
    divider->setFixedWidth(1);
    layout->addWidget(divider);
    layout->addLayout(m_detailLayout, 1);

    connect(m_add, &QAbstractButton::clicked, this, &BindingsSection::add);
    connect(m_delete, &QAbstractButton::clicked, this, &BindingsSection::removeSelected);
    // Also runs for edits made in the open editor. Its id still matches then, so showDetail()
    // leaves it alone and the user keeps focus and cursor.
    connect(&m_store, &SettingsStore::changed, this, [this] {
        rebuildRows();
        showDetail();
    });
    rebuildRows();
    showDetail();
}

// Builds the summary line, for example "opens the palette · OCR". A preset's name is looked up in
// the presets in use, and the bare id stands in when it is not found there.
QString BindingsSection::describe(const KeyBinding &binding) const
{
    QString text;
    if (binding.action.as<TriggerAction::EnterLeader>()) {
        text = Language::pick(QStringLiteral("opens the presets"), QStringLiteral("mở danh sách lệnh"));
    } else if (binding.action.as<TriggerAction::OpenPalette>()) {
        text = Language::pick(QStringLiteral("opens the palette"), QStringLiteral("mở bảng lệnh"));
    } else if (const auto *run = binding.action.as<TriggerAction::RunPreset>()) {
        const auto preset = m_inUse.byID(run->id);
        text = L::summaryRunPreset(preset ? preset->name : run->id);
    }
    if (binding.source == TextSource::ocr)
        text += QStringLiteral(" · OCR");
    return text;
}

// Empty both when nothing is selected and when the selected shortcut is no longer in the store. A
// result is valid only until the list changes next.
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

// Deletes and rebuilds the rows, so it must not be called directly from a signal of one of them.
// An empty id leads to the placeholder.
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

// Works on a copy of the list and hands it back in one call, so the store never holds a half-made
// change.
void BindingsSection::removeSelected()
{
    const auto at = index();
    if (!at)
        return;
    QList<KeyBinding> bindings = m_store.bindings();
    QStringList all;
    for (const KeyBinding &b : bindings)
        all << b.id;
    // The neighbour has to be found while the removed id is still in `all`, as its place in the
    // list is the starting point.
    const auto next = neighbour({bindings[*at].id}, all);
    bindings.removeAt(*at);
    // Set before the store changes: a changed signal from setBindings() then finds the new
    // selection and goes straight to the neighbour's editor instead of the placeholder.
    m_selection = next;
    m_store.setBindings(bindings);
    select(next);
}

QList<QWidget *> BindingsSection::rows() const
{
    QList<QWidget *> widgets;
    for (const auto &row : m_rows) {
        if (row)
            widgets << row;
    }
    return widgets;
}

BindingDetail *BindingsSection::detail() const
{
    return m_detail;
}

// Picks the first shortcut when the section appears with nothing selected, so the editor is not
// blank; an earlier selection is kept.
void BindingsSection::showEvent(QShowEvent *event)
{
    if (!m_selection && !m_store.bindings().isEmpty())
        select(m_store.bindings().first().id);
    QWidget::showEvent(event);
}

// Makes the rows again from the store rather than updating them, so keys, marks and summaries
// cannot lag behind it. The caption added in the constructor is not in m_rows and stays.
void BindingsSection::rebuildRows()
{
    for (const auto &row : std::as_const(m_rows))
        delete row;
    m_rows.clear();
    // The callback may be unset, in which case no shortcut counts as taken.
    const QStringList taken = m_taken ? m_taken() : QStringList();
    for (const KeyBinding &binding : m_store.bindings()) {
        const QString summary = describe(binding);
        QStringList marks;
        const auto *run = binding.action.as<TriggerAction::RunPreset>();
        // Checked against the store's edited presets, so a preset deleted but not yet saved is
        // marked at once. Actions that run no preset are never marked.
        const bool presetMissing = run && std::none_of(m_store.presets().begin(), m_store.presets().end(),
                                                       [&](const Preset &preset) { return preset.id == run->id; });
        // Must come before the RowShell line, since this call fills `marks`. A shortcut that is
        // off is not marked as taken, even if its id is in the list.
        QWidget *content = rowContent(binding, m_store.triggerConflict(binding),
                                      binding.enabled && taken.contains(binding.id), presetMissing, summary, marks);
        auto *row = new RowShell(content, (QStringList{binding.trigger.display(), summary} + marks).join(QStringLiteral(", ")));
        row->setSelected(m_selection == binding.id);
        // Copied for the handler, which runs later, when the binding this loop refers to may have
        // moved or gone.
        const QString id = binding.id;
        // Queued: selecting rebuilds the rows, this one included.
        connect(row, &QAbstractButton::clicked, this, [this, id] { select(id); }, Qt::QueuedConnection);
        m_sidebar->addRow(row);
        m_rows << row;
    }
    // Enabled exactly when removeSelected() would find something to remove.
    m_delete->setEnabled(index().has_value());
}

void BindingsSection::showDetail()
{
    const auto at = index();
    // The editor is dropped when its shortcut is gone or another one is selected. The order of the
    // test matters: `*at` is read only after `!at` has been ruled out.
    if (m_detail && (!at || m_detail->bindingId() != m_store.bindings()[*at].id)) {
        m_detailLayout->removeWidget(m_detail);
        m_detail->hide();
        // Deleted later, as this can run inside a signal from one of the editor's own controls. It
        // is hidden and taken out of the layout first, so it does not show beside its successor
        // meanwhile.
        m_detail->deleteLater();
        m_detail = nullptr;
    }
    if (at && !m_detail) {
        // The advanced setting is read when an editor is built; one already open keeps its cards
        // until it is replaced.
        m_detail = new BindingDetail(m_store, m_store.bindings()[*at].id,
                                     platform::UserDefaults::boolean(platform::DefaultsKey::showAdvanced), m_recorder);
        m_detailLayout->addWidget(m_detail);
        m_detail->show();
    }
    m_placeholder->setVisible(!at);
}

// Joins the section to the shared recorder and the navigation. `takenShortcuts` is copied into the
// section, so it must be set before this call, and a function assigned later is not seen. The
// store is held by reference and must outlive the tab, which is returned without a parent for the
// caller to place.
QWidget *buildShortcutsTab(SettingsStore &store, SettingsNav &nav)
{
    auto *tab = new BindingsSection(store, store.inUse(), input::TriggerRecorder::shared(), nav.takenShortcuts);
    QObject::connect(&nav, &SettingsNav::takenShortcutsChanged, tab, &BindingsSection::refreshRows);
    return tab;
}

} // namespace settings
