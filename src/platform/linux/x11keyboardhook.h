#pragma once

#include "platform/keyboardhook.h"

#include <QObject>

#include <atomic>
#include <memory>

namespace platform {

class SyntheticEventMarker;

/// The keyboard hook on an X11 display. Observes key presses and mouse buttons through XInput2 raw events,
/// and modifier releases through the keyboard extension; holds keys back with passive grabs (XGrabKey) of the
/// listed combinations and, while exclusive, a grab of the whole keyboard; keys the handler passes are replayed to the focused window. Runs on its
/// own connection and thread, so a busy main thread freezes the keyboard at most `verdictTimeoutMs`, after
/// which the key passes. Events listed in the marker (our own synthetic keys) pass untouched and unseen.
/// A watchdog process of ours ends the hook's connection when the keyboard stays held by a hook that cannot
/// answer (the process stopped, the thread hung); the hook then starts afresh and reports the grab lost.
class X11KeyboardHook final : public KeyboardHook {
public:
    static constexpr int verdictTimeoutMs = 500;

    explicit X11KeyboardHook(SyntheticEventMarker &marker);
    ~X11KeyboardHook() override;

    bool start(Handler handler) override;
    void stop() override;
    bool isRunning() const override { return m_worker != nullptr; }
    void setCombos(const std::vector<KeyCombo> &combos) override;
    void setExclusive(bool exclusive) override;
    void setUnavailableHandler(UnavailableHandler handler) override { m_unavailable = std::move(handler); }
    void setGrabLostHandler(GrabLostHandler handler) override { m_grabLost = std::move(handler); }

    /// Whether the whole keyboard is grabbed right now (exclusive and the display agreed). Any thread.
    bool holdsKeyboard() const { return m_holdsKeyboard && *m_holdsKeyboard; }

    /// True when $DISPLAY is reachable and offers XTEST and XInput 2.2, which the hook needs; asked of the
    /// display once per process. Any thread.
    static bool displaySupportsHook();

private:
    class Worker;
    void restart();
    SyntheticEventMarker &m_marker;
    QObject m_context;   // main-thread receiver of the worker's deliveries
    Handler m_handler;
    UnavailableHandler m_unavailable;
    GrabLostHandler m_grabLost;
    std::vector<KeyCombo> m_combos;
    bool m_exclusive = false;
    std::unique_ptr<Worker> m_worker;
    std::shared_ptr<std::atomic<bool>> m_alive;   // false once stopped: late deliveries are dropped
    std::shared_ptr<std::atomic<bool>> m_holdsKeyboard = std::make_shared<std::atomic<bool>>(false);
};

} // namespace platform
