#pragma once

#include <QObject>

#include <memory>

struct HistoryEntry;
class QMenu;
class QSystemTrayIcon;

namespace app {

class AppController;

/// The tray icon and its menu: the listening state, the shortcuts, the history, the provider chain and the
/// commands reached from the tray. Built anew from the controller's state each time it opens. Main thread.
class StatusMenu final : public QObject {
    Q_OBJECT
public:
    /// Shows the icon with its menu; `app` outlives the menu.
    explicit StatusMenu(AppController &app);
    ~StatusMenu() override;

    /// Rebuilds the menu and icon from the current state.
    void refresh();
    QMenu *menu() const { return m_menu.get(); }
    QSystemTrayIcon *icon() const { return m_tray.get(); }

private:
    void refreshIcon();
    void addBindingLines(QMenu *menu) const;
    void addHistoryMenu(QMenu *menu);
    void addAdvancedMenu(QMenu *menu);
    void addProviderMenu(QMenu *menu);
    void openConfigFolder();
    void openProvidersFile();
    void copyOriginal(const HistoryEntry &entry);
    void clearHistory();
    void forgetCapabilities();
    void promptForKey(const QString &account);

    AppController &m_app;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
};

} // namespace app
