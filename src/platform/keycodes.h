#pragma once

#include <QtGlobal>

#include <optional>

namespace platform {

/// Translates between macOS virtual key codes (the model's key codes) and X11 key codes (evdev code + 8)
/// by physical key position, and between the model's modifier flags and X11 modifier state masks.
/// Pure functions; any thread.
namespace KeyCodes {

/// The model's modifier flags (macOS event flag masks).
constexpr quint64 optionFlag = 0x80000;
constexpr quint64 commandFlag = 0x100000;
constexpr quint64 controlFlag = 0x40000;
constexpr quint64 shiftFlag = 0x20000;
constexpr quint64 modifierFlags = optionFlag | commandFlag | controlFlag | shiftFlag;

/// X11 core modifier masks (the values of ShiftMask, ControlMask, Mod1Mask, Mod4Mask, Mod5Mask, LockMask,
/// Mod2Mask), spelled out so that callers need no X11 header.
constexpr unsigned x11Shift = 1u << 0;
constexpr unsigned x11Lock = 1u << 1;
constexpr unsigned x11Control = 1u << 2;
constexpr unsigned x11Alt = 1u << 3;
constexpr unsigned x11NumLock = 1u << 4;
constexpr unsigned x11Super = 1u << 6;
constexpr unsigned x11AltGr = 1u << 7;

/// The X11 key code at the position of `macKeyCode`; absent for a key X11 keyboards lack (Fn and a few more).
std::optional<unsigned> x11FromMac(quint16 macKeyCode);
/// The macOS key code at the position of X11 key code `x11KeyCode`; absent for keys without one.
std::optional<quint16> macFromX11(unsigned x11KeyCode);

/// The X11 state for the model's flags: Shift, Control, Mod1 (Alt) and Mod4 (Super).
unsigned x11StateFromMacFlags(quint64 flags);
/// The model's flags for an X11 state; AltGr (Mod5) counts as Alt, lock bits are dropped.
quint64 macFlagsFromX11State(unsigned state);

} // namespace KeyCodes
} // namespace platform
