/*
 * Grabs one key combination on the root window and runs an action for each press. install() drops
 * the previous hot key, tries the grab under an error trap and hands the connection to a Listener,
 * whose thread waits for presses. The action itself runs through a queued call on m_context, not
 * on the listening thread.
 */
#include "x11globalhotkey.h"

#include "platform/keycodes.h"
#include "platform/log.h"
#include "x11connection.h"
#include "x11errortrap.h"

#include <QMetaObject>

#include <atomic>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <X11/Xlib.h>

namespace platform {
namespace {

// XGrabKey matches modifiers exactly, so each lock state needs its own grab: Control (4) becomes
// 4, 6, 20 and 22.
constexpr unsigned lockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

} // namespace

class X11GlobalHotKey::Listener {
public:
    Listener(X11GlobalHotKey &owner, std::unique_ptr<X11Connection> connection, unsigned keycode, unsigned state)
        : m_owner(owner), m_connection(std::move(connection)), m_display(m_connection->display()), m_keycode(keycode),
          m_state(state),
          m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        // Started last, once every member that run() uses is initialised.
        m_thread = std::thread([this] { run(); });
    }

    ~Listener()
    {
        // Set before the write, so that the thread woken from poll() finds it and leaves its loop.
        m_stopping = true;
        const uint64_t one = 1;
        [[maybe_unused]] auto written = write(m_wakeFd, &one, sizeof one);
        m_thread.join();
        if (!m_connection->lost()) {
            const Window root = DefaultRootWindow(m_display);
            for (unsigned variant : lockVariants)
                XUngrabKey(m_display, int(m_keycode), m_state | variant, root);
        }
        close(m_wakeFd);
    }

private:
    void run()
    {
        while (!m_stopping && !m_connection->lost()) {
            // Events already in Xlib's queue do not make the socket readable, so the queue must be
            // empty before poll() waits without a timeout.
            if (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == KeyPress) {
                    // Ends the grab the press began, so the modifiers' releases reach the application.
                    XUngrabKeyboard(m_display, CurrentTime);
                    XFlush(m_display);
                    QMetaObject::invokeMethod(
                        &m_owner.m_context, [owner = &m_owner] {
                            if (owner->m_action)
                                owner->m_action();
                        },
                        Qt::QueuedConnection);
                }
                continue;
            }
            pollfd fds[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
            poll(fds, 2, -1);
        }
    }

    X11GlobalHotKey &m_owner;
    const std::unique_ptr<X11Connection> m_connection;
    Display *const m_display;
    const unsigned m_keycode;
    const unsigned m_state;
    const int m_wakeFd;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

X11GlobalHotKey::X11GlobalHotKey() = default;

// The listener is declared last and so goes first, joining its thread while m_context still exists
// to be posted to.
X11GlobalHotKey::~X11GlobalHotKey() = default;

bool X11GlobalHotKey::install(quint16 keyCode, quint64 modifierFlags, std::function<void()> action)
{
    // The old grab belongs to another connection and would make the server refuse the same
    // combination here.
    m_listener.reset();
    m_action = std::move(action);
    const auto keycode = KeyCodes::x11FromMac(keyCode);
    if (!keycode)
        return false;
    auto connection = std::make_unique<X11Connection>();
    Display *display = connection->display();
    if (!display)
        return false;
    const unsigned state = KeyCodes::x11StateFromMacFlags(modifierFlags);
    const Window root = DefaultRootWindow(display);
    bool refused;
    {
        X11ErrorTrap trap(display);
        for (unsigned variant : lockVariants)
            XGrabKey(display, int(*keycode), state | variant, root, False, GrabModeAsync, GrabModeAsync);
        refused = trap.failed();
    }
    // Returning closes the connection, which also releases any variants the server did grant.
    if (refused) {
        log(QStringLiteral("phím tắt cứu hộ đã bị chương trình khác chiếm"));
        return false;
    }
    m_listener = std::make_unique<Listener>(*this, std::move(connection), *keycode, state);
    return true;
}

} // namespace platform
