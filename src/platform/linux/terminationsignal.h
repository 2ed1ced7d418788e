#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>

namespace platform {

/// Turns SIGTERM (the session ending, `kill`) into a call of `onSignal` on the main thread, so that the process
/// can end the way a quit does instead of dying where it stands. The handler only writes one byte into a
/// pipe that the event loop watches. One per process, created on the main thread; the default action is back
/// once it is gone.
class TerminationSignal final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignal(std::function<void()> onSignal, QObject *parent = nullptr);
    ~TerminationSignal() override;
    TerminationSignal(const TerminationSignal &) = delete;
    TerminationSignal &operator=(const TerminationSignal &) = delete;

private:
    void drain();

    std::function<void()> m_onSignal;
    int m_pipe[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace platform
