#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace app {

/// Keeps one running copy per user session. The running copy holds an exclusive lock on a file in
/// $XDG_RUNTIME_DIR for its whole life and listens on an owner-only local socket beside it; a later launch
/// that finds the lock taken tells the running copy to come forward and then exits; the running copy answers
/// each message it reads, taken or refused, so a launch knows whether it was heard. Main thread.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    /// The socket's and the lock file's paths.
    static QString socketPath();
    static QString lockPath();
    enum class HandOver {
        /// No other copy runs: this process is now the running copy.
        none,
        /// The running copy took the request to open `link`, or to reopen.
        taken,
        /// Another copy runs but did not take the request (it refused it, or did not answer in time).
        notTaken,
    };
    /// Asks a running copy to open `link` when given, else to reopen; after `taken` or `notTaken` this
    /// process should exit. With `none` this process becomes the running copy and calls `onReopen` or
    /// `onOpen` when later launches ask.
    HandOver handOverToRunningCopy(const QString &link = QString());

    /// Called for a later launch; launches that arrive in quick succession are merged into one call.
    std::function<void()> onReopen;
    /// Called for a later launch that was given a link to open, such as the browser's sign-in link; answers
    /// whether the link was taken. A link that is not is refused, and the launch that brought it fails.
    std::function<bool(const QString &)> onOpen;

private:
    void receive();
    /// Answers `word` and hangs up.
    void answer(QLocalSocket *socket, const QByteArray &word);
    /// Acts on one message; false when it is not one of ours (it is refused).
    bool dispatch(const QByteArray &line);
    void requestReopen();

    int m_lockFile = -1;
    QLocalServer m_server;
    QTimer m_reopenCooldown;
    bool m_reopenWaiting = false;
};

} // namespace app
