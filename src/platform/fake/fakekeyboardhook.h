#pragma once

#include "platform/keyboardhook.h"

namespace platform {

/// A keyboard hook driven by the test: `send` delivers an event at once and returns the handler's verdict.
class FakeKeyboardHook final : public KeyboardHook {
public:
    bool start(Handler handler) override;
    void stop() override;
    bool isRunning() const override { return m_running; }
    void setCombos(const std::vector<KeyCombo> &combos) override { m_combos = combos; }
    void setExclusive(bool exclusive) override { m_exclusive = exclusive; }
    void setUnavailableHandler(UnavailableHandler handler) override { m_unavailable = std::move(handler); }
    void setGrabLostHandler(GrabLostHandler handler) override { m_grabLost = std::move(handler); }

    /// The handler's verdict; `pass` when not running.
    Verdict send(const KeyEvent &event);
    /// Reports `combos` as owned by another program, as a real display would.
    void refuse(const std::vector<KeyCombo> &combos);
    /// Drops exclusive and tells the engine, as a real hook does when the handler answered too late.
    void loseGrab();

    /// False makes `start` fail, like a display without the needed extensions.
    bool available = true;
    const std::vector<KeyCombo> &combos() const { return m_combos; }
    bool exclusive() const { return m_exclusive; }

private:
    Handler m_handler;
    UnavailableHandler m_unavailable;
    GrabLostHandler m_grabLost;
    std::vector<KeyCombo> m_combos;
    bool m_exclusive = false;
    bool m_running = false;
};

} // namespace platform
