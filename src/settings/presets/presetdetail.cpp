/*
 * Shows one preset as a column of stages and writes the user's changes to the store. Controls call
 * edit(), which changes a copy of the preset and hands it to the store; the store's changed signal
 * runs refresh(), which brings the widgets in line with the stored preset. rebuild() replaces the
 * whole column for another preset, whereas refresh() keeps the widgets and sets their values. No
 * stage exists until the first setPresetID(), and refresh() does nothing before then.
 */
#include "presetdetail.h"

#include "design/buttons.h"
#include "design/containers.h"
#include "design/controls.h"
#include "design/drawing.h"
#include "design/keycap.h"
#include "design/motion.h"
#include "layermap.h"
#include "model/chordkeys.h"
#include "model/language.h"
#include "model/messages.h"
#include "outputexample.h"
#include "platform/userdefaults.h"
#include "settings/settingsstore.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

namespace settings {

using namespace design;

namespace {

constexpr int outputSwitchWidth = 340;
constexpr qreal revealRise = 8;

} // namespace

PresetDetail::PresetDetail(SettingsStore &store, SettingsServices services, QWidget *parent)
    : QScrollArea(parent)
    , m_store(store)
    , m_advanced(platform::UserDefaults::boolean(platform::DefaultsKey::showAdvanced))
    , m_services(services)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAccessibleName(Language::pick("Preset", "Lệnh"));
    setFocusPolicy(Qt::NoFocus); // the controls take the focus and are scrolled into view
    connect(&m_store, &SettingsStore::changed, this, &PresetDetail::refresh);
}

void PresetDetail::setPresetID(const QString &id)
{
    // The test of m_stages lets the first call build even when the id equals the initial one. For
    // the preset already shown, the widgets and the scroll position are kept.
    if (id == m_id && m_stages)
        return;
    m_id = id;
    rebuild();
}

// Looks the preset up by id on each call and returns a copy, so no caller holds on to an element
// of the store's list. Empty when no preset has the id, for instance after its removal.
std::optional<Preset> PresetDetail::current() const
{
    for (const Preset &preset : m_store.presets())
        if (preset.id == m_id)
            return preset;
    return std::nullopt;
}

void PresetDetail::edit(const std::function<void(Preset &)> &change)
{
    // Starts from the stored preset, not from what the widgets show, so a change to one field
    // leaves the others as stored. An edit for a preset that is gone is dropped.
    std::optional<Preset> preset = current();
    if (!preset)
        return;
    change(*preset);
    m_store.updatePreset(*preset);
}

void PresetDetail::rebuild()
{
    // takeWidget() hands over ownership, so the old column must be deleted here; on the first run
    // it is null, which delete accepts. The member pointers to its controls are stale until the
    // build methods below set them again.
    delete takeWidget();
    auto *stages = new QWidget;
    stages->setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(stages);
    outer->setContentsMargins(18, 18, 18, 18);
    outer->setSpacing(14);

    QWidget *name = buildNameStage();
    reveal(name, 0, revealRise);
    outer->addWidget(name);

    auto *path = new QVBoxLayout;
    path->setSpacing(0);
    QWidget *input = buildInputStage();
    reveal(input, 1, revealRise);
    path->addWidget(input);
    auto *first = new StageConnector;
    // Each connector is given the number of the stage it leads into: 2 here, as for processing,
    // and 3 for the next, as for the result.
    reveal(first, 2, revealRise);
    path->addWidget(first);
    m_processing = new ProcessingStage(m_advanced, m_state, [this](const auto &change) { edit(change); }, m_services);
    reveal(m_processing, 2, revealRise);
    path->addWidget(m_processing);
    auto *second = new StageConnector;
    reveal(second, 3, revealRise);
    path->addWidget(second);
    QWidget *result = buildResultStage();
    reveal(result, 3, revealRise);
    path->addWidget(result);
    outer->addLayout(path);
    outer->addStretch(1);

    // The layout has to be on the widget before setWidget(), or the scroll area would not show it.
    setWidget(stages);
    // Set before refresh(), which returns at once without it and would leave the new controls
    // unfilled.
    m_stages = stages;
    verticalScrollBar()->setValue(0);
    refresh();
}

QWidget *PresetDetail::buildNameStage()
{
    auto *stage = new PresetStage(std::nullopt, Language::pick("Preset", "Lệnh"), Language::pick("What it is called.", "Nó tên gì."));
    m_name = new PlainTextField(Language::pick("Fix spelling", "Sửa lỗi chính tả"));
    m_name->setAccessibleName(Language::pick("Name", "Tên"));
    // textEdited comes from typing alone, not from setText(), so refresh() can fill the field
    // without starting another edit.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        edit([&](Preset &preset) { preset.name = text; });
    });
    stage->addItem(new Field(Language::pick("Name", "Tên"), m_name));
    return stage;
}

