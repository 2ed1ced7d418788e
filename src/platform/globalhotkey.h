#pragma once

#include <QtGlobal>

#include <functional>

namespace platform {

/// One system-wide hot key that works whatever else watches the keyboard. Main thread.
class GlobalHotKey {
public:
    GlobalHotKey() = default;
    GlobalHotKey(const GlobalHotKey &) = delete;
    GlobalHotKey &operator=(const GlobalHotKey &) = delete;
    virtual ~GlobalHotKey() = default;

    /// Registers `keyCode` (a macOS virtual key code) with the modifiers of `modifierFlags` (macOS masks),
    /// replacing an earlier registration; `action` runs on the main thread at each press. False when the
    /// display refuses or another program owns the combination.
    virtual bool install(quint16 keyCode, quint64 modifierFlags, std::function<void()> action) = 0;
};

} // namespace platform
