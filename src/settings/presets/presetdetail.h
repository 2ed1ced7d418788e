#pragma once

#include "processingstage.h"

#include <QPointer>
#include <QScrollArea>

class QCheckBox;
class SettingsStore;

namespace design {
class Field;
class Notice;
class PlainTextField;
class Segmented;
class TriggerCaps;
class Keycap;
} // namespace design

namespace settings {

class LayerMap;
class OutputExample;

/// The editor of the selected preset, drawn as the path a request takes: its name, then 1 Input (the key that
/// runs it, and how the text is captured), 2 Processing and 3 Result. Every control writes straight into the
/// store's preset with that id, as an unsaved edit; nothing here writes a file. Advanced fields follow the
/// "showAdvanced" user default as it was when the editor was made (the settings window builds a tab anew each
/// time it is shown). The stages are built anew for each preset, which scrolls back to the top; what the editor
/// keeps meanwhile (the open advanced group, the set-aside script) carries over.
class PresetDetail : public QScrollArea {
    Q_OBJECT
public:
    explicit PresetDetail(SettingsStore &store, SettingsServices services = {}, QWidget *parent = nullptr);

    /// Edits the preset with `id`.
    void setPresetID(const QString &id);
    QString presetID() const { return m_id; }

    // The parts of the stages, for tests; null while no preset is shown.
    QLineEdit *nameField() const { return m_name; }
    LayerMap *keyMap() const { return m_keyMap; }
    design::Notice *conflictNotice() const { return m_conflict; }
    design::Notice *noLeaderNotice() const { return m_noLeader; }
    design::Notice *noKeyNotice() const { return m_noKey; }
    QWidget *routeLine() const { return m_route; }
    design::Keycap *routeKey() const { return m_routeKey; }
    design::Field *clipboardField() const { return m_clipboardField; }
    QCheckBox *clipboardBox() const { return m_clipboard; }
    ProcessingStage *processing() const { return m_processing; }
    design::Segmented *outputSwitch() const { return m_output; }
    design::Field *outputField() const { return m_outputField; }
    OutputExample *outputExample() const { return m_example; }

private:
    void rebuild();
    void refresh();
    std::optional<Preset> current() const;
    void edit(const std::function<void(Preset &)> &change);
    QWidget *buildNameStage();
    QWidget *buildInputStage();
    QWidget *buildResultStage();

    SettingsStore &m_store;
    const bool m_advanced;
    SettingsServices m_services;
    PresetEditorState m_state;
    QString m_id;
    QPointer<QWidget> m_stages;

    QLineEdit *m_name = nullptr;
    LayerMap *m_keyMap = nullptr;
    design::Notice *m_conflict = nullptr;
    design::Notice *m_noLeader = nullptr;
    design::Notice *m_noKey = nullptr;
    QWidget *m_route = nullptr;
    design::TriggerCaps *m_routeCaps = nullptr;
    design::Keycap *m_routeKey = nullptr;
    design::Field *m_clipboardField = nullptr;
    QCheckBox *m_clipboard = nullptr;
    ProcessingStage *m_processing = nullptr;
    design::Segmented *m_output = nullptr;
    design::Field *m_outputField = nullptr;
    OutputExample *m_example = nullptr;
};

} // namespace settings
