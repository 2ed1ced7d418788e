#pragma once

namespace platform {

/// What the desktop lets us do: watch the keyboard and read other applications' text ("Accessibility"),
/// and capture the screen.
class SystemPermissions {
public:
    SystemPermissions() = default;
    SystemPermissions(const SystemPermissions &) = delete;
    SystemPermissions &operator=(const SystemPermissions &) = delete;
    virtual ~SystemPermissions() = default;

    /// Whether the keyboard can be watched and text read. Any thread; false when the display refuses.
    virtual bool accessibilityGranted() = 0;
    /// Asks the desktop to turn on what accessibility needs. Main thread; failures are silent.
    virtual void promptAccessibility() = 0;
    /// Whether the screen can be captured. Any thread.
    virtual bool screenRecordingGranted() = 0;
    /// Asks the desktop for screen capture. Main thread; failures are silent.
    virtual void promptScreenRecording() = 0;
    /// Whether an X11 display is reachable at all (a Wayland session without X11 has none).
    virtual bool x11Session() = 0;
    /// Whether toolkits are asked to expose their text to assistive technologies. Main thread.
    virtual bool assistiveTextEnabled() = 0;
};

} // namespace platform
