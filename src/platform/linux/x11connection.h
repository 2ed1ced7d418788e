#pragma once

#include <atomic>
#include <mutex>

typedef struct _XDisplay Display;

namespace platform {

/// One Xlib connection of ours to $DISPLAY. Xlib ends the whole process when a connection breaks (the X
/// server went away at logout), on whichever thread noticed, tearing Qt down under the main thread; a broken
/// connection here is only marked lost. Xlib then keeps it locked for the thread that noticed, so every user
/// asks `lost()` under the connection's lock before each call. One connection serves the services that only
/// ask the display or post to it; each holds `lock()` around its requests (an error trap is per connection).
class X11Connection {
public:
    /// Opens $DISPLAY; `display()` is null when that was refused.
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    Display *display() const { return m_display; }
    bool lost() const { return m_lost; }
    /// Open and not lost.
    bool usable() const { return m_display && !m_lost; }
    [[nodiscard]] std::unique_lock<std::mutex> lock() { return std::unique_lock(m_mutex); }

private:
    Display *m_display = nullptr;
    std::atomic<bool> m_lost = false;
    std::mutex m_mutex;
};

} // namespace platform