QWidget *PresetDetail::buildInputStage()
{
    auto *stage = new PresetStage(1, Language::pick("Input", "Đầu vào"),
                                  Language::pick("Which key calls it, and how the text is grabbed.",
                                      "Phím nào gọi nó, và text được lấy về bằng đường nào."));
    m_keyMap = new LayerMap;
    // The letter becomes the whole chord. The map does not report keys held by other presets, so a
    // pick here cannot take one of theirs.
    connect(m_keyMap, &LayerMap::picked, this, [this](const QString &key) {
        edit([&](Preset &preset) { preset.chord = key; });
    });
    stage->addItem(m_keyMap);

    // This notice and the two after it are all created here; refresh() decides which are visible.
    m_conflict = new Notice(Notice::Kind::warn, QString());
    stage->addItem(m_conflict);
    m_noLeader = new Notice(Notice::Kind::warn,
                            Language::pick("No shortcut opens the presets yet — add one in the Shortcuts tab.",
                                "Chưa có phím tắt nào mở danh sách lệnh — thêm một cái trong tab Phím tắt."));
    stage->addItem(m_noLeader);
    m_noKey = new Notice(Notice::Kind::warn,
                         Language::pick("This action has no key yet, so it can't run — click a free key on the keyboard above.",
                             "Lệnh này chưa có phím nên chưa chạy được — bấm một phím trống ở bàn phím trên."));
    stage->addItem(m_noKey);

    m_route = new QWidget;
    auto *route = new QHBoxLayout(m_route);
    route->setContentsMargins(0, 0, 0, 0);
    route->setSpacing(6);
    route->addWidget(new TextLabel(Language::pick("Runs with", "Chạy bằng"), Palette::muted, uiFont(11)), 0, Qt::AlignVCenter);
    // An empty combination until refresh() puts the leader in; the row is hidden while there is no
    // leader or no key.
    m_routeCaps = new TriggerCaps(Trigger::keyCombo(0, {}), 20);
    route->addWidget(m_routeCaps, 0, Qt::AlignVCenter);
    route->addWidget(new SymbolIcon(QStringLiteral("arrow.right"), 9, Palette::faint, QFont::Bold), 0, Qt::AlignVCenter);
    m_routeKey = new Keycap(QString(), KeycapState::plain, 20);
    route->addWidget(m_routeKey, 0, Qt::AlignVCenter);
    route->addStretch(1);
    stage->addItem(m_route);

    m_clipboard = new CheckBox(Language::pick("Skip the accessibility interface, always paste through the clipboard",
                                   "Bỏ qua giao diện trợ năng, luôn dán qua clipboard"));
    m_clipboard->setFont(uiFont(11));
    // clicked comes from the user, whereas setChecked() in refresh() does not emit it, so showing
    // a stored value writes nothing back.
    connect(m_clipboard, &QCheckBox::clicked, this, [this](bool on) {
        edit([&](Preset &preset) { preset.forceClipboard = on; });
    });
    m_clipboardField = new Field(QStringLiteral("Clipboard"), m_clipboard);
    stage->addItem(m_clipboardField);
    return stage;
}

QWidget *PresetDetail::buildResultStage()
{
    auto *stage = new PresetStage(3, Language::pick("Result", "Nhận kết quả"), Language::pick("Where the answer lands.", "Kết quả rơi vào đâu."));
    QList<Segmented::Option> modes;
    // The mode's integer is the option's value: the handler below casts it back, and refresh()
    // selects by the same number.
    for (OutputMode::Value mode : OutputMode::allCases)
        modes.append({int(mode), OutputMode::label(mode)});
    m_output = new Segmented(modes);
    m_output->setFixedWidth(outputSwitchWidth);
    m_output->setAccessibleName(Language::pick("Result", "Kết quả"));
    connect(m_output, &Segmented::activated, this, [this](const QVariant &value) {
        edit([&](Preset &preset) { preset.output = OutputMode::Value(value.toInt()); });
    });
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(leadingRow({m_output}));
    // Starts as replace, as does the hint below, until refresh() sets the real mode. A preset that
    // uses the clipboard therefore opens with its chip fading in, unless motion is reduced.
    m_example = new OutputExample(OutputMode::replace);
    column->addWidget(leadingRow({m_example}));
    m_outputField = new Field(Language::pick("Result", "Kết quả"), content, OutputMode::hint(OutputMode::replace));
    stage->addItem(m_outputField);
    return stage;
}

void PresetDetail::refresh()
{
    const std::optional<Preset> preset = current();
    if (!m_stages || !preset)
        return;
    // Setting the same text again would throw the cursor to the end while the user types in the
    // middle of a name.
    if (m_name->text() != preset->name)
        m_name->setText(preset->name);

    const QList<Preset> &presets = m_store.presets();
    m_keyMap->setInputs(preset->chord, ChordKeys::takenBy(presets, preset->id), preset->name);
    const bool conflict = m_store.chordConflict(*preset);
    m_conflict->setVisible(conflict);
    if (conflict)
        m_conflict->setText(L::chordTaken(preset->chord));
    const std::optional<Trigger> leader = m_store.leaderTrigger();
    // Exactly one of these three shows. Without a leader it is the leader notice, even if the key
    // is missing too; with a leader, an empty chord shows the key notice and any other chord the
    // route.
    m_noLeader->setVisible(!leader);
    m_noKey->setVisible(leader && preset->chord.isEmpty());
    m_route->setVisible(leader && !preset->chord.isEmpty());
    if (leader && !preset->chord.isEmpty()) {
        if (!(m_routeCaps->trigger() == *leader))
            m_routeCaps->setTrigger(*leader);
        m_routeKey->setLabel(ChordKeys::key(preset->chord));
    }
    m_clipboard->setChecked(preset->forceClipboard);
    // Outside the advanced view the box still appears while the option is on, so it can be turned
    // off; once cleared there, it disappears with this refresh.
    m_clipboardField->setVisible(m_advanced || preset->forceClipboard);

    m_processing->refresh(*preset, m_store.providers());

    m_output->setSelection(int(preset->output));
    m_outputField->setHint(OutputMode::hint(preset->output));
    // Returns early for an unchanged mode, so an edit of the name, say, does not restart the
    // animation.
    m_example->setMode(preset->output);
}

} // namespace settings
