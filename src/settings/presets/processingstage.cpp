/*
 * Builds the stage that switches a preset between AI instructions and a script, with the controls
 * of both. Changes go out by handing m_edit a small function that alters the preset; values come
 * in through refresh(), which also keeps copies of the preset and the providers for the test card.
 * Both blocks are built once in the constructor, and refresh() shows the one that fits the mode.
 * The advanced controls are created only on request, and their pointers stay null otherwise.
 */
#include "processingstage.h"

#include "design/codeeditor.h"
#include "design/containers.h"
#include "design/controls.h"
#include "design/drawing.h"
#include "design/popover.h"
#include "model/graphemes.h"
#include "model/language.h"
#include "model/messages.h"
#include "presetfields.h"
#include "presettestcard.h"
#include "scriptapicard.h"
#include "settings/listpieces.h"
#include "settings/modelfield.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace settings {

using namespace design;
using PresetFields::Processing;

namespace {

constexpr int modeSwitchWidth = 240;
constexpr int effortSwitchWidth = 300;
constexpr int tokenFieldWidth = 90;
constexpr int instructionHeight = 190;
constexpr int scriptHeight = 320;

// Each string is both the label on the switch and the value stored in preset.effort, so changing
// one here also changes what is saved.
const QStringList efforts = {"low", "medium", "high", "xhigh", "max"};

TextLabel *note(const QString &text)
{
    auto *label = new TextLabel(text, Palette::faint, uiFont(11));
    label->setWordWrap(true);
    return label;
}

/// Sets a line edit's text unless the user is typing in it.
void showText(QLineEdit *field, const QString &text)
{
    // Setting a line edit's text moves its cursor to the end and drops the selection and the undo
    // history, hence no call when the text is the same.
    if (!field->hasFocus() && field->text() != text)
        field->setText(text);
}

} // namespace

ProcessingStage::ProcessingStage(bool advanced, PresetEditorState &state, Edit edit, SettingsServices services,
                                 QWidget *parent)
    : PresetStage(2, Language::pick("Processing", "Xử lý"),
                  Language::pick("Turns the text that came in into the text that goes out.", "Biến text vào thành text ra."),
                  parent)
    , m_state(state)
    , m_edit(std::move(edit))
    , m_services(services)
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    m_mode = new Segmented({{int(Processing::reasoning), Language::pick(QStringLiteral("Reasoning"), QStringLiteral("Suy luận"))},
                            {int(Processing::custom), Language::pick(QStringLiteral("Custom"), QStringLiteral("Tuỳ chỉnh"))}});
    m_mode->setFixedWidth(modeSwitchWidth);
    m_mode->setAccessibleName(Language::pick("Processing", "Xử lý"));
    connect(m_mode, &Segmented::activated, this, [this](const QVariant &value) {
        // The inner function holds references to this handler's locals, as the other edits in this
        // class do, so m_edit has to call it before returning and must not keep it. The stash
        // lives in m_state and not in the stage, so a script set aside does not go away with this
        // widget.
        m_edit([&](Preset &preset) {
            PresetFields::setProcessing(preset, Processing(value.toInt()), m_state.stashedScript);
        });
    });
    row->addWidget(m_mode, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_test = new MiniButton(Language::pick("Test", "Chạy thử"), QStringLiteral("play.fill"));
    connect(m_test, &QAbstractButton::clicked, this, &ProcessingStage::openTest);
    row->addWidget(m_test, 0, Qt::AlignVCenter);
    addItem(header);

    m_reasoning = buildReasoning(advanced);
    m_custom = buildCustom();
    // Neither block is hidden here, so refresh() has to run before the stage is shown; otherwise
    // both appear, with their fields still empty.
    addItem(m_reasoning);
    addItem(m_custom);
}

