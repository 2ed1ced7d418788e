#pragma once

#include "input/permission.h"
#include "onboarding/gatewayservices.h"
#include "onboarding/permissionpage.h"
#include "onboarding/templatechoice.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class SettingsStore;

namespace design {
class Notice;
class PillButton;
class TextButton;
} // namespace design

namespace platform {
class SystemPermissions;
}

namespace onboarding {

class StepRail;
class Glow;
class Burst;

/// The onboarding window's content: the current page over the footer (Later, Back, Next or Done, and the step
/// rail), the slide between pages, and a once-a-second look at the two permissions while it shows. Its own
/// state (permissions seen, the direction of the last move) lives as long as the window.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onSnooze;
        std::function<void()> onFinish;
        std::function<void()> onGranted;
    };
    /// Without `gateway` the connect-AI page shows its title only.
    OnboardingView(SettingsStore &store, platform::SystemPermissions &permissions, Actions actions,
                   TemplateChoice &choice, const GatewayServices &gateway = {}, QWidget *parent = nullptr);

    /// Whether the desktop shows tray icons; without them the try-it page says how to reach Tavrenix.
    void setTrayAvailable(bool available);

    /// Moves to `target` on the next turn of the event loop, sliding forwards or backwards.
    void goTo(int target);
    /// Says above the footer why the last step failed, until the page changes.
    void showFailure(const QString &reason);
    QString failureText() const;
    /// One look at the permissions, as the poll takes it every second.
    void pollPermissions();

    bool trusted() const { return m_trusted; }
    /// The page showing now (the incoming one while a slide runs).
    QWidget *currentPage() const { return m_page; }
    PermissionPage *permissionPage() const { return m_permissionPage; }
    design::PillButton *nextButton() const { return m_next; }
    design::PillButton *doneButton() const { return m_done; }
    design::TextButton *backButton() const { return m_back; }
    design::TextButton *laterButton() const { return m_later; }
    StepRail *stepRail() const { return m_rail; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildFooter();
    QWidget *makePage(int page);
    /// A page showing only its title.
    QWidget *titledPage(const QString &title);
    /// Shows the state's page, sliding the previous one out.
    void showPage(int page, bool animated);
    void updateFooter();
    void focusDefaultButton();
    void pressNext();
    void turnOnText();
    void placePage(QWidget *page) const;

    SettingsStore &m_store;
    platform::SystemPermissions &m_permissions;
    Actions m_actions;
    input::Permission m_screenRecording;
    bool m_trusted;
    bool m_canRecord;
    bool m_forward = true;
    bool m_trayAvailable = true;
    QTimer m_poll;
    QWidget *m_pageArea = nullptr;
    QWidget *m_page = nullptr;
    QPointer<PermissionPage> m_permissionPage;
    design::TextButton *m_later = nullptr;
    design::TextButton *m_back = nullptr;
    design::PillButton *m_next = nullptr;
    design::PillButton *m_done = nullptr;
    StepRail *m_rail = nullptr;
    Glow *m_glow = nullptr;
    Burst *m_burst = nullptr;
    design::Notice *m_failure = nullptr;
    GatewayServices m_gateway;
    TemplateChoice &m_choice;
};

} // namespace onboarding
