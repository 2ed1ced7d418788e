#pragma once

typedef struct _XDisplay Display;

namespace platform {

/// Catches the X errors of one connection while it lives (a window can vanish between two requests), so
/// Xlib's default handler does not end the process. Errors of other connections go to the handler that
/// was installed before. Use with the connection's lock held.
class X11ErrorTrap {
public:
    /// Installs the process's handler once, chaining to the one before it.
    static void install();

    explicit X11ErrorTrap(Display *display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap &) = delete;
    X11ErrorTrap &operator=(const X11ErrorTrap &) = delete;

    /// Waits for the server to answer every request so far; true when one of them failed.
    bool failed();

private:
    Display *m_display;
};

} // namespace platform
