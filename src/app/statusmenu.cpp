/*
 * Builds the tray icon's menu from the controller's state and carries out what the user picks
 * there. Opening the menu emits aboutToShow, which runs refresh(): it throws the old items away,
 * reads the settings and the engine again and adds the sections in order, leaving the diagnostic
 * ones out unless the advanced setting is on. Items hold copies of the data they act on, since
 * their actions run from the event loop after the menu has closed. Most actions go to the
 * controller; the few handled here report back through a short HUD message.
 */
#include "app/statusmenu.h"

#include "app/appcontroller.h"
#include "app/statusicon.h"
#include "app/texts.h"
#include "input/capabilitystore.h"
#include "model/graphemes.h"
#include "model/keynames.h"
#include "model/language.h"
#include "model/messages.h"
#include "platform/clipboard.h"
#include "platform/configfolder.h"
#include "platform/userdefaults.h"
#include "presentation/hud.h"
#include "presentation/preview.h"

#include <QDesktopServices>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QUrl>

namespace app {

using namespace std::chrono_literals;
using presentation::HUD;
using presentation::HUDModel;

namespace {

// Both lengths count user-perceived characters, not UTF-16 units.
constexpr int historyTitleLength = 60;
constexpr int historyTooltipLength = 500;

// Made from fixed modifiers and the default key code rather than from the user's bindings, so the
// text beside Pause and Resume doesn't change with the configuration.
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

// QMenu makes the submenu a child of `menu`, which is what lets refresh() find and delete it
// later.
QMenu *addMenu(QMenu *menu, const QString &title)
{
    return menu->addMenu(menuText(title));
}

/// Every menu action runs after the menu has closed, so that it may rebuild the menu it came from.
template <class F>
QAction *addAction(QMenu *menu, const QString &title, QObject *context, F action)
{
    // `context` is the receiver: the action runs in its thread's event loop, and a click still
    // queued when it is destroyed is dropped, so a lambda holding `this` doesn't outlive the
    // StatusMenu.
    QAction *item = menu->addAction(menuText(title));
    QObject::connect(item, &QAction::triggered, context, action, Qt::QueuedConnection);
    return item;
}

// A disabled item serves as plain text: it shows a state and can't be clicked.
QAction *addLine(QMenu *menu, const QString &title)
{
    QAction *item = menu->addAction(menuText(title));
    item->setEnabled(false);
    return item;
}

} // namespace

// The icon is set before show(), since a tray item needs one to be visible. The closing refresh()
// fills the menu at once, so it isn't empty before aboutToShow has fired for the first time.
StatusMenu::StatusMenu(AppController &app)
    : m_app(app)
    , m_menu(std::make_unique<QMenu>())
    , m_tray(std::make_unique<QSystemTrayIcon>())
{
    m_menu->setToolTipsVisible(true);
    connect(m_menu.get(), &QMenu::aboutToShow, this, &StatusMenu::refresh);
    m_tray->setToolTip(QStringLiteral("Tavrenix"));
    m_tray->setContextMenu(m_menu.get());
    refreshIcon();
    m_tray->show();
    refresh();
}

// Defined here because the header only forward-declares QMenu and QSystemTrayIcon, and unique_ptr
// needs the full types to delete them. The tray is declared after the menu and so goes first,
// which keeps it from pointing at a deleted menu.
StatusMenu::~StatusMenu() = default;

void StatusMenu::refreshIcon()
{
    // Also called from refresh(), so the warning symbol gives way to the mark at the first rebuild
    // after setup is complete.
    m_tray->setIcon(m_app.isSetupComplete() ? menuBarIcon() : setupIncompleteIcon());
}

void StatusMenu::refresh()
{
    refreshIcon();
    // Submenus are children of the menu, which clear() would leave behind.
    for (QMenu *submenu : m_menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        submenu->deleteLater();
    // The old submenus live on until control returns to the event loop, and nested ones go with
    // their parent. clear() deletes the actions that belong to the menu itself.
    m_menu->clear();

    // Read at each rebuild, so a change of the setting shows the next time the menu opens.
    const bool advanced = platform::UserDefaults::boolean(platform::DefaultsKey::showAdvanced);
    const bool running = m_app.engine().isRunning();
    if (advanced) {
        addLine(m_menu.get(), running ? Language::pick(QStringLiteral("Listening"), QStringLiteral("Đang bắt phím"))
                                      : Language::pick(QStringLiteral("Paused"), QStringLiteral("Đã tạm dừng")));
        addBindingLines(m_menu.get());
        m_menu->addSeparator();
    }
    addAction(m_menu.get(), Language::pick(QStringLiteral("Close all result cards"), QStringLiteral("Đóng hết thẻ kết quả")),
              this, [] { presentation::Preview::shared().dismissAll(); });
    QAction *settingsItem = addAction(m_menu.get(), Language::pick(QStringLiteral("Settings…"), QStringLiteral("Cài đặt…")),
                                      this, [this] { m_app.settings().show(); });
    settingsItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_menu->addSeparator();
    addHistoryMenu(m_menu.get());
    m_menu->addSeparator();
    addAction(m_menu.get(),
              (running ? Language::pick(QStringLiteral("Pause (%1)"), QStringLiteral("Tạm dừng (%1)"))
                       : Language::pick(QStringLiteral("Resume (%1)"), QStringLiteral("Bật lại (%1)")))
                  .arg(rescueKeys()),
              this, [this] { m_app.togglePaused(); });
    // An unfinished setup shows this item in either mode; once setup is complete it stays for
    // advanced users, worded as a second look.
    if (const bool ready = m_app.isSetupComplete(); !ready || advanced)
        addAction(m_menu.get(),
                  ready ? Language::pick(QStringLiteral("Open the walkthrough"), QStringLiteral("Mở lại hướng dẫn"))
                        : Language::pick(QStringLiteral("Finish setting up"), QStringLiteral("Hoàn tất cài đặt")),
                  this, [this] { m_app.presentOnboarding(); });
    if (advanced)
        addAdvancedMenu(m_menu.get());
    m_menu->addSeparator();
    addAction(m_menu.get(), m_app.updates().menuTitle(), this, [this] { m_app.updates().checkNow(); });
    addAction(m_menu.get(), Language::pick(QStringLiteral("Help & contact…"), QStringLiteral("Trợ giúp & liên hệ…")), this,
              [] { QDesktopServices::openUrl(Subscription::supportURL()); });
    QAction *quitItem =
        addAction(m_menu.get(), Language::pick(QStringLiteral("Quit"), QStringLiteral("Thoát")), this, [this] { m_app.quit(); });
    quitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

// Adds one text line per enabled binding: the trigger, an arrow and what it does, followed by " ·
// OCR" and " — taken" where they apply, in that order.
void StatusMenu::addBindingLines(QMenu *menu) const
{
    for (const auto &binding : m_app.bindings()) {
        if (!binding.enabled)
            continue;
        QString label;
        if (const auto *run = binding.action.as<TriggerAction::RunPreset>()) {
            const auto preset = m_app.presets().byID(run->id);
            // A binding can name a preset that the configuration doesn't hold; its id is shown
            // then, so the line still tells what is bound.
            label = preset ? preset->name : run->id;
        } else if (binding.action.as<TriggerAction::EnterLeader>()) {
            label = Language::pick(QStringLiteral("opens the presets"), QStringLiteral("mở danh sách lệnh"));
        } else {
            // Whatever is neither RunPreset nor EnterLeader lands here, so a new kind of action
            // needs its own branch above or it will be described as the palette.
            label = Language::pick(QStringLiteral("opens the palette"), QStringLiteral("mở bảng lệnh"));
        }
        // Said as the Shortcuts tab says it.
        if (binding.source == TextSource::ocr)
            label += QStringLiteral(" · OCR");
        if (m_app.engine().unavailableBindings().contains(binding.id))
            label += Language::pick(QStringLiteral(" — taken"), QStringLiteral(" — đang bị giữ"));
        addLine(menu, QStringLiteral("   ") + binding.trigger.display() + QStringLiteral(" → ") + label);
    }
}

void StatusMenu::addHistoryMenu(QMenu *menu)
{
    const QList<HistoryEntry> entries = m_app.history().entries();
    QMenu *submenu = addMenu(menu, L::historyMenu(int(entries.size())));
    submenu->setToolTipsVisible(true);
    // An empty history gets a single text line and returns early, so there is no "Clear history"
    // item with nothing to clear.
    if (entries.isEmpty()) {
        addLine(submenu, Language::pick(QStringLiteral("nothing yet"), QStringLiteral("chưa có gì")));
        return;
    }
    for (const HistoryEntry &entry : entries) {
        // A title has one line, so line breaks become spaces before the cut. The tooltip further
        // down uses the untouched original and keeps them.
        QString oneLine = entry.original;
        oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Gives, for example, "14:05  Shorten: first words…" in the user's own time zone. Only the
        // original's text counts towards the 60 characters: one of 61 shows 60 and "…", whatever
        // the length of the preset's name.
        const QString title = entry.date.toLocalTime().toString(QStringLiteral("HH:mm")) + QStringLiteral("  ")
                              + entry.preset + QStringLiteral(": ") + truncated(oneLine, historyTitleLength);
        // The entry itself travels with the item: the history may change while the menu is open.
        QAction *item = addAction(submenu, title, this, [this, entry] { copyOriginal(entry); });
        // The text is cut at 500 characters without an ellipsis; what gets copied is the whole
        // original from the captured entry.
        item->setToolTip(Language::pick(QStringLiteral("Copy the text as it was before the rewrite"),
                                        QStringLiteral("Copy bản gốc trước khi rewrite vào clipboard"))
                         + QStringLiteral("\n\n") + Graphemes::first(entry.original, historyTooltipLength));
    }
    submenu->addSeparator();
    addAction(submenu, Language::pick(QStringLiteral("Clear history"), QStringLiteral("Xoá lịch sử")), this,
              [this] { clearHistory(); });
}

void StatusMenu::addAdvancedMenu(QMenu *menu)
{
    QMenu *submenu = addMenu(menu, Language::pick(QStringLiteral("Advanced"), QStringLiteral("Nâng cao")));
    addProviderMenu(submenu);
    submenu->addSeparator();
    addAction(submenu, Language::pick(QStringLiteral("Reload configuration"), QStringLiteral("Nạp lại cấu hình")), this,
              [this] { m_app.reloadFromDisk(); });
    addAction(submenu, Language::pick(QStringLiteral("Open configuration folder"), QStringLiteral("Mở thư mục cấu hình")),
              this, [this] { openConfigFolder(); });
    const int learned = m_app.services().textAccess.capabilities.learnedCount();
    // With nothing learned the item stays visible but disabled. The count is taken while the menu
    // is built, so it has to be rebuilt after the list is emptied.
    addAction(submenu, L::forgetLearnedApps(learned), this, [this] { forgetCapabilities(); })->setEnabled(learned > 0);
    addAction(submenu,
              Language::pick(QStringLiteral("Help with shortcuts and text access"),
                             QStringLiteral("Trợ giúp về phím tắt và chia sẻ chữ")),
              this, [this] { m_app.showTextAccessHelp(); });
}

void StatusMenu::addProviderMenu(QMenu *menu)
{
    const ProvidersConfig &providers = m_app.providers();
    QMenu *submenu = addMenu(menu, L::providerChainMenu(providers.activeLabels().join(QStringLiteral(" → "))));
    // A provider's position among the enabled ones becomes its number. With A on, B off and C on,
    // the titles start with "1. A", "—  B" and "2. C": a disabled row keeps its place in the list
    // but takes no number.
    QStringList enabledIds;
    for (const auto &row : providers.providers) {
        if (row.enabled)
            enabledIds << row.id;
    }
    for (const auto &row : providers.providers) {
        QString title = row.enabled ? QString::number(enabledIds.indexOf(row.id) + 1) + QStringLiteral(". ")
                                    : QStringLiteral("—  ");
        title += row.label() + QStringLiteral(" · ") + row.model + QStringLiteral(" · ");
        // A row without a keychain account needs no key. For the others the stored key is looked
        // up just to tell whether there is one; the key itself doesn't enter the title.
        if (row.keychainAccount)
            title += m_app.secrets().key(*row.keychainAccount)
                         ? Language::pick(QStringLiteral("key set"), QStringLiteral("có key"))
                         : Language::pick(QStringLiteral("NO KEY"), QStringLiteral("THIẾU KEY"));
        else
            title += Language::pick(QStringLiteral("no key needed"), QStringLiteral("không cần key"));
        if (!row.enabled)
            title += Language::pick(QStringLiteral(" · OFF"), QStringLiteral(" · TẮT"));
        if (row.keychainAccount) {
            // Copied for the lambda, which runs long after this loop: by then a reload may have
            // replaced the configuration that `row` refers to.
            const QString account = *row.keychainAccount;
            addAction(submenu, title, this, [this, account] { promptForKey(account); });
        } else {
            // Without an account there is no key to ask for, so the row is text and not a command.
            addLine(submenu, title);
        }
    }
    submenu->addSeparator();
    addAction(submenu, Language::pick(QStringLiteral("Edit providers.json…"), QStringLiteral("Sửa providers.json…")), this,
              [this] { openProvidersFile(); });
}

// MARK: Menu actions

void StatusMenu::openConfigFolder()
{
    platform::ensureConfigFolder(); // a failure shows as a folder that does not open
    QDesktopServices::openUrl(QUrl::fromLocalFile(platform::configFolder()));
}

void StatusMenu::openProvidersFile()
{
    // Only a missing file is written: the file on disk may hold edits that were never loaded.
    if (!QFile::exists(ProvidersConfig::url()))
        ProvidersConfig::save(m_app.providers());
    QDesktopServices::openUrl(QUrl::fromLocalFile(ProvidersConfig::url()));
}

void StatusMenu::copyOriginal(const HistoryEntry &entry)
{
    // Copies the whole original, not the shortened form seen in the menu.
    m_app.services().textAccess.clipboard.setText(entry.original);
    HUD::shared().show(hudMessage(Language::pick(QStringLiteral("The original is on the clipboard"),
                                                 QStringLiteral("Đã copy bản gốc vào clipboard")),
                                  QString(), HUDModel::Tone::neutral),
                       2s);
}

void StatusMenu::clearHistory()
{
    // On failure the error text goes under the headline, and the message stays for 6 seconds
    // instead of 2 so that it can be read.
    if (const Status cleared = m_app.history().clear(); !cleared) {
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

void StatusMenu::forgetCapabilities()
{
    m_app.services().textAccess.capabilities.forgetAll();
    HUD::shared().show(hudMessage(Language::pick(QStringLiteral("Forgot everything learned about apps"),
                                                 QStringLiteral("Đã quên toàn bộ nhận diện app")),
                                  Language::pick(QStringLiteral("The next rewrite tries the accessibility interface again in every app."),
                                                 QStringLiteral("Lần viết lại tới sẽ thử lại giao diện trợ năng ở mọi app.")),
                                  HUDModel::Tone::neutral),
                       2s);
    // Brings the learned count and its item's enabled state up to date now, without waiting for
    // the menu to be opened again.
    refresh();
}

// Asks for a provider's key in a modal dialog. exec() runs its own event loop, so the rest of the
// app goes on working, and the menu may be rebuilt, while the dialog is open.
void StatusMenu::promptForKey(const QString &account)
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
    // QInputDialog has no call for a placeholder, so its line edit is looked up among its
    // children; if none were found, the dialog would merely lack the hint.
    if (auto *field = dialog.findChild<QLineEdit *>())
        field->setPlaceholderText(QStringLiteral("sk-…"));
    // The dialog has no parent window to keep it in front, so without this it could open behind
    // other windows.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.activateWindow();
    // An empty text is passed on as well, which the label describes as removing the key.
    // Cancelling or closing the dialog leaves the stored key as it was.
    if (dialog.exec() == QDialog::Accepted)
        m_app.saveKey(account, dialog.textValue());
}

} // namespace app
