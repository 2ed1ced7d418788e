#pragma once

#include "platform/modifierstate.h"

#include <atomic>

namespace platform {

/// Modifiers held for a given number of looks, then released (or held for good). Any thread.
class FakeModifierState final : public ModifierState {
public:
    /// Holds `flags` for the next `looks` calls; a negative count holds them until changed.
    void hold(quint64 flags, int looks = -1)
    {
        m_flags = flags;
        m_looks = looks;
    }
    quint64 heldModifiers() override
    {
        if (m_looks == 0)
            return 0;
        if (m_looks > 0)
            --m_looks;
        return m_flags;
    }

private:
    std::atomic<quint64> m_flags{0};
    std::atomic<int> m_looks{-1};
};

} // namespace platform
