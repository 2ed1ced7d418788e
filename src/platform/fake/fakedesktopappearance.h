/*
 * Holds two preference flags that are stored together before onChange runs, so a callback that
 * reads them back sees the new pair.
 */
#pragma once

#include "platform/desktopappearance.h"

namespace platform {

/// Desktop preferences set by the test.
class FakeDesktopAppearance final : public DesktopAppearance {
public:
    bool prefersDark() const override { return m_dark; }
    bool prefersReducedMotion() const override { return m_reducedMotion; }

    void set(bool dark, bool reducedMotion = false)
    {
        m_dark = dark;
        m_reducedMotion = reducedMotion;
        // Runs even when neither value changed.
        if (onChange)
            onChange();
    }

private:
    bool m_dark = false;
    bool m_reducedMotion = false;
};

} // namespace platform
