#pragma once

#include "model/appearance.h"
#include "settingsservices.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;
class SettingsStore;

namespace design {
class PillButton;
class TextButton;
} // namespace design

namespace settings {

class SettingsNav;

/// The whole content of the settings window: a header with the brand, the tab switcher and the language
/// and appearance pickers; the chosen tab, built anew at every tab change; a footer with the unsaved-edits
/// status and Discard changes, Save and Close.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        /// The Close button.
        std::function<void()> close;
        /// The appearance picker's choice, to be stored and applied to the application.
        std::function<void(Appearance::Value)> setAppearance;
        /// What the tabs borrow from the running application.
        SettingsServices services = {};
    };

    SettingsView(SettingsStore &store, SettingsNav &nav, Hooks hooks, QWidget *parent = nullptr);

    /// The tab content shown now.
    QWidget *tabContent() const { return m_content; }

    /// Saves the store; the saved mark shows when every document was written.
    void save();
    /// Asks whether to throw away every unsaved edit, and does so on the destructive answer.
    void confirmDiscard();

signals:
    /// The user chose another interface language; every text of the view was built anew in it.
    void languageChanged();

protected:
    bool focusNextPrevChild(bool next) override;

private:
    /// Builds header, content and footer in the resolved language, replacing what was there.
    void rebuild();
    QWidget *buildHeader();
    QWidget *buildFooter();
    void showSection();
    void refreshFooter();
    void chooseLanguage(int value);

    SettingsStore &m_store;
    SettingsNav &m_nav;
    Hooks m_hooks;
    QDateTime m_savedAt;
    Appearance::Value m_appearance;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_contentSlot = nullptr;
    QPointer<QWidget> m_content;
    QWidget *m_unsaved = nullptr;
    QWidget *m_saved = nullptr;
    QWidget *m_savedCheck = nullptr;
    QWidget *m_folder = nullptr;
    QWidget *m_language = nullptr;
    design::TextButton *m_close = nullptr;
    design::TextButton *m_discard = nullptr;
    design::PillButton *m_save = nullptr;
    int m_shownSection = -1;
};

} // namespace settings
