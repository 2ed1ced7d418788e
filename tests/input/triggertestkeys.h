#pragma once

#include "platform/keycodes.h"

/// The flag that modifier key `code` (a macOS key code) sets while it is down; 0 for other keys. Written out
/// here rather than taken from the code under test.
inline quint64 flagOf(quint16 code)
{
    using namespace platform::KeyCodes;
    switch (code) {
    case 54: case 55: return commandFlag;
    case 56: case 60: return shiftFlag;
    case 58: case 61: return optionFlag;
    case 59: case 62: return controlFlag;
    default: return 0;
    }
}
