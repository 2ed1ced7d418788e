#pragma once

#include <functional>

namespace platform {

/// The desktop's own appearance preferences, for the "system" appearance and for reduced motion.
class DesktopAppearance {
public:
    DesktopAppearance() = default;
    virtual ~DesktopAppearance() = default;
    DesktopAppearance(const DesktopAppearance &) = delete;
    DesktopAppearance &operator=(const DesktopAppearance &) = delete;

    /// Main thread. True when the desktop asks for dark; false for light, no preference, or when it cannot be asked.
    virtual bool prefersDark() const = 0;
    /// Main thread. True when the desktop asks for reduced motion; false otherwise or when it cannot be asked.
    virtual bool prefersReducedMotion() const = 0;

    /// Called on the main thread after either preference changes.
    std::function<void()> onChange;
};

} // namespace platform
