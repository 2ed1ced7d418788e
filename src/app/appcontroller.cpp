#include "app/appcontroller.h"

#include "app/installation.h"
#include "app/installfolderoffer.h"
#include "app/statusicon.h"
#include "app/texts.h"
#include "input/capabilitystore.h"
#include "input/triggerrecorder.h"
#include "model/config.h"
#include "model/graphemes.h"
#include "model/keynames.h"
#include "model/language.h"
#include "model/messages.h"
#include "onboarding/onboardingstate.h"
#include "platform/clipboard.h"
#include "platform/configfolder.h"
#include "platform/keyboardhook.h"
#include "platform/log.h"
#include "platform/systempermissions.h"
#include "platform/userdefaults.h"
#include "presentation/hud.h"
#include "presentation/preview.h"
#include "presentation/resultviewer.h"
#include "providers/subscription.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSet>
#include <QSystemTrayIcon>
#include <QUrl>

namespace app {

using namespace std::chrono_literals;
using presentation::HUD;
using presentation::HUDModel;

namespace {

constexpr int historyTitleLength = 60;
constexpr int historyTooltipLength = 500;
constexpr auto armPollInterval = 1000ms;

QString rescueKeys()
{
    return KeyNames::combination({ModifierKind::control, ModifierKind::option, ModifierKind::command},
                                 input::RescueHotKey::defaultKeyCode);
}

/// A menu title shows `text` as it is: "&" would otherwise mark the next letter as a mnemonic.
QString menuText(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QMenu *addMenu(QMenu *menu, const QString &title)
{
    return menu->addMenu(menuText(title));
}

/// Every menu action runs after the menu has closed, so that it may rebuild the menu it came from.
template <class F>
QAction *addAction(QMenu *menu, const QString &title, QObject *context, F action)
{
    QAction *item = menu->addAction(menuText(title));
    QObject::connect(item, &QAction::triggered, context, action, Qt::QueuedConnection);
    return item;
}

QAction *addLine(QMenu *menu, const QString &title)
{
    QAction *item = menu->addAction(menuText(title));
    item->setEnabled(false);
    return item;
}

} // namespace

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
                            presentation::ResultViewer::shared().show(title, provider, text, elapsedMs);
                        },
                        [](const presentation::PreviewItem &item) { presentation::Preview::shared().push(item); },
                        [this](int tab) { m_settings.show(tab); }}
{
    m_armTimer.setInterval(armPollInterval);
    connect(&m_armTimer, &QTimer::timeout, this, [this] {
        if (m_services.permissions.accessibilityGranted() && m_engine.start()) {
            m_armTimer.stop();
            startEngine();
        }
    });
    connect(&m_signIn, &settings::GatewaySignIn::finished, this, [this] { m_linkSignInRunning = false; });
    m_accessibility.showInstructions = [](const QString &text) {
        QMessageBox::information(nullptr, QStringLiteral("Tavrenix"), text);
    };
}

AppController::~AppController()
{
    delete m_current; // before the runner and the pipeline it uses
    m_engine.stop();
    auto &recorder = input::TriggerRecorder::shared();
    recorder.onStart = nullptr;
    recorder.onStop = nullptr;
    recorder.canRecord = nullptr;
}

