/*
 * Decides when the update feed is asked, turns its answers into an offer, and carries an accepted
 * offer through installation to a quit, a notice or a failure message. Background and manual
 * checks both end in offer(), which asks the user and passes an acceptance to install().
 * m_updating and m_offering keep these paths apart. They matter even on one thread, because the
 * default dialogs wait for an answer while timers and network replies are still handled.
 * schedule() must be called before background checks run.
 */
#include "updates.h"

#include "app/request.h"
#include "design/alerts.h"
#include "model/language.h"
#include "model/messages.h"
#include "platform/userdefaults.h"
#include "presentation/hud.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace app {
namespace {

using namespace std::chrono_literals;
using presentation::HUD;
using presentation::HUDModel;

constexpr auto checkInterval = 24h;

std::unique_ptr<QMessageBox> alert(QMessageBox::Icon icon, const QString &text, const QString &informative)
{
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(icon);
    box->setWindowTitle(QStringLiteral("Tavrenix"));
    box->setText(text);
    box->setInformativeText(informative);
    return box;
}

QString closeText()
{
    return Language::pick(QStringLiteral("Close"), QStringLiteral("Đóng"));
}

} // namespace

// The default questions translate the clicked button's role into an answer, so they depend on the
// roles offerBox() and failureBox() assign. With no clicked button the role is invalid, which
// counts as later, or as not opening the browser.
Updates::Updates(QNetworkAccessManager &network, QObject *parent)
    : QObject(parent)
    // The offer and what follows an installation come by themselves, minutes after the user last did anything
    // here: they never take the keyboard from the window the user is typing in.
    , ask([this](const Updater::Release &release) {
        const auto box = offerBox(release, m_updater.current);
        design::runAlertWithoutFocus(*box);
        switch (box->buttonRole(box->clickedButton())) {
        case QMessageBox::AcceptRole: return Answer::update;
        case QMessageBox::DestructiveRole: return Answer::skip;
        default: return Answer::later;
        }
    })
    , tellFailure([](const QString &message) {
        const auto box = failureBox(message);
        design::runAlertWithoutFocus(*box);
        return box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole;
    })
    , tellInstalledOnly([](const QString &message) {
        const auto box = alert(QMessageBox::Information, message, QString());
        box->addButton(closeText(), QMessageBox::AcceptRole);
        design::nameButtons(*box);
        design::runAlertWithoutFocus(*box);
    })
    , openInBrowser([](const QUrl &url) { QDesktopServices::openUrl(url); })
    , m_updater(network)
{
    m_daily.setInterval(checkInterval);
    connect(&m_daily, &QTimer::timeout, this, [this] { checkInBackground(false); });
}

Updates::~Updates() = default;

void Updates::schedule()
{
    // The delay is read here, so a changed firstCheckDelay has to be set before this call. The
    // daily timer first fires a full 24 hours from now, well after the single check.
    QTimer::singleShot(firstCheckDelay, this, [this] { checkInBackground(true); });
    m_daily.start();
}

void Updates::checkInBackground(bool mayOffer)
{
    if (m_updating)
        return;
    m_updater.latest([this, mayOffer](const Result<std::optional<Updater::Release>> &found) {
        // Failures and an up-to-date version are silent here; only the check by hand reports them.
        if (!found || !found.value() || m_updating)
            return;
        // A copy of its own keeps the offer stable: a later check may replace m_pending while the
        // dialog is still waiting.
        const Updater::Release release = *found.value();
        m_pending = release;
        changed();
        // Only an exact match silences the offer: with 2.1 skipped, 2.2 is offered again. The
        // skipped release is still pending, so the menu keeps showing it.
        if (mayOffer && platform::UserDefaults::string(platform::DefaultsKey::skippedUpdateVersion) != release.version)
            offer(release);
    });
}

// Asks regardless of a skipped version, since the user requested it. m_updating is tested again
// when the answer arrives, because an installation may have begun in between.
void Updates::checkNow()
{
    if (m_updating)
        return;
    m_updater.latest([this](const Result<std::optional<Updater::Release>> &found) {
        if (m_updating)
            return;
        if (!found) {
            HUD::shared().show(hudMessage(Language::pick(QStringLiteral("Couldn't check for updates"),
                                                         QStringLiteral("Không kiểm tra được bản mới")),
                                          found.error(), HUDModel::Tone::failure),
                               5s);
            return;
        }
        if (!found.value()) {
            HUD::shared().show(hudMessage(L::upToDate(m_updater.current), QString(), HUDModel::Tone::success), 3s);
            return;
        }
        offer(*found.value());
    });
}

