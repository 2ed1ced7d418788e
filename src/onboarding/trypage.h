#pragma once

#include "model/preset.h"
#include "model/profession.h"
#include "model/trigger.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QPlainTextEdit;
class Secrets;
class SettingsStore;

namespace design {
class Keycap;
}

namespace onboarding {

/// The keys the try-it page shows: the leader shortcut, then the preset's own key.
struct TryRoute {
    Trigger trigger;
    Preset preset;
};

/// The last page: a real text box in a drawn window, the keys to press on it, and the proof that a preset ran
/// on it. The trigger engine acts on our own key events while this page shows, so the real shortcut works here.
class TryPage : public QWidget {
    Q_OBJECT
public:
    TryPage(SettingsStore &store, Secrets *secrets, bool trusted, std::function<void(int page)> goTo,
            QWidget *parent = nullptr);

    /// The sentence full of typos that the box starts with.
    static QString sample(Profession::Value profession);
    /// The leader shortcut the trigger handling really arms on a selection, and a preset that owns its key:
    /// "fix" first, then the first that replaces the selection, then the first; absent when there is none.
    static std::optional<TryRoute> route(const SettingsStore &store);
    /// Whether a change of the box from `sample` to `text` shows that a preset ran on it.
    static bool proves(const QString &text, const QString &sample);

    bool proved() const { return m_proved; }
    /// Without a tray the page says once how to reach Tavrenix.
    void setTrayAvailable(bool available);
    /// X11 input came or went while the page shows.
    void setTrusted(bool trusted);
    /// Brings the requirement row and the keys up to date with the store, the stored keys and the trust; the
    /// store's changes call it by themselves.
    void refresh();
    QPlainTextEdit *box() const { return m_box; }
    /// The requirement row shown, if any.
    QAbstractButton *blocker() const { return m_blocker; }
    QCheckBox *openAtLogin() const { return m_openAtLogin; }
    QList<design::Keycap *> keys() const { return m_keys; }
    /// Whether the key demonstration is waiting for its next step.
    bool isDemoRunning() const { return m_demo.isActive(); }

signals:
    void provedChanged(bool proved);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setProved(bool proved);
    void lightKeys();
    void demoStep();
    void startDemo();

    SettingsStore &m_store;
    Secrets *m_secrets;
    bool m_trusted;
    std::function<void(int page)> m_goTo;
    QString m_sample;
    /// What the requirement row and the keys show now, to rebuild them only on a change.
    std::optional<QString> m_requirementShown;
    std::optional<QString> m_routeShown;
    QWidget *m_requirementSlot = nullptr;
    QWidget *m_keysSlot = nullptr;
    QWidget *m_noTray = nullptr;
    bool m_proved = false;
    QWidget *m_startHeading = nullptr;
    QWidget *m_doneHeading = nullptr;
    QPlainTextEdit *m_box = nullptr;
    QAbstractButton *m_blocker = nullptr;
    QCheckBox *m_openAtLogin = nullptr;
    QWidget *m_window = nullptr;
    QWidget *m_badge = nullptr;
    QList<design::Keycap *> m_keys;
    int m_down = 0;
    QTimer m_demo;
};

} // namespace onboarding