void AppController::launch()
{
    // An update cut short (a crash, a kill, a power cut) is put right before anything looks at the folder.
    for (const QString &folder : QSet<QString>{Installation::defaultFolder(), m_updates.updater().installFolder}) {
        if (!folder.isEmpty())
            Installation::recoverInterruptedUpdates(folder);
    }
    if (InstallFolderOffer move; move.isNeeded() && move.offer()) {
        quit();
        return;
    }
    m_appearance.apply(Appearance::current());
    // Rewrites an unrecognised stored corner as the bottom right it is read as.
    presentation::Preview::shared().changePosition(presentation::PreviewPosition::current());
    reloadConfig();
    buildStatusItem();
    QPointer<AppController> self(this);
    m_rescue.install(input::RescueHotKey::defaultKeyCode, input::RescueHotKey::defaultModifiers, [self] {
        if (self)
            self->togglePaused();
    });
    installCallbacks();
    if (m_services.permissions.accessibilityGranted()) {
        startEngine();
    } else {
        armWhenGranted();
        refreshMenu();
    }
    if (qEnvironmentVariable("TAVRENIX_OPEN_SETTINGS") == QStringLiteral("1"))
        m_settings.show();
    if (onboarding::OnboardingWindow::opensAtLaunch(isSetupComplete()))
        presentOnboarding();
    if (!m_services.trayAvailable)
        HUD::shared().show(hudMessage(L::noTrayTitle(), L::noTrayBody(), HUDModel::Tone::neutral), 10s);
    m_updates.schedule();
    // The history and what was learned about applications are read now too, so that a broken one is told
    // with the other documents rather than only logged when it is first needed.
    for (const QString &message : {m_history.notLoaded(), m_services.textAccess.capabilities.notLoaded()}) {
        if (!message.isEmpty())
            m_notLoaded << message;
    }
    tellNotLoaded();
}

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
    m_engine.onEvent = [this](const TriggerEvent &event) { handle(event); };
    m_engine.onUnavailable = [this](const QStringList &ids) {
        tellTaken(ids);
        emit m_settings.nav().takenShortcutsChanged();
    };
    // The shortcut is tried on the onboarding's own text box.
    m_engine.acceptsSelfEvents = [] { return onboarding::OnboardingWindow::isTryStepShowing; };
    m_engine.frontmostApp = [this] { return m_services.textAccess.frontmost.frontmost(); };
    input::feedRecorder(m_engine, input::TriggerRecorder::shared());
    m_settings.services = {&m_runner, &m_catalog, &m_services.textAccess.clipboard};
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

void AppController::reloadConfig()
{
    QString bindingsNotLoaded, presetsNotLoaded;
    m_bindings = Config::load(&bindingsNotLoaded);
    m_presets.load(&presetsNotLoaded);
    m_providersNotLoaded.clear();
    m_providers = ProvidersConfig::load(&m_providersNotLoaded);
    m_notLoaded.clear();
    for (const QString &message : {bindingsNotLoaded, presetsNotLoaded, m_providersNotLoaded}) {
        if (!message.isEmpty())
            m_notLoaded << message;
    }
    m_toldTaken.clear();
    m_engine.setBindings(m_bindings);
    m_engine.setChords(m_presets.chordTable());
}

void AppController::startEngine()
{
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
    for (const QString &id : ids) {
        if (!m_toldTaken.contains(id)) {
            m_toldTaken << id;
            fresh = true;
        }
    }
    if (!fresh)
        return;
    QStringList triggers;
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
    if (!m_armTimer.isActive())
        m_armTimer.start();
}

void AppController::togglePaused()
{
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
    if (isSetupComplete())
        m_settings.show();
    else
        presentOnboarding();
}

void AppController::openLink(const QString &link)
{
    const std::optional<QString> token = settings::GatewaySignIn::tokenIn(link);
    if (!token)
        return;
    if (m_linkSignInRunning) {
        platform::log(QStringLiteral("đang xử lý một liên kết đăng nhập, liên kết mới được gộp vào"));
        return;
    }
    // A sign-in started from the onboarding comes back to it.
    if (m_onboarding && m_onboarding->window() && m_onboarding->window()->isVisible())
        m_onboarding->show();
    else
        m_settings.show(settings::SettingsNav::plan);
    m_linkSignInRunning = true;
    m_signIn.signIn(*token);
}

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
    if (m_settings.store().isDirty())
        platform::log(QStringLiteral("phiên kết thúc khi cài đặt còn thay đổi chưa lưu — các thay đổi đó bị bỏ"));
    onboarding::OnboardingWindow::isTerminating = true;
    // Leaving the event loop runs the usual way out: a pending clipboard restore is done, the clipboard is
    // handed to the desktop's clipboard manager, and the single-instance lock and socket are released.
    QCoreApplication::quit();
}

