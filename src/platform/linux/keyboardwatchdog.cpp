// Frees the keyboard from a keyboard hook that can no longer answer for it.
//
// Usage: tavrenix-keyboard-watchdog RESOURCE
//   RESOURCE  an X resource id (decimal) created by the hook's display connection.
// Standard input comes from the hook: "G" while it holds the whole keyboard (sent again at least every
// quarter second as a heartbeat), "R" when it let go; the end of input ends the watchdog.
//
// A hook grabs the keyboard synchronously, so a hook process that is stopped (SIGSTOP, a debugger) or a hook
// thread that hangs would freeze every keyboard of the desktop. This small process of its own, on its own
// display connection, ends the hook's connection (XKillClient, which releases all its grabs) when:
//   - the hook holds the keyboard and its heartbeat has been silent for a second, or
//   - a second after a key press, the hook's process is stopped and some client holds the keyboard (a key
//     the hook grabs passively froze it while the process could not answer); while the process stays
//     stopped, it looks again every second;
//   - right after it starts, the hook's process is stopped and some client holds the keyboard (the process
//     stopped on a grabbed key before this watchdog was listening).
// It then exits; the application notices the lost connection and starts a fresh hook with a fresh watchdog.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <poll.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds patience{1000};

// Whether process `pid` is stopped by a signal or a debugger.
bool isStopped(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line))
        return false;
    // The state follows the command name, which is in parentheses and may hold anything.
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size())
        return false;
    const char state = line[close + 2];
    return state == 'T' || state == 't';
}

// Whether another client holds an active keyboard grab. Asking with a time in the future can never take the
// grab: a free keyboard answers GrabInvalidTime, a grabbed one AlreadyGrabbed.
bool keyboardGrabbed(Display *display, Time serverTime)
{
    const Time future = Time(static_cast<unsigned int>(serverTime + 3600 * 1000));
    const int status = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, future);
    if (status == GrabSuccess)
        XUngrabKeyboard(display, CurrentTime);
    return status == AlreadyGrabbed || status == GrabFrozen;
}

// The server's time now: the time stamp of a property change on a window of our own, never mapped.
Time currentServerTime(Display *display)
{
    const Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                        CopyFromParent, 0, nullptr);
    XSelectInput(display, window, PropertyChangeMask);
    const Atom property = XInternAtom(display, "TAVRENIX_WATCHDOG_TIME", False);
    XChangeProperty(display, window, property, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent event;
    XWindowEvent(display, window, PropertyChangeMask, &event);
    XDestroyWindow(display, window);
    return event.xproperty.time;
}

int timeoutMs(std::optional<Clock::time_point> due)
{
    if (!due)
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*due - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const XID hookResource = XID(std::strtoul(argv[1], nullptr, 10));
    const pid_t hookProcess = getppid();
    Display *display = XOpenDisplay(nullptr);
    if (!display || hookResource == 0)
        return 1;
    // The display going away (the session ended) takes the hook's grabs with it: nothing left to guard.
    XSetIOErrorHandler([](Display *) { return 0; });
    XSetIOErrorExitHandler(display, [](Display *, void *) { std::_Exit(0); }, nullptr);
    int xiOpcode, event, error;
    int major = 2, minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &xiOpcode, &event, &error)
        || XIQueryVersion(display, &major, &minor) != Success)
        return 1;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XFlush(display);

    std::optional<Clock::time_point> heartbeatDue;   // set while the hook says it holds the keyboard
    // A second after the last key press; at once on start, for a press that came before we listened.
    std::optional<Clock::time_point> probeDue = Clock::now();
    Time lastPressTime = currentServerTime(display);
    for (;;) {
        const int heartbeatWait = timeoutMs(heartbeatDue);
        const int probeWait = timeoutMs(probeDue);
        const int wait = heartbeatWait < 0 ? probeWait : probeWait < 0 ? heartbeatWait : std::min(heartbeatWait, probeWait);
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
        if (XPending(display) == 0)
            poll(fds, 2, wait);

        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char messages[64];
            const ssize_t count = read(STDIN_FILENO, messages, sizeof messages);
            if (count <= 0)
                break;   // the hook is gone
            for (ssize_t i = 0; i < count; ++i) {
                if (messages[i] == 'G')
                    heartbeatDue = Clock::now() + patience;
                else if (messages[i] == 'R')
                    heartbeatDue.reset();
            }
        }
        while (XPending(display) > 0) {
            XEvent next;
            XNextEvent(display, &next);
            if (next.type == GenericEvent && next.xcookie.extension == xiOpcode && XGetEventData(display, &next.xcookie)) {
                lastPressTime = static_cast<const XIRawEvent *>(next.xcookie.data)->time;
                probeDue = Clock::now() + patience;
                XFreeEventData(display, &next.xcookie);
            }
        }

        const auto now = Clock::now();
        bool release = heartbeatDue && now >= *heartbeatDue;
        if (!release && probeDue && now >= *probeDue) {
            probeDue.reset();
            if (isStopped(hookProcess)) {
                release = keyboardGrabbed(display, lastPressTime);
                probeDue = now + patience;
            }
        }
        if (release) {
            XKillClient(display, hookResource);
            XSync(display, False);
            std::fprintf(stderr, "tavrenix-keyboard-watchdog: the keyboard hook stopped answering; its keyboard grab was ended\n");
            break;
        }
    }
    XCloseDisplay(display);
    return 0;
}
