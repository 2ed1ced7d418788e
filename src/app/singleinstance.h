#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace app {

/// Keeps one running copy per user session. The running copy holds an exclusive lock on a file in
/// $XDG_RUNTIME_DIR for its whole life and listens on an owner-only local socket beside it; a later launch
/// that finds the lock taken tells the running copy to come forward and then exits. Main thread.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    /// The socket's and the lock file's paths.
    static QString socketPath();
    static QString lockPath();
    /// True when another copy runs: it was told to open `link` when given, else to reopen (when it answered in
    /// time), and this process should exit. Otherwise this process becomes the running copy and calls
    /// `onReopen` or `onOpen` when later launches ask.
    bool handOverToRunningCopy(const QString &link = QString());

    /// Called for a later launch; launches that arrive in quick succession are merged into one call.
    std::function<void()> onReopen;
    /// Called for a later launch that was given a link to open, such as the browser's sign-in link.
    std::function<void(const QString &)> onOpen;

private:
    void receive();
    void dispatch(const QByteArray &line);
    void requestReopen();

    int m_lockFile = -1;
    QLocalServer m_server;
    QTimer m_reopenCooldown;
    bool m_reopenWaiting = false;
};

} // namespace app
