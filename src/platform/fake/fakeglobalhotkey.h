/*
 * Stores the latest registration, and press runs its action directly on the caller's thread.
 */
#pragma once

#include "platform/globalhotkey.h"

namespace platform {

/// A hot key the test presses with `press`.
class FakeGlobalHotKey final : public GlobalHotKey {
public:
    bool install(quint16 keyCode, quint64 modifierFlags, std::function<void()> action) override
    {
        // Stored even when available is false, so a refused install also replaces the earlier
        // action.
        installedKey = keyCode;
        installedFlags = modifierFlags;
        m_action = std::move(action);
        return available;
    }
    void press() const
    {
        if (available && m_action)
            m_action();
    }

    bool available = true;
    quint16 installedKey = 0;
    quint64 installedFlags = 0;

private:
    std::function<void()> m_action;
};

} // namespace platform
