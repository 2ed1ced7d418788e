/*
 * Keeps one error flag per trapped connection in a shared map: the process-wide handler sets it,
 * and each trap creates, reads and erases its own entry.
 */
#include "x11errortrap.h"

#include <X11/Xlib.h>

#include <map>
#include <mutex>

namespace platform {
namespace {

std::mutex trapMutex;
std::map<Display *, bool> trapped; // connection → an error arrived
XErrorHandler previousHandler = nullptr;

int handleError(Display *display, XErrorEvent *event)
{
    {
        std::lock_guard lock(trapMutex);
        const auto it = trapped.find(display);
        if (it != trapped.end()) {
            it->second = true;
            return 0;
        }
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

} // namespace

void X11ErrorTrap::install()
{
    static std::once_flag once;
    std::call_once(once, [] { previousHandler = XSetErrorHandler(handleError); });
}

X11ErrorTrap::X11ErrorTrap(Display *display) : m_display(display)
{
    std::lock_guard lock(trapMutex);
    trapped[display] = false;
}

X11ErrorTrap::~X11ErrorTrap()
{
    // Collects late errors while the entry still exists. It must come before the lock: Xlib calls
    // handleError from inside XSync, and that takes trapMutex itself.
    XSync(m_display, False);
    std::lock_guard lock(trapMutex);
    trapped.erase(m_display);
}

bool X11ErrorTrap::failed()
{
    XSync(m_display, False);
    std::lock_guard lock(trapMutex);
    return trapped[m_display];
}

} // namespace platform
