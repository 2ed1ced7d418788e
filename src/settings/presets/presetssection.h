#pragma once

#include "presetdrag.h"
#include "settings/settingsservices.h"

#include <QMap>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QVBoxLayout;
class SettingsStore;

namespace design {
class IconButton;
} // namespace design

namespace settings {

class PresetDetail;
class PresetRow;

/// The Presets tab: the store's presets in file order on the left, with add, duplicate and delete, a count and
/// reordering by dragging a row; the editor of the selected preset (or a placeholder) on the right. The order
/// matters: when presets share a key the earlier one fires, and every clashing row carries a warning mark. All
/// edits stay in the store until the window saves. The selection is a preset id; the tab starts on the first
/// preset each time it is made.
class PresetsSection : public QWidget {
    Q_OBJECT
public:
    explicit PresetsSection(SettingsStore &store, SettingsServices services = {}, QWidget *parent = nullptr);

    QString selection() const { return m_selection; }
    void select(const QString &id);

    void addPreset();
    void duplicateSelected();
    void deleteSelected();

    // For tests.
    QWidget *rowOf(const QString &id) const;
    bool rowHasConflictMark(const QString &id) const;
    QString rowKeyLabel(const QString &id) const;
    QWidget *rowList() const { return m_rowList; }
    PresetDetail *detail() const { return m_detail; }
    QWidget *placeholder() const { return m_placeholder; }
    design::IconButton *addButton() const { return m_add; }
    design::IconButton *duplicateButton() const { return m_duplicate; }
    design::IconButton *deleteButton() const { return m_delete; }
    QLabel *countLabel() const { return m_count; }
    const PresetDrag &drag() const { return m_drag; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildList();
    void rebuildRows();
    void refresh();
    int selectedIndex() const;
    QStringList ids() const;
    void recordFrames();
    void dragMoved(const QString &id, QPointF location);
    void drop();
    void placeRows(bool animateDisplaced);

    SettingsStore &m_store;
    QString m_selection;
    PresetDrag m_drag;
    QPointF m_pressAt;
    QString m_pressedID;

    QWidget *m_rowList = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QMap<QString, PresetRow *> m_rowByID;
    design::IconButton *m_add = nullptr;
    design::IconButton *m_duplicate = nullptr;
    design::IconButton *m_delete = nullptr;
    QLabel *m_count = nullptr;
    QStackedWidget *m_detailArea = nullptr;
    PresetDetail *m_detail = nullptr;
    QWidget *m_placeholder = nullptr;
};

} // namespace settings
