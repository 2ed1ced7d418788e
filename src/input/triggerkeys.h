#pragma once

#include "model/trigger.h"
#include "platform/keycodes.h"

#include <optional>

namespace input {

/// The modifier key at macOS key code `keyCode`, kind and side; absent for any other key (Caps Lock included).
inline std::optional<SidedModifier> modifierKey(quint16 keyCode)
{
    switch (keyCode) {
    case 54: return SidedModifier{ModifierKind::command, ModifierSide::right};
    case 55: return SidedModifier{ModifierKind::command, ModifierSide::left};
    case 56: return SidedModifier{ModifierKind::shift, ModifierSide::left};
    case 58: return SidedModifier{ModifierKind::option, ModifierSide::left};
    case 59: return SidedModifier{ModifierKind::control, ModifierSide::left};
    case 60: return SidedModifier{ModifierKind::shift, ModifierSide::right};
    case 61: return SidedModifier{ModifierKind::option, ModifierSide::right};
    case 62: return SidedModifier{ModifierKind::control, ModifierSide::right};
    default: return std::nullopt;
    }
}

/// The event flag that is set while a modifier of `kind` is down.
inline quint64 modifierFlag(ModifierKind kind)
{
    switch (kind) {
    case ModifierKind::option: return platform::KeyCodes::optionFlag;
    case ModifierKind::command: return platform::KeyCodes::commandFlag;
    case ModifierKind::control: return platform::KeyCodes::controlFlag;
    case ModifierKind::shift: break;
    }
    return platform::KeyCodes::shiftFlag;
}

} // namespace input