QWidget *ProcessingStage::buildReasoning(bool advanced)
{
    auto *block = new QWidget;
    auto *items = design::column(block, 12);

    auto *instruction = new QWidget;
    auto *lines = design::column(instruction, 8);
    auto *caption = new QHBoxLayout;
    caption->addWidget(new Eyebrow(Language::pick("Instructions for the AI", "Bảo AI làm gì")), 0, Qt::AlignVCenter);
    caption->addStretch(1);
    m_counter = new TextLabel(QString(), Palette::faint, uiFont(11));
    caption->addWidget(m_counter, 0, Qt::AlignVCenter);
    lines->addLayout(caption);
    m_instruction = new CodeEditor(instructionHeight, false);
    m_instruction->setAccessibleName(Language::pick("Instructions for the AI", "Bảo AI làm gì"));
    m_instruction->textEdit()->setAccessibleName(m_instruction->accessibleName());
    connect(m_instruction, &CodeEditor::textChanged, this,
            [this](const QString &text) { m_edit([&](Preset &preset) { preset.systemPrompt = text; }); });
    lines->addWidget(m_instruction);
    lines->addWidget(note(Language::pick("The selected text is sent along as the user message.",
                              "Đoạn bạn bôi đen được gửi cho AI kèm lời dặn này.")));
    items->addWidget(instruction);

    if (advanced) {
        m_advancedGroup = new Disclosure(Language::pick("Model and advanced", "Model và nâng cao"), buildAdvanced());
        // The group opens as it was last left. The handler is connected afterwards, so this call
        // does not write back to m_state.
        m_advancedGroup->setExpanded(m_state.showAdvanced);
        connect(m_advancedGroup, &Disclosure::toggled, this, [this](bool open) { m_state.showAdvanced = open; });
        items->addWidget(m_advancedGroup);
    }
    return block;
}

// Creates the controls without values; refresh() fills them. m_shownTokens and m_shownChain hold
// the stored values beside the fields, because a field can contain something else while the user
// types.
QWidget *ProcessingStage::buildAdvanced()
{
    auto *group = new QWidget;
    auto *fields = design::column(group, 10);

    m_model = new ModelField(m_services.catalog, Language::pick("provider default", "theo nguồn AI"));
    m_model->textField()->setAccessibleName(QStringLiteral("Model"));
    connect(m_model, &ModelField::edited, this,
            [this](const QString &text) { m_edit([&](Preset &preset) { PresetFields::setModelText(preset, text); }); });
    fields->addWidget(new Field(QStringLiteral("Model"), m_model,
                                Language::pick("Leave empty to use the provider's own model.",
                                    "Để trống thì dùng model của nguồn AI.")));

    QList<Segmented::Option> effortOptions;
    for (const QString &effort : efforts)
        effortOptions.append({effort, effort});
    m_effort = new Segmented(effortOptions);
    m_effort->setFixedWidth(effortSwitchWidth);
    m_effort->setAccessibleName(QStringLiteral("Effort"));
    connect(m_effort, &Segmented::activated, this, [this](const QVariant &value) {
        m_edit([&](Preset &preset) { preset.effort = value.toString(); });
    });
    fields->addWidget(new Field(QStringLiteral("Effort"), leadingRow({m_effort}),
                                Language::pick("Only has an effect on anthropic-style providers.",
                                    "Chỉ có tác dụng với nguồn AI kiểu anthropic.")));

    m_tokens = new PlainTextField(QString(), true);
    m_tokens->setFixedWidth(tokenFieldWidth);
    m_tokens->setAccessibleName(QStringLiteral("Max tokens"));
    connect(m_tokens, &QLineEdit::editingFinished, this, [this] {
        // Leaving the field or pressing Enter stores the number if parseTokens() accepts the text.
        // The field is then set from m_shownTokens either way: a rejected entry falls back to the
        // last value shown, and an accepted one appears only if m_edit has led to refresh() by
        // then.
        const auto tokens = PresetFields::parseTokens(m_tokens->text());
        if (tokens)
            m_edit([&](Preset &preset) { preset.maxTokens = *tokens; });
        // Set directly and not through showText(): after Enter the field still has the focus, and
        // showText() would leave the typed text in place.
        m_tokens->setText(PresetFields::tokenText(m_shownTokens));
    });
    fields->addWidget(new Field(QStringLiteral("Max tokens"), leadingRow({m_tokens})));

    m_chain = new PlainTextField(QString(), true);
    m_chain->setAccessibleName(Language::pick("Provider", "Nguồn AI"));
    // textEdited is emitted for the user's typing and not for setText(), so showing a chain from
    // refresh() writes nothing back.
    connect(m_chain, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_edit([&](Preset &preset) { PresetFields::setChainText(preset, text); }); });
    // While typing, the field keeps the text as typed; once left, it reads the stored chain back.
    connect(m_chain, &QLineEdit::editingFinished, this, [this] { m_chain->setText(m_shownChain); });
    m_chainRow = new Field(Language::pick("Provider", "Nguồn AI"), m_chain);
    fields->addWidget(m_chainRow);
    return group;
}

