#include "x11connection.h"

#include "x11errortrap.h"

#include <X11/Xlib.h>

#include <mutex>

#include <unistd.h>

namespace platform {

X11Connection::X11Connection()
{
    static std::once_flag handlers;
    std::call_once(handlers, [] {
        X11ErrorTrap::install();
        // Xlib's own handler prints and ends the process; each connection's exit handler decides instead.
        XSetIOErrorHandler([](Display *) { return 0; });
    });
    m_display = XOpenDisplay(nullptr);
    if (m_display) {
        XSetIOErrorExitHandler(
            m_display, [](Display *, void *connection) { static_cast<X11Connection *>(connection)->m_lost = true; }, this);
    }
}

X11Connection::~X11Connection()
{
    if (!m_display)
        return;
    // A lost connection stays locked by the thread that noticed: only its socket is closed.
    if (m_lost)
        close(ConnectionNumber(m_display));
    else
        XCloseDisplay(m_display);
}

} // namespace platform
