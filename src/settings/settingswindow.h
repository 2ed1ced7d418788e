#pragma once

#include "settingsnav.h"
#include "settingsservices.h"
#include "settingsstore.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class PresetStore;
class QMessageBox;
class QWidget;

namespace design {
class AppearanceController;
}

namespace settings {

class SettingsView;

/// The one settings window and the editing store behind it: opens the window at a chosen tab, mirrors unsaved
/// edits in the window's edited mark, and asks whether to save before a close or a quit would lose them.
/// The application keeps one for the life of the process; main thread only.
class SettingsWindow final : public QObject {
    Q_OBJECT
public:
    SettingsWindow(const PresetStore &inUse, design::AppearanceController &appearance, QObject *parent = nullptr);
    ~SettingsWindow() override;

    /// The application's quit, for Ctrl+Q while the window has the focus.
    std::function<void()> onQuit;
    /// What the tabs borrow from the running application; given before the window is first shown.
    SettingsServices services;

    SettingsStore &store() { return m_store; }
    SettingsNav &nav() { return m_nav; }

    /// Opens or brings forward the window, at `tab` when given. A store without unsaved edits is reloaded
    /// first, so the window shows the configuration in use.
    void show(std::optional<int> tab = std::nullopt);
    /// Whether the application may quit now: with unsaved edits it shows the window and asks Save, Don't save
    /// or Cancel; false on Cancel or when saving failed.
    bool shouldQuit();
    /// The Close button: hides the window, asking first when there are unsaved edits.
    void requestClose();

    /// The window while it is open; absent before the first show() and after a close, which gives its memory
    /// back (the tab it showed is kept for the next show()).
    QWidget *window() const;
    SettingsView *view() const { return m_view; }

private:
    class Frame;
    enum Answer { save, dontSave, cancel };

    void create();
    /// Commits a value typed into the focused field and not yet committed, so that the store holds it.
    void commitTypedValue();
    void retitle();
    /// The save question, not yet shown.
    QMessageBox *saveAlert(QWidget *parent) const;
    static Answer answerOf(QMessageBox *alert);
    /// Acts on the answer to the window's save question.
    void confirm(Answer answer);
    void hideWindow();
    /// Lets the closed window go once its events are done.
    void release();

    SettingsStore m_store;
    SettingsNav m_nav;
    design::AppearanceController &m_appearance;
    std::unique_ptr<Frame> m_window;
    // A closed window on its way out, which must not outlive the store and navigation it shows.
    QPointer<QWidget> m_closing;
    SettingsView *m_view = nullptr;
    QPointer<QMessageBox> m_sheet;
};

} // namespace settings
