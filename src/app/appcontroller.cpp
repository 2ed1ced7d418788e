/*
 * Turns keyboard triggers into requests on the selected or recognised text, and keeps the engine,
 * the tray menu and the windows in step with the stored configuration. After construction launch()
 * does the real start: it loads the documents through reloadConfig(), sets the callbacks, then
 * starts the engine or polls until access is granted. Trigger events arrive in handle(), which
 * shows a message or goes on to run(); there a non-null m_current keeps a second request out until
 * requestEnded() clears it. A save in the settings and a reload from disk pass through
 * reloadConfig() too, so the engine and the copies held here change together.
 */
#include "app/appcontroller.h"

#include "app/installation.h"
#include "app/installfolderoffer.h"
#include "input/capabilitystore.h"
#include "input/triggerrecorder.h"
#include "model/config.h"
#include "model/keynames.h"
#include "model/language.h"
#include "model/messages.h"
#include "onboarding/onboardingstate.h"
#include "platform/clipboard.h"
#include "platform/keyboardhook.h"
#include "platform/log.h"
#include "platform/systempermissions.h"
#include "platform/userdefaults.h"
#include "presentation/hud.h"
#include "presentation/preview.h"
#include "presentation/resultviewer.h"

#include <QApplication>
#include <QMessageBox>
#include <QSet>

