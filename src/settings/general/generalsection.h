#pragma once

#include "presentation/previewitem.h"

#include <QScrollArea>

#include <functional>

class QAbstractButton;
class QCheckBox;
class SettingsStore;

namespace design {
class TextLabel;
}

namespace settings {

class CardCornerPicker;

/// The General tab: open at login, the corner of the result cards, the advanced options and the restore of the
/// default presets and shortcuts. The first three act at once and are never unsaved edits; the restore edits
/// the store. Main thread.
class GeneralSection : public QScrollArea {
    Q_OBJECT
public:
    using PreviewPosition = presentation::PreviewPosition;

    /// `moveCards` stores a picked corner and moves the cards on screen there.
    GeneralSection(SettingsStore &store, std::function<void(PreviewPosition)> moveCards, QWidget *parent = nullptr);

    /// Asks before the restore; true goes ahead. The default is a window-modal question.
    std::function<bool()> confirmReset;

    /// Replaces the store's presets and shortcuts with the built-in ones; the providers stay as they are.
    void resetToDefaults();

    QCheckBox *loginBox() const { return m_login; }
    QCheckBox *advancedBox() const { return m_advanced; }
    CardCornerPicker *cornerPicker() const { return m_picker; }
    QString swipeHint() const;
    QAbstractButton *resetButton() const { return m_reset; }

    /// The question asked before the restore, in the interface language.
    static QString resetQuestion();

signals:
    /// "Show advanced options" changed; the window's footer follows at once.
    void advancedChanged(bool shown);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void pickCorner(PreviewPosition corner);

    SettingsStore &m_store;
    std::function<void(PreviewPosition)> m_moveCards;
    QCheckBox *m_login;
    CardCornerPicker *m_picker;
    design::TextLabel *m_hint;
    QCheckBox *m_advanced;
    QAbstractButton *m_reset;
};

class SettingsNav;

/// The General tab of the settings window, on the window's store.
QWidget *buildGeneralTab(SettingsStore &store, SettingsNav &nav);

} // namespace settings
