#pragma once

#include <functional>

namespace platform {

/// Qt ends the process with exit(1) from inside its event loop when its display connection breaks (the X
/// server went away at logout), while our threads still use their connections and static objects are torn
/// down under them. While a guard lives, that exit first runs `shutDown` on the main thread, with everything
/// the caller holds still alive, and then ends the process with 0: the session ending is no failure.
class X11DisplayLossGuard {
public:
    explicit X11DisplayLossGuard(std::function<void()> shutDown);
    ~X11DisplayLossGuard();
    X11DisplayLossGuard(const X11DisplayLossGuard &) = delete;
    X11DisplayLossGuard &operator=(const X11DisplayLossGuard &) = delete;

private:
    std::function<void()> m_shutDown;
};

} // namespace platform