namespace app {

using namespace std::chrono_literals;
using presentation::HUD;
using presentation::HUDModel;

namespace {

// How often the wait for the permission looks again; the timer stops once the engine has started.
constexpr auto armPollInterval = 1000ms;

} // namespace

// Wiring alone: no document is read and no key is listened to before launch(). The callbacks
// handed to the requests capture `this` or fetch a shared window when they are called.
AppController::AppController(AppServices &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_appearance(services.desktopAppearance)
    , m_engine(services.keyboardHook, m_clock)
    , m_rescue(services.hotKey)
    , m_accessibility(input::Permission::Kind::accessibility, services.permissions)
    , m_secrets(services.crypto)
    , m_runner(m_network, m_secrets)
    , m_chime(services.sound)
    , m_requestServices{services.textAccess, services.regionGrab, services.recognizer, m_pipeline, m_engine,
                        m_runner,           m_history,          m_chime,               HUD::shared(),
                        [](const QString &title, const QString &provider, const QString &text, qint64 elapsedMs) {
                            // The viewer is looked up when a result arrives, not while this
                            // controller is being built.
                            presentation::ResultViewer::shared().show(title, provider, text, elapsedMs);
                        },
                        [](const presentation::PreviewItem &item) { presentation::Preview::shared().push(item); },
                        [this](int tab) { m_settings.show(tab); }}
{
    // Set up here but left stopped; armWhenGranted() starts it.
    m_armTimer.setInterval(armPollInterval);
    connect(&m_armTimer, &QTimer::timeout, this, [this] {
        // The engine must really start before the timer stops: with the permission granted but the
        // start refused, the next tick tries again, without a message each second. startEngine()
        // then brings the message and the menu up to date.
        if (m_services.permissions.accessibilityGranted() && m_engine.start()) {
            m_armTimer.stop();
            startEngine();
        }
    });
    // The onboarding and the settings window use this same m_signIn, so its end clears the flag
    // wherever the sign-in began and however it turned out. Without this, openLink() would turn
    // later sign-in links away for the rest of the session.
    connect(&m_signIn, &settings::GatewaySignIn::finished, this, [this] { m_linkSignInRunning = false; });
    // The box is modal: the call comes back once the user has closed it, while events go on being
    // served.
    m_accessibility.showInstructions = [](const QString &text) {
        QMessageBox::information(nullptr, QStringLiteral("Tavrenix"), text);
    };
}

AppController::~AppController()
{
    // As a child of this object the request would otherwise be deleted by QObject's destructor,
    // which runs after the members here are gone. Deleting null does nothing, so an idle
    // controller needs no check.
    delete m_current; // before the runner and the pipeline it uses
    m_engine.stop();
    // The recorder is shared and can outlive this controller, while feedRecorder() tied it to
    // m_engine; the hooks are emptied so that it does not call into an engine that no longer
    // exists.
    auto &recorder = input::TriggerRecorder::shared();
    recorder.onStart = nullptr;
    recorder.onStop = nullptr;
    recorder.canRecord = nullptr;
}

// The order matters: the folder is repaired first, the configuration is loaded before the menu and
// the engine use it, the callbacks are set before the engine can report anything, and load
// failures are told at the end.
void AppController::launch()
{
    // An update cut short (a crash, a kill, a power cut) is put right before anything looks at the folder.
    for (const QString &folder : QSet<QString>{Installation::defaultFolder(), m_updates.updater().installFolder}) {
        // The updater's folder may be empty and is then skipped; when it equals the default
        // folder, the set holds it once and it is repaired once.
        if (!folder.isEmpty())
            Installation::recoverInterruptedUpdates(folder);
    }
    // An accepted move ends the launch here, before the menu, the rescue key or the engine exists.
    if (InstallFolderOffer move; move.isNeeded() && move.offer()) {
        quit();
        return;
    }
    // A settings file that a write would not keep whole (comments, say) is kept as it was at start, as a
    // document that could not be loaded is, and the user is told below.
    const bool settingsFileKept = !platform::UserDefaults::rewriteKeepsFile();
    m_appearance.apply(Appearance::current());
    // Rewrites an unrecognised stored corner as the bottom right it is read as.
    const presentation::PreviewPosition corner = presentation::PreviewPosition::current();
    // A file that must stay as it is gets no write for the corner: the preview is merely moved
    // there for this session.
    if (settingsFileKept)
        presentation::Preview::shared().moveTo(corner);
    else
        presentation::Preview::shared().changePosition(corner);
    // Comes before the messages added further down, because it empties m_notLoaded, and before the
    // engine starts, so that it starts with its bindings and chords.
    reloadConfig();
    m_statusMenu = std::make_unique<StatusMenu>(*this);
    // The hot key's callback may be called after this object is gone; the pointer is null by then
    // and the press does nothing.
    QPointer<AppController> self(this);
    // Registered through the hot key service and not through m_engine, so it can still start the
    // engine again while that one is stopped.
    m_rescue.install(input::RescueHotKey::defaultKeyCode, input::RescueHotKey::defaultModifiers, [self] {
        if (self)
            self->togglePaused();
    });
    // Before the engine starts, so that a shortcut refused at the first grab reaches tellTaken().
    installCallbacks();
    if (m_services.permissions.accessibilityGranted()) {
        startEngine();
    } else {
        // The launch goes on without the engine: menu, settings and onboarding work while the
        // timer waits for the permission.
        armWhenGranted();
        refreshMenu();
    }
    if (qEnvironmentVariable("TAVRENIX_OPEN_SETTINGS") == QStringLiteral("1"))
        m_settings.show();
    if (onboarding::OnboardingWindow::opensAtLaunch(isSetupComplete()))
        presentOnboarding();
    tellNoTray();
    m_updates.schedule();
    // The history and what was learned about applications are read now too, so that a broken one is told
    // with the other documents rather than only logged when it is first needed.
    for (const QString &message : {m_history.notLoaded(), m_services.textAccess.capabilities.notLoaded()}) {
        if (!message.isEmpty())
            m_notLoaded << message;
    }
    if (settingsFileKept)
        m_notLoaded << Language::pick(
            QStringLiteral("Tavrenix.conf holds lines that writing it would drop, such as comments, so it is kept as "
                           "it was; the next change of a setting first copies it to Tavrenix.conf.broken."),
            QStringLiteral("Tavrenix.conf có dòng sẽ mất khi ghi lại, như dòng chú thích, nên file được giữ nguyên; "
                           "lần đổi cài đặt tới sẽ chép nó sang Tavrenix.conf.broken trước."));
    // Last, since a new message takes the place of the one on screen: a document that failed to
    // load matters more than "running".
    tellNotLoaded();
}

// Silent when there is a tray. Called at launch and again when the onboarding closes.
void AppController::tellNoTray()
{
    if (!m_services.trayAvailable)
        HUD::shared().show(hudMessage(L::noTrayTitle(), L::noTrayBody(), HUDModel::Tone::neutral), 10s);
}

// Returns whether a message was shown, so that reloadFromDisk() can leave out its success message.
// The list is kept here; reloadConfig() empties it.
bool AppController::tellNotLoaded()
{
    if (m_notLoaded.isEmpty())
        return false;
    HUD::shared().show(hudMessage(Language::pick(QStringLiteral("Some settings could not be loaded"),
                                                 QStringLiteral("Không nạp được một phần cấu hình")),
                                  m_notLoaded.join(QLatin1Char(' ')), HUDModel::Tone::failure),
                       8s);
    return true;
}

void AppController::installCallbacks()
{
    // `this` needs no guard in the engine's callbacks: the engine is a member, and the destructor
    // stops it first.
    m_engine.onEvent = [this](const TriggerEvent &event) { handle(event); };
    // The user is told about new refusals alone, but the settings window is notified at each
    // report and then asks the engine for the current list.
    m_engine.onUnavailable = [this](const QStringList &ids) {
        tellTaken(ids);
        emit m_settings.nav().takenShortcutsChanged();
    };
    // The shortcut is tried on the onboarding's own text box.
    m_engine.acceptsSelfEvents = [] { return onboarding::OnboardingWindow::isTryStepShowing; };
    m_engine.frontmostApp = [this] { return m_services.textAccess.frontmost.frontmost(); };
    input::feedRecorder(m_engine, input::TriggerRecorder::shared());
    m_settings.services = {&m_runner, &m_catalog, &m_services.textAccess.clipboard};
    // The store passes just the outcome of the save; applySettings() reads the values back from
    // the documents.
    m_settings.store().setOnApply([this](const Status &saved) { applySettings(saved); });
    m_settings.nav().secrets = &m_secrets;
    m_settings.onQuit = [this] { quit(); };
    m_settings.nav().takenShortcuts = [this] { return m_engine.unavailableBindings(); };
    m_updates.onChanged = [this] { refreshMenu(); };
    // The new version starts once this process has gone; the usual quit still asks about unsaved settings.
    m_updates.onInstalled = [this] { quit(); };
    m_settings.nav().subscription = &m_subscription;
    m_settings.nav().signIn = &m_signIn;
}

// Reads the three documents again and hands the bindings and chords to the engine. A document that
// fails adds its message to m_notLoaded and the others are still loaded; showing the messages is
// left to the caller.
void AppController::reloadConfig()
{
    QString bindingsNotLoaded, presetsNotLoaded;
    m_bindings = Config::load(&bindingsNotLoaded);
    m_presets.load(&presetsNotLoaded);
    // Emptied first so that no message of an earlier load survives. Unlike the other two it is a
    // member, because run() shows it when a preset finds no provider.
    m_providersNotLoaded.clear();
    m_providers = ProvidersConfig::load(&m_providersNotLoaded);
    m_notLoaded.clear();
    for (const QString &message : {bindingsNotLoaded, presetsNotLoaded, m_providersNotLoaded}) {
        if (!message.isEmpty())
            m_notLoaded << message;
    }
    // Before the engine gets the new bindings, so that a shortcut which is still refused after a
    // reload is told once more.
    m_toldTaken.clear();
    m_engine.setBindings(m_bindings);
    m_engine.setChords(m_presets.chordTable());
}

// Starts the engine and says so, or says how to grant access. Reached from launch(), the timer and
// togglePaused(); after a failure the rescue key can try again, as the engine is then not running.
void AppController::startEngine()
{
    // A new start tells the refused shortcuts again, even those told before a pause.
    m_toldTaken.clear();
    if (!m_engine.start()) {
        HUD::shared().show(hudMessage(Language::pick(QStringLiteral("Could not start listening to the keyboard"),
                                                     QStringLiteral("Không bắt đầu nghe bàn phím được")),
                                      m_accessibility.instructions(), HUDModel::Tone::failure),
                           6s);
        refreshMenu();
        return;
    }
    QStringList triggers;
    // A disabled binding is left out, so the message names just the shortcuts that are switched
    // on.
    for (const auto &binding : m_bindings) {
        if (binding.enabled)
            triggers << binding.trigger.display();
    }
    HUDModel model = hudMessage(Language::pick(QStringLiteral("Tavrenix is running"), QStringLiteral("Tavrenix đang chạy")),
                                triggers.join(QStringLiteral("  ·  ")), HUDModel::Tone::success);
    model.diagnostics.append({QStringLiteral("provider"), m_providers.activeLabels().join(QStringLiteral(" → "))});
    HUD::shared().show(model, 3s);
    refreshMenu();
}

void AppController::tellTaken(const QStringList &ids)
{
    // The display answers a grab after it was asked, so this message comes just after "running" and takes its
    // place; "some" says the other shortcuts work. The engine grabs again around every request and reports the
    // same refusals again: only a binding not yet told about speaks.
    bool fresh = false;
    // With "a" already told and a report of "a" and "b", "b" is new, so one message follows and it
    // names both. A later report of "a" and "b" finds nothing new and stays silent.
    for (const QString &id : ids) {
        if (!m_toldTaken.contains(id)) {
            m_toldTaken << id;
            fresh = true;
        }
    }
    if (!fresh)
        return;
    QStringList triggers;
    // Goes by the engine's bindings, so the shortcuts appear in their configured order and an id
    // without a binding is dropped.
    for (const auto &binding : m_engine.bindings()) {
        if (ids.contains(binding.id))
            triggers << binding.trigger.display();
    }
    HUD::shared().show(hudMessage(Language::pick(QStringLiteral("Some shortcuts are taken by another program"),
                                                 QStringLiteral("Một số phím tắt đang bị chương trình khác giữ")),
                                  triggers.join(QStringLiteral("  ·  ")), HUDModel::Tone::failure),
                       6s);
}

void AppController::armWhenGranted()
{
    // Starting a running QTimer begins its interval anew; the check leaves the pending tick alone.
    if (!m_armTimer.isActive())
        m_armTimer.start();
}

void AppController::togglePaused()
{
    // Asks the engine itself rather than a flag of its own, so the same key also starts an engine
    // that failed to start or was never started.
    if (!m_engine.isRunning()) {
        startEngine();
        return;
    }
    m_engine.stop();
    HUD::shared().show(hudMessage(Language::pick(QStringLiteral("Stopped listening"), QStringLiteral("Đã tạm dừng bắt phím")),
                                  QString(), HUDModel::Tone::neutral),
                       2s);
    refreshMenu();
}

void AppController::reopen()
{
    // Without a tray the settings window is the way back in, and to Quit.
    if (isSetupComplete() || !m_services.trayAvailable)
        m_settings.show();
    else
        presentOnboarding();
}

// Returns true when the link was taken as a sign-in, and false for any other link and for one
// whose token is empty. A window is brought up before the sign-in begins, so its progress has a
// place to show.
bool AppController::openLink(const QString &link)
{
    const std::optional<QString> token = settings::GatewaySignIn::tokenIn(link);
    // No value means that this is no sign-in link; an empty token is a value and goes on below.
    if (!token) {
        platform::log(QStringLiteral("bỏ qua liên kết không phải liên kết đăng nhập"));
        return false;
    }
    // One sign-in at a time: a second link counts as handled, but its own token is not used.
    if (m_linkSignInRunning) {
        platform::log(QStringLiteral("đang xử lý một liên kết đăng nhập, liên kết mới được gộp vào"));
        return true;
    }
    // A sign-in started from the onboarding comes back to it.
    if (m_onboarding && m_onboarding->window() && m_onboarding->window()->isVisible())
        m_onboarding->show();
    else
        m_settings.show(settings::SettingsNav::plan);
    // Set before the call: should the sign-in finish inside it, the handler in the constructor
    // clears the flag and it is not left standing.
    m_linkSignInRunning = true;
    m_signIn.signIn(*token);
    // An empty token goes the same way, and the check of it fails as for any token the gateway refuses.
    if (token->trimmed().isEmpty()) {
        platform::log(QStringLiteral("liên kết đăng nhập có mã rỗng"));
        return false;
    }
    return true;
}

// The way out that the user can still cancel; the menu's callers, an installed update and an
// accepted move rely on it changing nothing when the answer is no.
void AppController::quit()
{
    // Asked before anything stops: Cancel leaves the shortcuts as they were.
    if (!m_settings.shouldQuit())
        return;
    m_engine.stop();
    onboarding::OnboardingWindow::isTerminating = true;
    QCoreApplication::quit();
}

void AppController::terminate()
{
    m_engine.stop();
    // Nothing is asked here, unlike in quit(); unsaved changes leave just a line in the log.
    if (m_settings.store().isDirty())
        platform::log(QStringLiteral("phiên kết thúc khi cài đặt còn thay đổi chưa lưu — các thay đổi đó bị bỏ"));
    onboarding::OnboardingWindow::isTerminating = true;
    // Leaving the event loop runs the usual way out: a pending clipboard restore is done, the clipboard is
    // handed to the desktop's clipboard manager, and the single-instance lock and socket are released.
    QCoreApplication::quit();
}

void AppController::applySettings(const Status &saved)
{
    // Also after a failed save, since part of it may have reached the disk. It comes before the
    // messages so that the counts below are those of what was loaded.
    reloadConfig();
    refreshMenu();
    if (!saved) {
        // Nothing in lastSaved() means that no part was written; otherwise some parts were, and
        // the title says "partly".
        const QString title = m_settings.store().lastSaved().isEmpty()
                                  ? Language::pick(QStringLiteral("Settings not saved"), QStringLiteral("Chưa lưu được cài đặt"))
                                  : Language::pick(QStringLiteral("Settings partly saved"), QStringLiteral("Mới lưu được một phần cài đặt"));
        HUD::shared().show(hudMessage(title, saved.error(), HUDModel::Tone::failure),
                           8s);
        return;
    }
    HUDModel model = hudMessage(Language::pick(QStringLiteral("Settings saved"), QStringLiteral("Đã lưu cài đặt")), QString(),
                                HUDModel::Tone::success);
    model.diagnostics = {{QStringLiteral("preset"), QString::number(m_presets.all().size())},
                         {Language::pick(QStringLiteral("shortcuts"), QStringLiteral("phím tắt")),
                          QString::number(m_bindings.size())},
                         {QStringLiteral("provider"), m_providers.activeLabels().join(QStringLiteral(" → "))}};
    HUD::shared().show(model, 3s);
}

bool AppController::isSetupComplete() const
{
    // Worked out anew at each call, so a key or permission that changes meanwhile counts at once.
    return onboarding::OnboardingWindow::isReady(m_providers, m_services.permissions, m_secrets);
}

onboarding::OnboardingWindow &AppController::onboarding()
{
    // Built at first use and then kept. Code that merely wants to know whether the window is open,
    // as openLink() does, looks at m_onboarding directly and so does not create it.
    if (!m_onboarding)
    {
        m_onboarding = std::make_unique<onboarding::OnboardingWindow>(m_settings.store(), m_services.permissions);
        m_onboarding->gateway = {&m_secrets, &m_subscription, &m_signIn};
        m_onboarding->trayAvailable = m_services.trayAvailable;
    }
    return *m_onboarding;
}

// The callbacks are set again at each showing, which just replaces them with equal ones.
void AppController::presentOnboarding()
{
    QPointer<AppController> self(this);
    onboarding().onClose = [self] {
        if (!self)
            return;
        // Keys, providers or permissions may have changed while the window was open.
        self->refreshMenu();
        // Nothing else is left on screen: say again how to come back and quit.
        self->tellNoTray();
    };
    onboarding().onQuit = [self] {
        if (self)
            self->quit();
    };
    onboarding().show();
}

// MARK: Trigger events

QList<QPair<QString, QString>> AppController::presetRows() const
{
    QList<QPair<QString, QString>> rows;
    // Chord first, name second, without a filter: a preset that has no chord is listed as well.
    for (const auto &preset : m_presets.all())
        rows.append({preset.chord, preset.name});
    return rows;
}

void AppController::handle(const TriggerEvent &event)
{
    auto &hud = HUD::shared();
    if (const auto *armed = event.as<TriggerEvent::LeaderArmed>()) {
        // While a request runs the list of presets is not shown, so it does not cover the
        // request's own messages; run() would refuse the chord anyway.
        if (m_current)
            return;
        HUDModel model = hudMessage(QStringLiteral("Tavrenix"),
                                    armed->source == TextSource::ocr
                                        ? Language::pick(QStringLiteral("OCR · press one key, then drag a region · Esc to cancel"),
                                                         QStringLiteral("OCR · bấm một phím rồi kéo chọn vùng · Esc để huỷ"))
                                        : Language::pick(QStringLiteral("Press one key · Esc to cancel"),
                                                         QStringLiteral("Bấm một phím · Esc để huỷ")),
                                    HUDModel::Tone::neutral);
        model.rows = presetRows();
        // Shown without a time limit, unlike the palette's 5 s: the chord or the disarming that
        // follows replaces or hides it.
        hud.show(model);
    } else if (const auto *chord = event.as<TriggerEvent::Chord>()) {
        // Two steps: the key gives an id, the id gives the preset. A key without an entry yields
        // an empty id, and the list is then simply hidden.
        const QString id = m_presets.chordTable().value(chord->key);
        const auto preset = id.isEmpty() ? std::nullopt : m_presets.byID(id);
        if (preset)
            run(*preset, chord->source);
        else
            hud.hide();
    } else if (const auto *direct = event.as<TriggerEvent::Preset>()) {
        // A binding can name a preset that is no longer there; the press then does nothing.
        if (const auto preset = m_presets.byID(direct->id))
            run(*preset, direct->source);
    } else if (event.as<TriggerEvent::LeaderDisarmed>()) {
        hud.hide();
    } else if (event.as<TriggerEvent::Palette>()) {
        HUDModel model = hudMessage(Language::pick(QStringLiteral("All presets"), QStringLiteral("Tất cả lệnh")),
                                    Language::pick(QStringLiteral("No search box yet — this only lists them"),
                                                   QStringLiteral("Chưa có ô search — mới chỉ liệt kê")),
                                    HUDModel::Tone::neutral);
        model.rows = presetRows();
        hud.show(model, 5s);
    }
}

// Begins a request unless one is running. Without a provider it goes on just for a preset with a
// script, which may need none.
void AppController::run(const Preset &preset, TextSource source)
{
    if (m_current)
        return;
    // Taken before any message or window is shown, so that it describes the application the user
    // was in when the key was pressed.
    auto snapshot = input::TextAccess::snapshotFocus(m_services.textAccess);
    auto chain = m_providers.resolve(preset.providerChain);
    // An empty chain with a script that is present but empty fails here too; an empty chain with a
    // real script goes on.
    if (chain.empty() && !(preset.script && !preset.script->isEmpty())) {
        m_chime.play(presentation::Chime::Sound::failure);
        // The providers exist but could not be read, so the load error is shown and setup is not
        // opened.
        if (!m_providersNotLoaded.isEmpty()) {
            HUD::shared().show(hudMessage(Language::pick(QStringLiteral("No AI connected"), QStringLiteral("Chưa kết nối AI")),
                                          m_providersNotLoaded, HUDModel::Tone::failure),
                               6s);
            return;
        }
        HUD::shared().show(hudMessage(Language::pick(QStringLiteral("No AI connected yet"), QStringLiteral("Chưa kết nối AI")),
                                      Language::pick(QStringLiteral("Sign in to a Tavrenix plan or paste your own key — "
                                                                    "opening setup now."),
                                                     QStringLiteral("Đăng nhập gói Tavrenix hoặc dán key của bạn — đang "
                                                                    "mở phần cài đặt.")),
                                      HUDModel::Tone::failure),
                           6s);
        presentOnboarding();
        // After the window is shown, so that it ends up on the page for choosing an AI source
        // whatever page it opened on.
        onboarding::OnboardingState::shared().setPage(onboarding::OnboardingState::source);
        return;
    }
    // For the selection alone: with OCR the user still has a region to drag, and no reading has
    // begun.
    if (source == TextSource::selection) {
        HUD::shared().show(hudMessage(preset.name,
                                      Language::pick(QStringLiteral("Reading the selection… (let go of %1 if the app "
                                                                    "needs the clipboard)"),
                                                     QStringLiteral("Đang đọc vùng chọn… (nhả %1 nếu app phải dùng "
                                                                    "clipboard)"))
                                          .arg(KeyNames::modifierName(ModifierKind::option)),
                                      HUDModel::Tone::neutral));
    }
    // Assigned before start(), so that a trigger arriving meanwhile finds the place taken. The
    // snapshot and the chain are moved away and must not be used below.
    m_current = new Request(m_requestServices, preset, source, std::move(snapshot), std::move(chain), this);
    // Connected before start(), so that a request which ends at once is still cleaned up.
    connect(m_current, &Request::finished, this, &AppController::requestEnded);
    m_current->start();
}

void AppController::requestEnded()
{
    // Called from the request's own signal, so deleting it on the spot would pull the object from
    // under its running code; deleteLater() waits for the event loop.
    if (m_current)
        m_current->deleteLater();
    // Cleared at once, so the next trigger can begin a request before the old object is really
    // deleted.
    m_current = nullptr;
}

void AppController::refreshMenu()
{
    // The menu exists only once launch() has made it.
    if (m_statusMenu)
        m_statusMenu->refresh();
}

void AppController::reloadFromDisk()
{
    reloadConfig();
    refreshMenu();
    // A failure replaces the success message, although the documents that did load are already in
    // use.
    if (tellNotLoaded())
        return;
    HUDModel model = hudMessage(Language::pick(QStringLiteral("Configuration reloaded"), QStringLiteral("Đã nạp lại cấu hình")),
                                QString(), HUDModel::Tone::success);
    model.rows = {{QStringLiteral("preset"), QString::number(m_presets.all().size())},
                  {QStringLiteral("binding"), QString::number(m_bindings.size())},
                  {QStringLiteral("provider"), m_providers.activeLabels().join(QStringLiteral(" → "))}};
    HUD::shared().show(model, 3s);
}

void AppController::showTextAccessHelp()
{
    platform::SystemPermissions &system = m_services.permissions;
    // Read before the request below, which may switch the support on. Off before and on after adds
    // the paragraph about open apps; on before, or still off after, leaves the plain instructions.
    const bool wasOn = system.assistiveTextEnabled();
    // Only the first click asks; later ones would otherwise only show the help.
    if (!platform::UserDefaults::boolean(platform::DefaultsKey::permissionAskedPrefix
                                         + input::Permission::name(input::Permission::Kind::accessibility)))
        m_accessibility.request();
    QString help = m_accessibility.instructions();
    if (!wasOn && system.assistiveTextEnabled())
        help = Language::pick(QStringLiteral("Accessibility support is now turned on for this session, so apps can "
                                             "share their text with Tavrenix. Apps that were already open may need a "
                                             "restart."),
                              QStringLiteral("Đã bật hỗ trợ trợ năng cho phiên này, để các app chia sẻ chữ với "
                                             "Tavrenix. Các app đang mở có thể cần mở lại."))
               + QStringLiteral("\n\n") + help;
    m_accessibility.showInstructions(help);
}

void AppController::saveKey(const QString &account, const QString &key)
{
    const bool stored = m_secrets.setKey(key, account);
    // Also after a failed write, so that the menu shows what is really stored.
    refreshMenu();
    if (!stored) {
        HUD::shared().show(hudMessage(Language::pick(QStringLiteral("Couldn't save the key for %1"),
                                                     QStringLiteral("Không lưu được key cho %1"))
                                          .arg(account),
                                      QString(), HUDModel::Tone::failure),
                           4s);
        return;
    }
    // The store is read back to choose the words: a key found for the account means "saved", none
    // means "removed".
    HUD::shared().show(hudMessage(m_secrets.key(account) ? L::keySaved(account) : L::keyRemoved(account), QString(),
                                  HUDModel::Tone::success),
                       2s);
}

} // namespace app
