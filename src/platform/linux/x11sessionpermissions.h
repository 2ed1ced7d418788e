#pragma once

#include "platform/systempermissions.h"

namespace platform {

/// Permissions in an X11 session: "Accessibility" is an X11 display with XTEST and XInput 2.2; asking for
/// it sets the AT-SPI switch (org.a11y.Status IsEnabled) on the session bus, so toolkits expose their text.
/// Screen capture needs no permission on X11.
class X11SessionPermissions final : public SystemPermissions {
public:
    bool accessibilityGranted() override;
    void promptAccessibility() override;
    bool screenRecordingGranted() override { return true; }
    void promptScreenRecording() override {}
    bool x11Session() override;
    bool assistiveTextEnabled() override;
};

} // namespace platform
