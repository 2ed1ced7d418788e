#pragma once

#include "providerdrag.h"
#include "settings/providertemplate.h"
#include "settings/settingsservices.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QMenu;
class QScrollArea;
class QVBoxLayout;
class SettingsStore;

namespace design {
class IconButton;
class MotionEffect;
class SpringValue;
} // namespace design

namespace settings {

class ProviderDetail;
class RowShell;
class SettingsNav;

/// The Providers tab: the provider rows in chain order on the left, each with the place at which the chain
/// tries it (or "skipped" when it is off), reordered with the arrows or by dragging; the editor of the
/// selected row on the right. Every change here waits for the store's Save, except keys, which the editor
/// stores at once. The selection is a row id; the tab starts on the first row each time it is made.
class ProvidersSection : public QWidget {
    Q_OBJECT
public:
    ProvidersSection(SettingsStore &store, SettingsNav &nav, SettingsServices services = {}, QWidget *parent = nullptr);

    QString selection() const { return m_selection; }
    void select(const QString &id);

    /// Appends a row made from `from` (never reusing an id whose key account still holds a key) and selects it.
    void addProvider(ProviderTemplate::Value from);
    void moveUp();
    void moveDown();
    /// Deletes the selected row (never the managed one), drops it from every preset's chain and selects its
    /// neighbour. Its stored key goes with the next Save, unless another row still uses its key name.
    void deleteSelected();

    /// The pointer has travelled `travel` points down since it was pressed on the row `id` (4 or more starts
    /// a drag of that row).
    void dragMoved(const QString &id, double travel);
    /// The button was released on the row `id`: a drag of it ends by moving the row where it would land.
    void dragEnded(const QString &id);
    const ProviderDrag &drag() const { return m_drag; }
    std::optional<QString> dragging() const { return m_dragging; }

    // For tests.
    RowShell *rowOf(const QString &id) const { return m_rowByID.value(id); }
    /// The order mark of the row `id`: its place in the chain, or "skipped".
    QString badgeOf(const QString &id) const;
    /// How far the row `id` is drawn from its place now.
    double shiftOf(const QString &id) const;
    ProviderDetail *detail() const;
    QWidget *hint() const { return m_hint; }
    design::IconButton *addButton() const { return m_add; }
    QMenu *addMenu() const { return m_addMenu; }
    design::IconButton *upButton() const { return m_up; }
    design::IconButton *downButton() const { return m_down; }
    design::IconButton *deleteButton() const { return m_delete; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildList();
    QWidget *buildRow(const QString &id, int position);
    void rebuildRows();
    void refresh();
    std::optional<int> index() const;
    QStringList ids() const;
    void swap(int from, int to);
    void placeRows();
    void drop();

    SettingsStore &m_store;
    SettingsNav &m_nav;
    SettingsServices m_services;
    QString m_selection;
    std::optional<QString> m_dragging;
    ProviderDrag m_drag;
    QString m_pressedID;
    double m_pressedY = 0;

    QWidget *m_rowsHost = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QList<RowShell *> m_rowList;
    /// How far each row is drawn from its place during a drag.
    QHash<RowShell *, design::SpringValue *> m_shifts;
    QHash<RowShell *, QPointer<design::MotionEffect>> m_poses;
    QHash<QString, RowShell *> m_rowByID;
    QHash<QString, QString> m_badgeByID;
    design::IconButton *m_add = nullptr;
    QMenu *m_addMenu = nullptr;
    design::IconButton *m_up = nullptr;
    design::IconButton *m_down = nullptr;
    design::IconButton *m_delete = nullptr;
    QVBoxLayout *m_detailColumn = nullptr;
    ProviderDetail *m_detail = nullptr;
    QWidget *m_hint = nullptr;
};

/// The Providers tab of the settings window.
QWidget *buildProvidersTab(SettingsStore &store, SettingsNav &nav, const SettingsServices &services = {});

} // namespace settings
