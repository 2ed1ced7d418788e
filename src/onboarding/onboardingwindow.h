#pragma once

#include "onboarding/gatewayservices.h"
#include "onboarding/templatechoice.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;
class Secrets;
class SettingsStore;
struct ProvidersConfig;

namespace platform {
class SystemPermissions;
}

namespace onboarding {

class OnboardingView;

/// The first-run window: decides the page it opens on, builds it on show and lets it go on every close, and
/// carries out Later, Done and a newly granted permission. The application keeps one for the life of the process and
/// shares the settings window's editing store with it, so both hold one set of unsaved edits. Main thread.
class OnboardingWindow final : public QObject {
    Q_OBJECT
public:
    OnboardingWindow(SettingsStore &store, platform::SystemPermissions &permissions, QObject *parent = nullptr);
    ~OnboardingWindow() override;

    /// Runs at the end of every close.
    std::function<void()> onClose;
    /// Ctrl+Q in the window: the application's quit.
    std::function<void()> onQuit;
    /// The account services the connect-AI page uses; set before the first show().
    GatewayServices gateway;
    /// False on a desktop that shows no tray icons: the walkthrough then says what still works.
    bool trayAvailable = true;

    /// Builds the window and brings it to the front; after a close it comes back on the page it was closed on.
    /// A store without unsaved edits is reloaded first.
    void show();

    /// The window while it is open; absent before the first show() and after a close, which gives its memory
    /// back.
    QWidget *window() const;
    OnboardingView *view() const { return m_view; }

    /// True exactly while the try-it page is the page of an open window: the trigger engine then acts on our
    /// own key events, so the shortcut can be tried on the page's text box.
    static inline bool isTryStepShowing = false;
    /// Set once the application has agreed to quit: a close from then on keeps the resume step.
    static inline bool isTerminating = false;

    /// The page stored while the window was open, when a quit interrupted it.
    static std::optional<int> resumeStep();
    /// The page a new window opens on: the resume step brought into the pages' range, and the permission page
    /// instead of a later one while Accessibility is missing.
    static int startPage(std::optional<int> resumeStep, bool trusted);
    /// Accessibility works and some provider can answer (hasUsableProvider).
    static bool isReady(const ProvidersConfig &providers, platform::SystemPermissions &permissions,
                        const Secrets &secrets);
    /// Some enabled row has its key stored, or is an OpenAI-compatible server that needs no key (no key name).
    static bool hasUsableProvider(const ProvidersConfig &providers, const Secrets &secrets);
    /// Whether the launch opens the window: a quit interrupted it, or setup is not complete and was not put
    /// off with Later; otherwise only when TAVRENIX_OPEN_ONBOARDING is "1".
    static bool opensAtLaunch(bool ready);

private:
    class Frame;

    void create();
    void snooze();
    void finish();
    void granted();
    /// The work common to every close.
    void cleanUp();

    SettingsStore &m_store;
    platform::SystemPermissions &m_permissions;
    std::unique_ptr<Frame> m_window;
    // A closed window on its way out, which must not outlive the store it shows.
    QPointer<QWidget> m_closing;
    OnboardingView *m_view = nullptr;
    // The AI service picked on the connect page, kept across closes of the window.
    TemplateChoice m_choice;
    // A window was shown before: the next one opens on the page that one was closed on.
    bool m_shownBefore = false;
};

} // namespace onboarding