QWidget *ProcessingStage::buildCustom()
{
    auto *block = new QWidget;
    auto *lines = design::column(block, 8);
    auto *caption = new QHBoxLayout;
    caption->setSpacing(6);
    caption->addWidget(new Eyebrow(QStringLiteral("JavaScript")), 0, Qt::AlignVCenter);
    caption->addStretch(1);
    m_api = new MiniButton(QStringLiteral("API"), QStringLiteral("book"));
    connect(m_api, &QAbstractButton::clicked, this, &ProcessingStage::openAPI);
    caption->addWidget(m_api, 0, Qt::AlignVCenter);
    lines->addLayout(caption);
    m_script = new CodeEditor(scriptHeight, true);
    m_script->setAccessibleName(QStringLiteral("JavaScript"));
    m_script->textEdit()->setAccessibleName(QStringLiteral("JavaScript"));
    // Emptying the editor stores an empty string, not an absent script; refresh() shows both as an
    // empty editor.
    connect(m_script, &CodeEditor::textChanged, this,
            [this](const QString &text) { m_edit([&](Preset &preset) { preset.script = text; }); });
    lines->addWidget(m_script);
    lines->addWidget(note(Language::pick("JavaScript, run by the built-in JavaScriptCore — nothing to install.",
                              "JavaScript chạy bằng JavaScriptCore có sẵn — không cần cài gì.")));
    lines->addWidget(new Notice(Notice::Kind::warn,
                                Language::pick("A script runs as you: it reads files and calls the network. Do not paste "
                                    "code you do not trust.",
                                    "Script chạy với quyền của bạn: đọc ghi file, gọi mạng. Đừng dán code lạ.")));
    return block;
}

void ProcessingStage::refresh(const Preset &preset, const ProvidersConfig &providers)
{
    // openTest() works from these copies, so a test runs the preset as it was at the last refresh.
    m_preset = preset;
    m_providers = providers;
    const Processing mode = PresetFields::processing(preset);
    m_mode->setSelection(int(mode));
    m_reasoning->setVisible(mode == Processing::reasoning);
    m_custom->setVisible(mode == Processing::custom);

    m_counter->setText(L::promptCharCount(Graphemes::count(preset.systemPrompt)));
    m_instruction->setText(preset.systemPrompt);
    m_script->setText(preset.script.value_or(QString()));

    // m_advancedGroup stands for all the controls made by buildAdvanced(): without it they are
    // null and must not be touched.
    if (!m_advancedGroup)
        return;
    m_model->showModel(PresetFields::modelText(preset));
    // The models offered are those of the provider the preset tries first.
    const std::vector<ProviderConfig> chain = providers.resolve(preset.providerChain);
    // If the chain resolves to A and then B, the model field is given A; if it resolves to no
    // rows, the field is given no provider.
    m_model->setProvider(chain.empty() ? std::nullopt : std::optional(chain.front()));
    m_effort->setSelection(preset.effort);
    // The stored value is noted even when showText() leaves a focused field alone, so that the
    // editingFinished handler can put it in the field later. The same goes for m_shownChain.
    m_shownTokens = preset.maxTokens;
    showText(m_tokens, PresetFields::tokenText(preset.maxTokens));
    m_shownChain = PresetFields::chainText(preset);
    showText(m_chain, m_shownChain);
    const QString known = PresetFields::knownProviderIDs(providers);
    m_chain->setPlaceholderText(known);
    m_chainRow->setHint(L::chainHint(providers.activeLabels().join(QStringLiteral(" → ")), known));
}

// The card copies the preset and the providers but works on m_state.sample by reference, so what
// is typed there is still present the next time it is opened. Later refreshes do not reach a card
// that is already open.
void ProcessingStage::openTest()
{
    auto *card = new PresetTestCard(m_preset, m_providers, m_state.sample, m_services.runner);
    m_testPopover = Popover::open(m_test, card);
}

void ProcessingStage::openAPI()
{
    m_apiPopover = Popover::open(m_api, new ScriptAPICard(m_services.clipboard));
}

PresetTestCard *ProcessingStage::testCard() const
{
    // The QPointer turns null by itself once the popover is deleted. The cast is unchecked and
    // holds because openTest() is the one place that sets m_testPopover, with a PresetTestCard as
    // its content.
    return m_testPopover ? static_cast<PresetTestCard *>(m_testPopover->content()) : nullptr;
}

ScriptAPICard *ProcessingStage::apiCard() const
{
    return m_apiPopover ? static_cast<ScriptAPICard *>(m_apiPopover->content()) : nullptr;
}

} // namespace settings
