#pragma once

#include "model/keybinding.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class PresetStore;
class QVBoxLayout;
class SettingsStore;

namespace design {
class IconButton;
}

namespace input {
class TriggerRecorder;
}

namespace settings {

class BindingDetail;
class RowShell;
class SettingsNav;
class Sidebar;

/// The Shortcuts tab: the store's shortcuts in their order on the left, with add and delete, and the editor of
/// the selected one on the right. Every change is an unsaved edit of the store. Main thread.
class BindingsSection : public QWidget {
    Q_OBJECT
public:
    /// `inUse` names the presets in the summaries; `taken` gives the ids of the shortcuts another program holds.
    BindingsSection(SettingsStore &store, const PresetStore &inUse, input::TriggerRecorder &recorder,
                    std::function<QStringList()> taken = {}, QWidget *parent = nullptr);

    /// The one-line summary of what `binding` does.
    QString describe(const KeyBinding &binding) const;

    const std::optional<QString> &selection() const { return m_selection; }
    void select(const std::optional<QString> &id);
    /// Appends a new shortcut and selects it.
    void add();
    /// Removes the selected shortcut and selects the one after it, else the one before, else none.
    void removeSelected();
    /// Draws the rows again, for marks that come from outside the store (taken shortcuts).
    void refreshRows() { rebuildRows(); }

    // For tests.
    QList<QWidget *> rows() const;
    design::IconButton *addButton() const { return m_add; }
    design::IconButton *deleteButton() const { return m_delete; }
    BindingDetail *detail() const;
    QWidget *placeholder() const { return m_placeholder; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::optional<int> index() const;
    void rebuildRows();
    void showDetail();

    SettingsStore &m_store;
    const PresetStore &m_inUse;
    input::TriggerRecorder &m_recorder;
    std::function<QStringList()> m_taken;
    std::optional<QString> m_selection;
    Sidebar *m_sidebar;
    QList<QPointer<RowShell>> m_rows;
    design::IconButton *m_add;
    design::IconButton *m_delete;
    QVBoxLayout *m_detailLayout;
    QPointer<BindingDetail> m_detail;
    QWidget *m_placeholder;
};

/// The Shortcuts tab of the settings window, on the window's store.
QWidget *buildShortcutsTab(SettingsStore &store, SettingsNav &nav);

} // namespace settings
