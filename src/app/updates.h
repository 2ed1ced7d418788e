#pragma once

#include "app/updater.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QMessageBox;
class QNetworkAccessManager;

namespace app {

/// The application's side of updating: a check shortly after launch (which offers a newer release once,
/// unless the user skipped that version) and one a day (which only records it), the check by hand from the
/// status menu, the offer, and the installation with what follows it. Main thread.
class Updates final : public QObject {
    Q_OBJECT
public:
    enum class Answer { update, later, skip };

    explicit Updates(QNetworkAccessManager &network, QObject *parent = nullptr);
    ~Updates() override;

    Updater &updater() { return m_updater; }

    /// The user's answer to the offer. The default shows `offerBox()` without taking the keyboard and waits.
    std::function<Answer(const Updater::Release &release)> ask;
    /// Tells the user an installation failed; true to open the download in the browser. The default shows
    /// `failureBox()` without taking the keyboard and waits.
    std::function<bool(const QString &message)> tellFailure;
    /// Tells the user the new version is in place but could not be started. The default shows an alert
    /// without taking the keyboard.
    std::function<void(const QString &message)> tellInstalledOnly;
    std::function<void(const QUrl &url)> openInBrowser;
    /// The new version is in place and starts once this process has gone: the application quits.
    std::function<void()> onInstalled;
    /// What the status menu shows of updates has changed.
    std::function<void()> onChanged;

    /// The check after launch waits until start-up is long over: it loads the network's TLS stack, which the
    /// tray would otherwise carry from its first seconds.
    std::chrono::milliseconds firstCheckDelay = std::chrono::minutes(5);

    /// Starts the check after launch and the daily one. Called once.
    void schedule();
    /// The status menu's check: offers a newer release, else says in the HUD that this version is up to date
    /// or why the check failed. Nothing while an update is installed.
    void checkNow();
    /// Offers `release`: update, later, or skip this version. Nothing while an update is installed.
    void offer(const Updater::Release &release);

    /// The newest release found by the checks after launch and every day.
    const std::optional<Updater::Release> &pendingRelease() const { return m_pending; }
    bool isUpdating() const { return m_updating; }
    /// The status menu's update item.
    QString menuTitle() const;

    static std::unique_ptr<QMessageBox> offerBox(const Updater::Release &release, const QString &current);
    static std::unique_ptr<QMessageBox> failureBox(const QString &message);

private:
    void checkInBackground(bool mayOffer);
    void install(const Updater::Release &release);
    void changed();

    Updater m_updater;
    QTimer m_daily;
    std::optional<Updater::Release> m_pending;
    // From the user's yes to an update until it fails; while set no check or offer runs.
    bool m_updating = false;
    bool m_offering = false;
};

} // namespace app
