#pragma once

#include "model/keybinding.h"

#include <QScrollArea>

#include <optional>

class QCheckBox;
class QComboBox;
class QToolButton;

namespace design {
class CodeEditor;
class Notice;
class Segmented;
} // namespace design

namespace input {
class TriggerRecorder;
}

class SettingsStore;

namespace settings {

class RecorderPanel;
class TimingField;

/// The editor of one shortcut of the store, found by id: its trigger, action, preset, text source and
/// enabled flag, and with `advanced` the applications it applies to and its key timing. Every control writes
/// straight into the store, as an unsaved edit. Main thread.
class BindingDetail : public QScrollArea {
    Q_OBJECT
public:
    BindingDetail(SettingsStore &store, const QString &bindingId, bool advanced, input::TriggerRecorder &recorder,
                  QWidget *parent = nullptr);

    const QString &bindingId() const { return m_id; }

    // The controls, for tests.
    RecorderPanel *recorderPanel() const { return m_recorder; }
    design::Notice *conflictNotice() const { return m_conflict; }
    QComboBox *actionPicker() const { return m_action; }
    QComboBox *presetPicker() const { return m_preset; }
    QWidget *presetRow() const { return m_presetRow; }
    design::Segmented *sourcePicker() const { return m_source; }
    QCheckBox *enabledBox() const { return m_enabled; }
    QWidget *scopeCard() const { return m_scopeCard; }
    QComboBox *scopePicker() const { return m_scope; }
    design::Notice *emptyScopeNotice() const { return m_emptyScope; }
    QWidget *bundleRow() const { return m_bundleRow; }
    design::CodeEditor *bundleEditor() const { return m_bundles; }
    QWidget *timingCard() const { return m_timingCard; }
    QToolButton *timingToggle() const { return m_timingToggle; }
    QWidget *timingContent() const { return m_timingContent; }
    TimingField *holdField() const { return m_hold; }
    TimingField *doubleTapField() const { return m_doubleTap; }
    TimingField *leaderField() const { return m_leader; }
    QCheckBox *passthroughBox() const { return m_passthrough; }

    /// The identifiers of the bundle editor's text: one a line, trimmed, empty lines dropped.
    static QStringList bundleList(const QString &text);

private:
    std::optional<KeyBinding> binding() const;
    void edit(const std::function<void(KeyBinding &)> &change);
    void refresh();
    QWidget *mainCard();
    QWidget *scopeCardContent();
    QWidget *timingCardContent();

    SettingsStore &m_store;
    const QString m_id;
    RecorderPanel *m_recorder = nullptr;
    design::Notice *m_conflict = nullptr;
    QComboBox *m_action = nullptr;
    QComboBox *m_preset = nullptr;
    QWidget *m_presetRow = nullptr;
    design::Segmented *m_source = nullptr;
    QCheckBox *m_enabled = nullptr;
    QWidget *m_scopeCard = nullptr;
    QComboBox *m_scope = nullptr;
    design::Notice *m_emptyScope = nullptr;
    QWidget *m_bundleRow = nullptr;
    design::CodeEditor *m_bundles = nullptr;
    QWidget *m_timingCard = nullptr;
    QToolButton *m_timingToggle = nullptr;
    QWidget *m_timingContent = nullptr;
    TimingField *m_hold = nullptr;
    TimingField *m_doubleTap = nullptr;
    TimingField *m_leader = nullptr;
    QCheckBox *m_passthrough = nullptr;
};

} // namespace settings
