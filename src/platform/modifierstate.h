#pragma once

#include <QtGlobal>

namespace platform {

/// The modifier keys the user holds down right now, as macOS flag masks (option 0x80000, command 0x100000,
/// control 0x40000, shift 0x20000). Any thread.
class ModifierState {
public:
    ModifierState() = default;
    ModifierState(const ModifierState &) = delete;
    ModifierState &operator=(const ModifierState &) = delete;
    virtual ~ModifierState() = default;

    /// The held modifiers; 0 when none is held or the display cannot be asked.
    virtual quint64 heldModifiers() = 0;
};

} // namespace platform