void Updates::offer(const Updater::Release &release)
{
    // The offer waits for its answer while everything else goes on: a check meanwhile offers nothing more.
    if (m_updating || m_offering)
        return;
    // Set before asking and cleared only after the answer, so a check that finishes while the
    // dialog is open cannot stack a second one.
    m_offering = true;
    const Answer answer = ask(release);
    m_offering = false;
    switch (answer) {
    case Answer::later:
        return;
    case Answer::skip:
        platform::UserDefaults::setValue(platform::DefaultsKey::skippedUpdateVersion, release.version);
        return;
    case Answer::update:
        install(release);
        return;
    }
}

void Updates::install(const Updater::Release &release)
{
    // Must precede the installer call, which may report failure before it returns; setting the
    // flag afterwards would leave it on and block later checks.
    m_updating = true;
    changed();
    // Shared with the callback, which can outlive this function. It is true below only if the
    // installation ended during the call itself, when a progress message would never be taken
    // down.
    auto ended = std::make_shared<bool>(false);
    m_updater.install(release, [this, release, ended](const Updater::Installed &installed) {
        *ended = true;
        switch (installed.kind) {
        case Updater::Installed::Kind::relaunching:
            HUD::shared().hide();
            if (onInstalled)
                onInstalled();
            return;
        case Updater::Installed::Kind::notRelaunched:
            // The new version is on disk: nothing more to check or offer in this run.
            HUD::shared().hide();
            tellInstalledOnly(installed.message);
            return;
        case Updater::Installed::Kind::failed:
            // Cleared before the failure dialog waits, so the menu and new checks work again while
            // it is open.
            m_updating = false;
            changed();
            HUD::shared().hide();
            if (tellFailure(installed.message)) {
                // Only a web address goes to the browser: another scheme could open a local file or program.
                const QUrl url(release.downloadUrl, QUrl::StrictMode);
                if (url.isValid() && !url.host().isEmpty() &&
                    (url.scheme() == QStringLiteral("https") || url.scheme() == QStringLiteral("http")))
                    openInBrowser(url);
            }
            return;
        }
    });
    // A release this copy cannot take (a folder holding the user's files, a bad link) is refused before
    // anything is fetched: only a download that is under way is announced.
    if (!*ended)
        HUD::shared().show(hudMessage(L::updating(release.version), QString(), HUDModel::Tone::neutral));
}

QString Updates::menuTitle() const
{
    // An installation under way takes precedence over a pending release, which is still recorded
    // while it is being installed.
    if (m_updating)
        return Language::pick(QStringLiteral("Updating…"), QStringLiteral("Đang cập nhật…"));
    if (m_pending)
        return L::updateReadyItem(m_pending->version);
    return L::checkForUpdates(m_updater.current);
}

void Updates::changed()
{
    if (onChanged)
        onChanged();
}

// Later is the only button with the reject role, so Escape chooses it and nothing is stored; Enter
// chooses Update.
std::unique_ptr<QMessageBox> Updates::offerBox(const Updater::Release &release, const QString &current)
{
    auto box = alert(QMessageBox::Information, L::updateAvailable(release.version), L::updateAvailableBody(current));
    QPushButton *update = box->addButton(Language::pick(QStringLiteral("Update"), QStringLiteral("Cập nhật")),
                                         QMessageBox::AcceptRole);
    box->addButton(Language::pick(QStringLiteral("Later"), QStringLiteral("Để sau")), QMessageBox::RejectRole);
    box->addButton(Language::pick(QStringLiteral("Skip this version"), QStringLiteral("Bỏ qua bản này")),
                   QMessageBox::DestructiveRole);
    box->setDefaultButton(update);
    design::nameButtons(*box);
    return box;
}

std::unique_ptr<QMessageBox> Updates::failureBox(const QString &message)
{
    auto box = alert(QMessageBox::Warning,
                     Language::pick(QStringLiteral("Update failed"), QStringLiteral("Cập nhật không thành công")), message);
    box->addButton(Language::pick(QStringLiteral("Download in browser"), QStringLiteral("Tải bằng trình duyệt")),
                   QMessageBox::AcceptRole);
    box->addButton(closeText(), QMessageBox::RejectRole);
    design::nameButtons(*box);
    return box;
}

} // namespace app
