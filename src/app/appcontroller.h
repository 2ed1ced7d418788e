#pragma once

#include "app/pipelinethread.h"
#include "app/request.h"
#include "app/statusmenu.h"
#include "app/updates.h"
#include "design/appearancecontroller.h"
#include "input/permission.h"
#include "input/triggerclock.h"
#include "input/triggerengine.h"
#include "model/historystore.h"
#include "model/keybinding.h"
#include "model/presetstore.h"
#include "onboarding/onboardingwindow.h"
#include "presentation/chime.h"
#include "providers/modelcatalog.h"
#include "providers/providerrunner.h"
#include "providers/providersconfig.h"
#include "providers/secrets.h"
#include "providers/subscription.h"
#include "settings/plan/gatewaysignin.h"
#include "settings/settingswindow.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace platform {
class DesktopAppearance;
class GlobalHotKey;
class KeyboardHook;
class MachineCrypto;
class SystemPermissions;
class SystemSound;
} // namespace platform

namespace app {

/// The platform services the application runs on, owned by whoever starts it (the real ones in `main`,
/// fakes in tests); they outlive the controller.
struct AppServices {
    platform::KeyboardHook &keyboardHook;
    platform::GlobalHotKey &hotKey;
    platform::SystemPermissions &permissions;
    platform::SystemSound &sound;
    platform::DesktopAppearance &desktopAppearance;
    const platform::MachineCrypto &crypto;
    platform::RegionGrab &regionGrab;
    platform::TextRecognizer &recognizer;
    input::TextAccessServices &textAccess;
    /// Whether the desktop shows tray icons; without them the start says how to reach the application.
    bool trayAvailable = true;
};

/// The application: owns the trigger engine, the rescue hot key, the pipeline thread, the stores and the
/// status item; turns trigger events into requests, one at a time. Main thread.
class AppController final : public QObject {
    Q_OBJECT
public:
    explicit AppController(AppServices &services, QObject *parent = nullptr);
    ~AppController() override;

    /// The launch sequence: appearance, configuration, status item, rescue hot key, callbacks, listening.
    void launch();
    /// Loads bindings, presets and providers and hands bindings and chord keys to the engine.
    void reloadConfig();
    /// Starts the trigger engine and says in the HUD whether it runs.
    void startEngine();
    /// Stops listening when it runs, else starts it.
    void togglePaused();
    /// Another launch of the application asked this one to come forward.
    void reopen();
    /// A link handed to the application; the browser's sign-in link signs in, over the open onboarding or else
    /// in the Plan tab. False for a link that cannot sign in: one that is not a sign-in link (ignored) or whose
    /// token is empty (the user is told the sign-in failed); each is logged.
    bool openLink(const QString &link);
    /// Stops listening and quits, unless the user keeps unsaved settings open instead. Every quit the user
    /// asks for comes here.
    void quit();
    /// Quits without asking anything: the session or a signal ends the process and nobody is there to answer.
    /// Unsaved settings are left unsaved, and the log says so.
    void terminate();
    /// After a save of the settings: reloads the configuration and says whether everything was saved.
    void applySettings(const Status &saved);

    /// Reacts to one trigger event of the engine.
    void handle(const TriggerEvent &event);
    /// Starts a request for `preset` unless one runs.
    void run(const Preset &preset, TextSource source);
    bool isRequestRunning() const { return m_current != nullptr; }

    /// Accessibility works and a provider row has a stored key.
    bool isSetupComplete() const;
    /// Shows the onboarding window, refreshing the status menu when it closes.
    void presentOnboarding();
    /// The onboarding, made on first use.
    onboarding::OnboardingWindow &onboarding();
    /// Rebuilds the status menu and icon from the current state.
    void refreshMenu();
    QMenu *statusMenu() const { return m_statusMenu ? m_statusMenu->menu() : nullptr; }
    QSystemTrayIcon *statusItem() const { return m_statusMenu ? m_statusMenu->icon() : nullptr; }
    /// Reads the configuration from disk again and says in the HUD what it now holds, or what was not loaded.
    void reloadFromDisk();

    /// The tray's help with shortcuts and text access: the first time it also turns the desktop's accessibility
    /// support on; every time it shows the help, saying what it turned on.
    void showTextAccessHelp();

    /// Stores `key` for `account` (empty removes it) and says in the HUD what the store now holds.
    void saveKey(const QString &account, const QString &key);

    input::TriggerEngine &engine() { return m_engine; }
    PresetStore &presets() { return m_presets; }
    HistoryStore &history() { return m_history; }
    settings::SettingsWindow &settings() { return m_settings; }
    Updates &updates() { return m_updates; }
    settings::GatewaySignIn &signIn() { return m_signIn; }
    const QList<KeyBinding> &bindings() const { return m_bindings; }
    const ProvidersConfig &providers() const { return m_providers; }
    const Secrets &secrets() const { return m_secrets; }
    AppServices &services() { return m_services; }
    input::Permission &accessibility() { return m_accessibility; }

private:
    void installCallbacks();
    /// On a desktop without a tray: how to reach the application again and quit it.
    void tellNoTray();
    void armWhenGranted();
    void tellTaken(const QStringList &ids);
    /// Tells, in one failure HUD, which documents the last load left as they were; false when none.
    bool tellNotLoaded();
    QList<QPair<QString, QString>> presetRows() const;
    void requestEnded();

    AppServices &m_services;
    // Declaration order is construction order; teardown runs in reverse.
    design::AppearanceController m_appearance;
    input::SteadyTriggerClock m_clock;
    input::TriggerEngine m_engine;
    input::RescueHotKey m_rescue;
    input::Permission m_accessibility;
    PipelineThread m_pipeline;
    PresetStore m_presets;
    HistoryStore m_history;
    Secrets m_secrets;
    QNetworkAccessManager m_network;
    Updates m_updates{m_network};
    ProviderRunner m_runner;
    ModelCatalog m_catalog{m_network, m_secrets};
    // After what its tabs borrow, so that an open test run ends before the network goes.
    settings::SettingsWindow m_settings{m_presets, m_appearance};
    presentation::Chime m_chime;
    Subscription m_subscription{m_network, m_secrets};
    settings::GatewaySignIn m_signIn{m_subscription, m_settings.store(), m_chime};
    RequestServices m_requestServices;
    QList<KeyBinding> m_bindings;
    // Bindings the user was told another program holds, since the engine last started or the bindings were loaded.
    QStringList m_toldTaken;
    ProvidersConfig m_providers;
    // The user's messages for documents the last load could not use, which are kept as they were.
    QStringList m_notLoaded;
    QString m_providersNotLoaded;
    QTimer m_armTimer;
    // A sign-in link is being checked or asked about: later links (a browser sending it again, a flood) are
    // merged into it rather than each asking the user.
    bool m_linkSignInRunning = false;
    std::unique_ptr<StatusMenu> m_statusMenu;
    std::unique_ptr<onboarding::OnboardingWindow> m_onboarding;
    Request *m_current = nullptr;
};

} // namespace app
