#pragma once

#include "model/preset.h"
#include "presetstage.h"
#include "providers/providersconfig.h"
#include "settings/settingsservices.h"

#include <QPointer>

#include <functional>

class QLineEdit;

namespace design {
class CodeEditor;
class Disclosure;
class Popover;
class Field;
class Segmented;
class TextLabel;
} // namespace design

namespace settings {

class MiniButton;
class ModelField;
class PresetTestCard;
class ScriptAPICard;

/// What the preset editor keeps while it is shown, across changes of the selected preset.
struct PresetEditorState {
    /// The "Model and advanced" group is open.
    bool showAdvanced = false;
    /// The script set aside by the last switch from a script to AI instructions.
    QString stashedScript;
    /// The test card's sample text, kept while its popover is closed.
    QString sample;
};

/// Stage 2 of the preset editor: the switch between AI instructions and a script, and below it either the
/// instruction (with model, effort, token limit and provider chain when advanced options are on) or the script.
/// Every control writes through `edit` at once.
class ProcessingStage : public PresetStage {
    Q_OBJECT
public:
    using Edit = std::function<void(const std::function<void(Preset &)> &)>;

    ProcessingStage(bool advanced, PresetEditorState &state, Edit edit, SettingsServices services = {},
                    QWidget *parent = nullptr);

    /// Shows `preset` and the provider rows; fields the user is typing in keep their text.
    void refresh(const Preset &preset, const ProvidersConfig &providers);

    design::Segmented *modeSwitch() const { return m_mode; }
    design::CodeEditor *instructionEditor() const { return m_instruction; }
    design::CodeEditor *scriptEditor() const { return m_script; }
    design::TextLabel *counter() const { return m_counter; }
    /// Null unless advanced options are on.
    design::Disclosure *advancedGroup() const { return m_advancedGroup; }
    ModelField *modelField() const { return m_model; }
    MiniButton *testButton() const { return m_test; }
    MiniButton *apiButton() const { return m_api; }
    /// The open test card; null while its popover is closed.
    PresetTestCard *testCard() const;
    /// The open script API card; null while its popover is closed.
    ScriptAPICard *apiCard() const;
    /// Opens the test card (the Test button's action).
    void openTest();
    /// Opens the script API card (the API button's action).
    void openAPI();
    design::Segmented *effortSwitch() const { return m_effort; }
    QLineEdit *tokenField() const { return m_tokens; }
    QLineEdit *chainField() const { return m_chain; }
    design::Field *chainRow() const { return m_chainRow; }
    QWidget *instructionBlock() const { return m_reasoning; }
    QWidget *scriptBlock() const { return m_custom; }

private:
    QWidget *buildReasoning(bool advanced);
    QWidget *buildAdvanced();
    QWidget *buildCustom();

    PresetEditorState &m_state;
    Edit m_edit;
    SettingsServices m_services;
    Preset m_preset;
    ProvidersConfig m_providers;
    MiniButton *m_test = nullptr;
    MiniButton *m_api = nullptr;
    QPointer<design::Popover> m_testPopover;
    QPointer<design::Popover> m_apiPopover;
    design::Segmented *m_mode = nullptr;
    QWidget *m_reasoning = nullptr;
    QWidget *m_custom = nullptr;
    design::TextLabel *m_counter = nullptr;
    design::CodeEditor *m_instruction = nullptr;
    design::CodeEditor *m_script = nullptr;
    design::Disclosure *m_advancedGroup = nullptr;
    ModelField *m_model = nullptr;
    design::Segmented *m_effort = nullptr;
    QLineEdit *m_tokens = nullptr;
    QLineEdit *m_chain = nullptr;
    design::Field *m_chainRow = nullptr;
    qint64 m_shownTokens = -1;
    QString m_shownChain;
};

} // namespace settings
