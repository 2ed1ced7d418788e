#pragma once

#include "platform/naturalscrolling.h"

#include "x11connection.h"

#include <optional>

namespace platform {

/// Reads the scrolling direction from the XInput2 properties of the input drivers (libinput, and evdev or
/// synaptics on older setups), so a change in the desktop's settings counts from the next wheel event. Own
/// connection; main thread.
class X11NaturalScrolling final : public NaturalScrolling {
public:
    X11NaturalScrolling();

    bool isEnabled(qint64 deviceId) override;

private:
    /// The device's setting; none when it has none of the drivers' properties or is gone.
    std::optional<bool> deviceSetting(int deviceId);

    X11Connection m_connection;
    Display *m_display = nullptr;   // null when the display or its XInput refused
    unsigned long m_libinputNatural = 0;
    unsigned long m_evdevDistance = 0;
    unsigned long m_synapticsDistance = 0;
};

} // namespace platform
