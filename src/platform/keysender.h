#pragma once

#include <QtGlobal>

namespace platform {

/// Posts synthetic key events into the focused application, each recorded first in the process's
/// SyntheticEventMarker so the keyboard hook lets it pass. Any thread.
class KeySender {
public:
    KeySender() = default;
    KeySender(const KeySender &) = delete;
    KeySender &operator=(const KeySender &) = delete;
    virtual ~KeySender() = default;

    /// Presses and releases `keyCode` (a macOS virtual key code) with the modifiers of `modifierFlags`
    /// (macOS flag masks: option 0x80000, command 0x100000, control 0x40000, shift 0x20000) held.
    /// False when the display refuses or the key has no X11 counterpart.
    virtual bool postChord(quint16 keyCode, quint64 modifierFlags) = 0;
};

} // namespace platform
