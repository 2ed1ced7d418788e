#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

namespace app {

/// Keeps one running copy per user session: a local socket in $XDG_RUNTIME_DIR. A later launch tells the
/// running copy to come forward and then exits. Main thread.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);

    /// The socket's path.
    static QString socketPath();
    /// True when another copy runs: it was told to reopen and this process should exit. Otherwise this
    /// process becomes the running copy and calls `onReopen` whenever a later launch asks.
    bool handOverToRunningCopy();

    std::function<void()> onReopen;

private:
    void receive();

    QLocalServer m_server;
};

} // namespace app
