/*
 * Reports held modifiers as macOS-style flags by testing the server's key bitmap against keycodes
 * resolved once, at construction. An unusable connection yields no flags.
 */
#include "x11modifierstate.h"

#include "platform/keycodes.h"
#include "x11connection.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace platform {

X11ModifierState::X11ModifierState(X11Connection &connection) : m_connection(connection)
{
    const auto lock = m_connection.lock();
    if (!m_connection.usable())
        return;
    using namespace KeyCodes;
    const std::pair<KeySym, quint64> modifiers[] = {
        {XK_Super_L, commandFlag}, {XK_Super_R, commandFlag},
        {XK_Alt_L, optionFlag}, {XK_Alt_R, optionFlag}, {XK_Meta_L, optionFlag}, {XK_Meta_R, optionFlag},
        {XK_ISO_Level3_Shift, optionFlag},
        {XK_Control_L, controlFlag}, {XK_Control_R, controlFlag},
        {XK_Shift_L, shiftFlag}, {XK_Shift_R, shiftFlag},
    };
    for (const auto &[keysym, flag] : modifiers) {
        // Keycode 0 means no key carries this keysym, so it is left out.
        if (const KeyCode keycode = XKeysymToKeycode(m_connection.display(), keysym))
            m_keys.push_back({keycode, flag});
    }
}

quint64 X11ModifierState::heldModifiers()
{
    const auto lock = m_connection.lock();
    if (!m_connection.usable())
        return 0;
    char keys[32] = {};
    XQueryKeymap(m_connection.display(), keys);
    quint64 held = 0;
    for (const ModifierKey &key : m_keys) {
        // The bitmap has one bit per keycode, eight to a byte: keycode 50 is bit 2 of byte 6. Left
        // and right keys share a flag, so either one sets it.
        if (keys[key.keycode / 8] & (1 << (key.keycode % 8)))
            held |= key.flag;
    }
    return held;
}

} // namespace platform
