/*
 * Passes events, refused combinations and a lost grab straight to the stored callbacks, before the
 * call returns.
 */
#include "fakekeyboardhook.h"

namespace platform {

bool FakeKeyboardHook::start(Handler handler)
{
    if (!available)
        return false;
    m_handler = std::move(handler);
    m_running = true;
    return true;
}

void FakeKeyboardHook::stop()
{
    // The combinations and the other two handlers survive a stop.
    m_running = false;
    m_exclusive = false;
    m_handler = {};
}

Verdict FakeKeyboardHook::send(const KeyEvent &event)
{
    return m_running && m_handler ? m_handler(event) : Verdict::pass;
}

void FakeKeyboardHook::refuse(const std::vector<KeyCombo> &combos)
{
    if (m_unavailable)
        m_unavailable(combos);
}

void FakeKeyboardHook::loseGrab()
{
    // Cleared first, so a callback that asks for exclusive again keeps it.
    m_exclusive = false;
    if (m_grabLost)
        m_grabLost();
}

} // namespace platform