void AppController::applySettings(const Status &saved)
{
    reloadConfig();
    refreshMenu();
    if (!saved) {
        HUD::shared().show(hudMessage(Language::pick(QStringLiteral("Settings not saved"), QStringLiteral("Chưa lưu được cài đặt")),
                                      saved.error(), HUDModel::Tone::failure),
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
    return onboarding::OnboardingWindow::isReady(m_providers, m_services.permissions, m_secrets);
}

onboarding::OnboardingWindow &AppController::onboarding()
{
    if (!m_onboarding)
    {
        m_onboarding = std::make_unique<onboarding::OnboardingWindow>(m_settings.store(), m_services.permissions);
        m_onboarding->gateway = {&m_secrets, &m_subscription, &m_signIn};
        m_onboarding->trayAvailable = m_services.trayAvailable;
    }
    return *m_onboarding;
}

void AppController::presentOnboarding()
{
    QPointer<AppController> self(this);
    onboarding().onClose = [self] {
        if (self)
            self->refreshMenu();
    };
    onboarding().show();
}

// MARK: Trigger events

QList<QPair<QString, QString>> AppController::presetRows() const
{
    QList<QPair<QString, QString>> rows;
    for (const auto &preset : m_presets.all())
        rows.append({preset.chord, preset.name});
    return rows;
}

void AppController::handle(const TriggerEvent &event)
{
    auto &hud = HUD::shared();
    if (const auto *armed = event.as<TriggerEvent::LeaderArmed>()) {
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
        hud.show(model);
    } else if (const auto *chord = event.as<TriggerEvent::Chord>()) {
        const QString id = m_presets.chordTable().value(chord->key);
        const auto preset = id.isEmpty() ? std::nullopt : m_presets.byID(id);
        if (preset)
            run(*preset, chord->source);
        else
            hud.hide();
    } else if (const auto *direct = event.as<TriggerEvent::Preset>()) {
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

void AppController::run(const Preset &preset, TextSource source)
{
    if (m_current)
        return;
    auto snapshot = input::TextAccess::snapshotFocus(m_services.textAccess);
    auto chain = m_providers.resolve(preset.providerChain);
    if (chain.empty() && !(preset.script && !preset.script->isEmpty())) {
        m_chime.play(presentation::Chime::Sound::failure);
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
        onboarding::OnboardingState::shared().setPage(onboarding::OnboardingState::source);
        return;
    }
    if (source == TextSource::selection) {
        HUD::shared().show(hudMessage(preset.name,
                                      Language::pick(QStringLiteral("Reading the selection… (let go of %1 if the app "
                                                                    "needs the clipboard)"),
                                                     QStringLiteral("Đang đọc vùng chọn… (nhả %1 nếu app phải dùng "
                                                                    "clipboard)"))
                                          .arg(KeyNames::modifierName(ModifierKind::option)),
                                      HUDModel::Tone::neutral));
    }
    m_current = new Request(m_requestServices, preset, source, std::move(snapshot), std::move(chain), this);
    connect(m_current, &Request::finished, this, &AppController::requestEnded);
    m_current->start();
}

void AppController::requestEnded()
{
    if (m_current)
        m_current->deleteLater();
    m_current = nullptr;
}

// MARK: Status item and menus

void AppController::buildStatusItem()
{
    m_menu = std::make_unique<QMenu>();
    m_menu->setToolTipsVisible(true);
    connect(m_menu.get(), &QMenu::aboutToShow, this, &AppController::refreshMenu);
    m_tray = std::make_unique<QSystemTrayIcon>();
    m_tray->setToolTip(QStringLiteral("Tavrenix"));
    m_tray->setContextMenu(m_menu.get());
    refreshStatusIcon();
    m_tray->show();
    refreshMenu();
}

void AppController::refreshStatusIcon()
{
    m_tray->setIcon(isSetupComplete() ? menuBarIcon() : setupIncompleteIcon());
}

void AppController::refreshMenu()
{
    if (!m_tray || !m_menu)
        return;
    refreshStatusIcon();
    // Submenus are children of the menu, which clear() would leave behind.
    for (QMenu *submenu : m_menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        submenu->deleteLater();
    m_menu->clear();

    const bool advanced = platform::UserDefaults::boolean(platform::DefaultsKey::showAdvanced);
    const bool running = m_engine.isRunning();
    if (advanced) {
        addLine(m_menu.get(), running ? Language::pick(QStringLiteral("Listening"), QStringLiteral("Đang bắt phím"))
                                      : Language::pick(QStringLiteral("Paused"), QStringLiteral("Đã tạm dừng")));
        addBindingLines(m_menu.get());
        m_menu->addSeparator();
    }
    addAction(m_menu.get(), Language::pick(QStringLiteral("Close all result cards"), QStringLiteral("Đóng hết thẻ kết quả")),
              this, [] { presentation::Preview::shared().dismissAll(); });
    QAction *settingsItem = addAction(m_menu.get(), Language::pick(QStringLiteral("Settings…"), QStringLiteral("Cài đặt…")),
                                      this, [this] { m_settings.show(); });
    settingsItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_menu->addSeparator();
    addHistoryMenu(m_menu.get());
    m_menu->addSeparator();
    addAction(m_menu.get(),
              (running ? Language::pick(QStringLiteral("Pause (%1)"), QStringLiteral("Tạm dừng (%1)"))
                       : Language::pick(QStringLiteral("Resume (%1)"), QStringLiteral("Bật lại (%1)")))
                  .arg(rescueKeys()),
              this, [this] { togglePaused(); });
    if (const bool ready = isSetupComplete(); !ready || advanced)
        addAction(m_menu.get(),
                  ready ? Language::pick(QStringLiteral("Open the walkthrough"), QStringLiteral("Mở lại hướng dẫn"))
                        : Language::pick(QStringLiteral("Finish setting up"), QStringLiteral("Hoàn tất cài đặt")),
                  this, [this] { presentOnboarding(); });
    if (advanced)
        addAdvancedMenu(m_menu.get());
    m_menu->addSeparator();
    addAction(m_menu.get(), m_updates.menuTitle(), this, [this] { m_updates.checkNow(); });
    addAction(m_menu.get(), Language::pick(QStringLiteral("Help & contact…"), QStringLiteral("Trợ giúp & liên hệ…")), this,
              [this] { openSupport(); });
    QAction *quitItem =
        addAction(m_menu.get(), Language::pick(QStringLiteral("Quit"), QStringLiteral("Thoát")), this, [this] { quit(); });
    quitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void AppController::addBindingLines(QMenu *menu) const
{
    for (const auto &binding : m_bindings) {
        if (!binding.enabled)
            continue;
        QString label;
        if (const auto *run = binding.action.as<TriggerAction::RunPreset>()) {
            const auto preset = m_presets.byID(run->id);
            label = preset ? preset->name : run->id;
        } else if (binding.action.as<TriggerAction::EnterLeader>()) {
            label = Language::pick(QStringLiteral("opens the presets"), QStringLiteral("mở danh sách lệnh"));
        } else {
            label = Language::pick(QStringLiteral("opens the palette"), QStringLiteral("mở bảng lệnh"));
        }
        // Said as the Shortcuts tab says it.
        if (binding.source == TextSource::ocr)
            label += QStringLiteral(" · OCR");
        if (m_engine.unavailableBindings().contains(binding.id))
            label += Language::pick(QStringLiteral(" — taken"), QStringLiteral(" — đang bị giữ"));
        addLine(menu, QStringLiteral("   ") + binding.trigger.display() + QStringLiteral(" → ") + label);
    }
}

void AppController::addHistoryMenu(QMenu *menu)
{
    const QList<HistoryEntry> entries = m_history.entries();
    QMenu *submenu = addMenu(menu, L::historyMenu(int(entries.size())));
    submenu->setToolTipsVisible(true);
    if (entries.isEmpty()) {
        addLine(submenu, Language::pick(QStringLiteral("nothing yet"), QStringLiteral("chưa có gì")));
        return;
    }
    for (const HistoryEntry &entry : entries) {
        QString oneLine = entry.original;
        oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString title = entry.date.toLocalTime().toString(QStringLiteral("HH:mm")) + QStringLiteral("  ")
                              + entry.preset + QStringLiteral(": ") + truncated(oneLine, historyTitleLength);
        // The entry itself travels with the item: the history may change while the menu is open.
        QAction *item = addAction(submenu, title, this, [this, entry] { copyOriginal(entry); });
        item->setToolTip(Language::pick(QStringLiteral("Copy the text as it was before the rewrite"),
                                        QStringLiteral("Copy bản gốc trước khi rewrite vào clipboard"))
                         + QStringLiteral("\n\n") + Graphemes::first(entry.original, historyTooltipLength));
    }
    submenu->addSeparator();
    addAction(submenu, Language::pick(QStringLiteral("Clear history"), QStringLiteral("Xoá lịch sử")), this,
              [this] { clearHistory(); });
}

void AppController::addAdvancedMenu(QMenu *menu)
{
    QMenu *submenu = addMenu(menu, Language::pick(QStringLiteral("Advanced"), QStringLiteral("Nâng cao")));
    addProviderMenu(submenu);
    submenu->addSeparator();
    addAction(submenu, Language::pick(QStringLiteral("Reload configuration"), QStringLiteral("Nạp lại cấu hình")), this,
              [this] { reloadFromDisk(); });
    addAction(submenu, Language::pick(QStringLiteral("Open configuration folder"), QStringLiteral("Mở thư mục cấu hình")),
              this, [this] { openConfigFolder(); });
    const int learned = m_services.textAccess.capabilities.learnedCount();
    addAction(submenu, L::forgetLearnedApps(learned), this, [this] { forgetCapabilities(); })->setEnabled(learned > 0);
    addAction(submenu,
              Language::pick(QStringLiteral("Help with shortcuts and text access"),
                             QStringLiteral("Trợ giúp về phím tắt và chia sẻ chữ")),
              this, [this] { openPrivacySettings(); });
}

void AppController::addProviderMenu(QMenu *menu)
{
    QMenu *submenu = addMenu(menu, L::providerChainMenu(m_providers.activeLabels().join(QStringLiteral(" → "))));
    QStringList enabledIds;
    for (const auto &row : m_providers.providers) {
        if (row.enabled)
            enabledIds << row.id;
    }
    for (const auto &row : m_providers.providers) {
        QString title = row.enabled ? QString::number(enabledIds.indexOf(row.id) + 1) + QStringLiteral(". ")
                                    : QStringLiteral("—  ");
        title += row.label() + QStringLiteral(" · ") + row.model + QStringLiteral(" · ");
        if (row.keychainAccount)
            title += m_secrets.key(*row.keychainAccount) ? Language::pick(QStringLiteral("key set"), QStringLiteral("có key"))
                                                         : Language::pick(QStringLiteral("NO KEY"), QStringLiteral("THIẾU KEY"));
        else
            title += Language::pick(QStringLiteral("no key needed"), QStringLiteral("không cần key"));
        if (!row.enabled)
            title += Language::pick(QStringLiteral(" · OFF"), QStringLiteral(" · TẮT"));
        if (row.keychainAccount) {
            const QString account = *row.keychainAccount;
            addAction(submenu, title, this, [this, account] { promptForKey(account); });
        } else {
            addLine(submenu, title);
        }
    }
    submenu->addSeparator();
    addAction(submenu, Language::pick(QStringLiteral("Edit providers.json…"), QStringLiteral("Sửa providers.json…")), this,
              [this] { openProvidersFile(); });
}

// MARK: Menu actions

void AppController::reloadFromDisk()
{
    reloadConfig();
    refreshMenu();
    if (tellNotLoaded())
        return;
    HUDModel model = hudMessage(Language::pick(QStringLiteral("Configuration reloaded"), QStringLiteral("Đã nạp lại cấu hình")),
                                QString(), HUDModel::Tone::success);
    model.rows = {{QStringLiteral("preset"), QString::number(m_presets.all().size())},
                  {QStringLiteral("binding"), QString::number(m_bindings.size())},
                  {QStringLiteral("provider"), m_providers.activeLabels().join(QStringLiteral(" → "))}};
    HUD::shared().show(model, 3s);
}

void AppController::openConfigFolder()
{
    platform::ensureConfigFolder(); // a failure shows as a folder that does not open
    QDesktopServices::openUrl(QUrl::fromLocalFile(platform::configFolder()));
}

void AppController::openProvidersFile()
{
    // Only a missing file is written: the file on disk may hold edits that were never loaded.
    if (!QFile::exists(ProvidersConfig::url()))
        ProvidersConfig::save(m_providers);
    QDesktopServices::openUrl(QUrl::fromLocalFile(ProvidersConfig::url()));
}

void AppController::copyOriginal(const HistoryEntry &entry)
{
    m_services.textAccess.clipboard.setText(entry.original);
    HUD::shared().show(hudMessage(Language::pick(QStringLiteral("The original is on the clipboard"),
                                                 QStringLiteral("Đã copy bản gốc vào clipboard")),
                                  QString(), HUDModel::Tone::neutral),
                       2s);
}

void AppController::clearHistory()
{
    if (const Status cleared = m_history.clear(); !cleared) {
        HUD::shared().show(hudMessage(Language::pick(QStringLiteral("Couldn't clear the history"),
                                                     QStringLiteral("Không xoá được lịch sử")),
                                      cleared.error(), HUDModel::Tone::failure),
                           6s);
        return;
    }
    HUD::shared().show(hudMessage(Language::pick(QStringLiteral("History cleared"), QStringLiteral("Đã xoá lịch sử")),
                                  Language::pick(QStringLiteral("history.json is gone"),
                                                 QStringLiteral("history.json đã bị bỏ đi")),
                                  HUDModel::Tone::neutral),
                       2s);
}

void AppController::forgetCapabilities()
{
    m_services.textAccess.capabilities.forgetAll();
    HUD::shared().show(hudMessage(Language::pick(QStringLiteral("Forgot everything learned about apps"),
                                                 QStringLiteral("Đã quên toàn bộ nhận diện app")),
                                  Language::pick(QStringLiteral("The next rewrite tries the accessibility interface again in every app."),
                                                 QStringLiteral("Lần viết lại tới sẽ thử lại giao diện trợ năng ở mọi app.")),
                                  HUDModel::Tone::neutral),
                       2s);
    refreshMenu();
}

void AppController::promptForKey(const QString &account)
{
    QInputDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Tavrenix"));
    dialog.setLabelText(L::apiKeyFor(account) + QStringLiteral("\n\n")
                        + Language::pick(QStringLiteral("The key is encrypted and readable on this computer only. Leave it "
                                                        "empty and press Save to remove the current key."),
                                         QStringLiteral("Key được mã hoá và chỉ đọc được trên máy này. Để trống rồi bấm "
                                                        "Lưu để xoá key hiện tại.")));
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setOkButtonText(Language::pick(QStringLiteral("Save"), QStringLiteral("Lưu")));
    dialog.setCancelButtonText(Language::pick(QStringLiteral("Cancel"), QStringLiteral("Huỷ")));
    if (auto *field = dialog.findChild<QLineEdit *>())
        field->setPlaceholderText(QStringLiteral("sk-…"));
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.activateWindow();
    if (dialog.exec() == QDialog::Accepted)
        saveKey(account, dialog.textValue());
}

void AppController::saveKey(const QString &account, const QString &key)
{
    const bool stored = m_secrets.setKey(key, account);
    refreshMenu();
    if (!stored) {
        HUD::shared().show(hudMessage(Language::pick(QStringLiteral("Couldn't save the key for %1"),
                                                     QStringLiteral("Không lưu được key cho %1"))
                                          .arg(account),
                                      QString(), HUDModel::Tone::failure),
                           4s);
        return;
    }
    HUD::shared().show(hudMessage(m_secrets.key(account) ? L::keySaved(account) : L::keyRemoved(account), QString(),
                                  HUDModel::Tone::success),
                       2s);
}

void AppController::openPrivacySettings()
{
    m_accessibility.request();
}

void AppController::openSupport()
{
    QDesktopServices::openUrl(Subscription::supportURL());
}

} // namespace app
