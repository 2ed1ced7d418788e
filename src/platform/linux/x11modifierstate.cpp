#include "x11modifierstate.h"

#include "platform/keycodes.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace platform {

X11ModifierState::X11ModifierState() : m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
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
        if (const KeyCode keycode = XKeysymToKeycode(m_display, keysym))
            m_keys.push_back({keycode, flag});
    }
}

X11ModifierState::~X11ModifierState()
{
    if (m_display)
        XCloseDisplay(m_display);
}

quint64 X11ModifierState::heldModifiers()
{
    QMutexLocker lock(&m_mutex);
    if (!m_display)
        return 0;
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    quint64 held = 0;
    for (const ModifierKey &key : m_keys) {
        if (keys[key.keycode / 8] & (1 << (key.keycode % 8)))
            held |= key.flag;
    }
    return held;
}

} // namespace platform
