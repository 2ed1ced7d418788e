#include "x11keyboardhook.h"

#include "platform/keycodes.h"
#include "platform/log.h"
#include "platform/programfile.h"
#include "platform/syntheticeventmarker.h"
#include "x11connection.h"
#include "x11errortrap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

namespace platform {
namespace {

// A grab must also match with Caps Lock or Num Lock on.
constexpr unsigned lockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
// How often a refused keyboard grab (another client holds one, a menu is open) is tried again.
constexpr int grabRetryMs = 50;
// How long the keyboard stays grabbed, once no longer wanted, for the releases of keys whose presses were held
// back; a release that never comes (it slipped past between two grabs) cannot keep the keyboard longer.
constexpr int releaseWaitMs = 1000;
// How often the watchdog hears from the hook while it holds the keyboard; it acts after a second of silence.
constexpr auto heartbeatInterval = std::chrono::milliseconds(250);
constexpr char watchdogName[] = "tavrenix-keyboard-watchdog";
// How many of our own synthetic events are remembered to recognise them when a grab delivers them.
constexpr size_t rememberedSynthetic = 64;

// macOS codes 54..62: the eight modifier keys and Caps Lock, which changes no matched flag.
bool isModifierKey(quint16 mac) { return mac >= 54 && mac <= 62; }

quint64 flagOf(quint16 mac)
{
    switch (mac) {
    case 54: case 55: return KeyCodes::commandFlag;
    case 56: case 60: return KeyCodes::shiftFlag;
    case 58: case 61: return KeyCodes::optionFlag;
    case 59: case 62: return KeyCodes::controlFlag;
    default: return 0;
    }
}

bool hasHookExtensions(Display *display, int *xiOpcode)
{
    int event, error, major, minor;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor))
        return false;
    if (!XQueryExtension(display, "XInputExtension", xiOpcode, &event, &error))
        return false;
    major = 2;
    minor = 2;
    return XIQueryVersion(display, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 2));
}

// A connection with XTEST and XInput 2.2, or null.
std::unique_ptr<X11Connection> openHookConnection(int *xiOpcode)
{
    auto connection = std::make_unique<X11Connection>();
    if (!connection->display() || !hasHookExtensions(connection->display(), xiOpcode))
        return nullptr;
    return connection;
}

// The watchdog program: beside the application, else where the build put it.
QString watchdogPath()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(watchdogName));
    return QFileInfo(beside).isExecutable() ? beside : QStringLiteral(TVX_KEYBOARD_WATCHDOG);
}

/// A watchdog process of ours that ends the hook's display connection, and with it every grab, when the hook
/// holds the keyboard but can no longer answer (its process stopped, its thread hung). See its own source.
class Watchdog {
public:
    Watchdog(Display *display)
    {
        // Any resource of the hook's connection names that connection to XKillClient.
        m_resource = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                   CopyFromParent, 0, nullptr);
        XSync(display, False);
        // The watchdog beside a copy that an update has replaced is another version's.
        if (isProgramReplaced()) {
            log(QStringLiteral("chương trình đã được cập nhật khi đang chạy: bàn phím không có người canh đến khi mở lại"));
            return;
        }
        // A socket rather than a pipe: a watchdog that died must not take this process with it (SIGPIPE).
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return;
        const QByteArray path = QFile::encodeName(watchdogPath());
        const QByteArray resource = QByteArray::number(qulonglong(m_resource));
        char *const argv[] = {const_cast<char *>(path.constData()), const_cast<char *>(resource.constData()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        const int failed = posix_spawn(&m_pid, path.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[0]);
        if (failed) {
            log(QStringLiteral("không chạy được ") + QString::fromLocal8Bit(path) + QStringLiteral(": bàn phím không có "
                                                                                        "người canh khi tiến trình bị dừng"));
            close(fds[1]);
            m_pid = 0;
            return;
        }
        m_fd = fds[1];
    }

    ~Watchdog()
    {
        if (m_fd >= 0)
            close(m_fd);   // its end of input ends it
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

    /// The hook now holds the keyboard (and is alive), or let it go.
    void holding(bool held)
    {
        m_held = held;
        tell(held ? 'G' : 'R');
    }

    /// While the keyboard is held, tells the watchdog the hook still answers, at most every heartbeatInterval.
    void heartbeat()
    {
        if (m_held && std::chrono::steady_clock::now() - m_lastTold >= heartbeatInterval)
            tell('G');
    }

    bool held() const { return m_held; }

private:
    void tell(char message)
    {
        m_lastTold = std::chrono::steady_clock::now();
        // A full buffer drops a heartbeat rather than blocking the hook.
        if (m_fd >= 0)
            [[maybe_unused]] auto sent = send(m_fd, &message, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    }

    Window m_resource = None;
    pid_t m_pid = 0;
    int m_fd = -1;
    bool m_held = false;
    std::chrono::steady_clock::time_point m_lastTold;
};

struct PendingVerdict {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    bool abandoned = false;
    Verdict verdict = Verdict::pass;
};

} // namespace

class X11KeyboardHook::Worker {
public:
    Worker(X11KeyboardHook &hook, std::unique_ptr<X11Connection> connection, int xiOpcode)
        : m_hook(hook), m_alive(hook.m_alive), m_connection(std::move(connection)),
          m_display(m_connection->display()), m_xiOpcode(xiOpcode), m_root(DefaultRootWindow(m_display)), m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          m_wantedCombos(hook.m_combos), m_wantExclusive(hook.m_exclusive), m_watchdog(m_display)
    {
        // Of releases only those of modifier keys matter. The keyboard extension tells those (a change of the
        // modifiers held), so that typing wakes this thread once per key rather than twice.
        int xkbOpcode = 0, xkbError = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        m_modifierNotices = XkbQueryExtension(m_display, &xkbOpcode, &m_xkbEventBase, &xkbError, &major, &minor)
                            && XkbSelectEventDetails(m_display, XkbUseCoreKbd, XkbStateNotify, XkbModifierBaseMask,
                                                     XkbModifierBaseMask);
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        if (!m_modifierNotices)
            XISetMask(bits, XI_RawKeyRelease);
        XISetMask(bits, XI_RawButtonPress);
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        XISelectEvents(m_display, m_root, &mask, 1);
        XSync(m_display, False);
        m_thread = std::thread([this] { run(); });
    }

    ~Worker()
    {
        m_stopping = true;
        wake();
        m_thread.join();
        close(m_wakeFd);
    }

    void setCombos(const std::vector<KeyCombo> &combos)
    {
        std::lock_guard lock(m_mutex);
        m_wantedCombos = combos;
        m_combosChanged = true;
        wake();
    }

    void setExclusive(bool exclusive)
    {
        std::lock_guard lock(m_mutex);
        m_wantExclusive = exclusive;
        wake();
    }

private:
    struct Grab {
        unsigned keycode;
        unsigned state;
    };
    struct Seen {
        Time time;
        unsigned keycode;
        bool press;
    };

    void wake()
    {
        const uint64_t one = 1;
        [[maybe_unused]] auto written = write(m_wakeFd, &one, sizeof one);
    }

    void run()
    {
        // Every key wakes this loop, so it asks the system as little as it can: events already read are
        // handled without touching the socket, and the requests are flushed only when some were made.
        while (!m_stopping && !m_connection->lost()) {
            const bool retrying = applyCommands();
            m_watchdog.heartbeat();
            if (XEventsQueued(m_display, QueuedAlready) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                handle(event);
                continue;
            }
            if (std::exchange(m_unflushed, false)) {
                // Flushing also reads what came meanwhile.
                XFlush(m_display);
                continue;
            }
            pollfd fds[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
            const int heartbeatMs = int(heartbeatInterval.count());
            poll(fds, 2, retrying ? grabRetryMs : m_exclusiveActive ? heartbeatMs : -1);
            if (fds[1].revents) {
                uint64_t count;
                [[maybe_unused]] auto drained = read(m_wakeFd, &count, sizeof count);
            }
            if (fds[0].revents)
                XEventsQueued(m_display, QueuedAfterReading);
        }
        if (m_connection->lost()) {
            // The display let go of every grab with the connection; a fresh hook takes over.
            setExclusiveActive(false);
            log(QStringLiteral("mất kết nối theo dõi bàn phím; mở lại"));
            QMetaObject::invokeMethod(
                &m_hook.m_context,
                [hook = &m_hook, alive = m_alive] {
                    if (*alive)
                        hook->restart();
                },
                Qt::QueuedConnection);
            return;
        }
        // Leave nothing grabbed, whatever state the engine was in.
        ungrabKeyboard();
        ungrabCombos();
        XSync(m_display, False);
    }

    // Brings the grabs in line with what the main thread asked for; true while a wanted keyboard grab failed.
    bool applyCommands()
    {
        std::optional<std::vector<KeyCombo>> combos;
        bool wantExclusive;
        {
            std::lock_guard lock(m_mutex);
            if (std::exchange(m_combosChanged, false))
                combos = m_wantedCombos;
            wantExclusive = m_wantExclusive;
        }
        if (combos) {
            grabCombos(*combos);
            m_unflushed = true;
        }
        bool waiting = false;
        if (wantExclusive) {
            m_releaseWait.reset();
            if (!m_exclusiveActive) {
                grabKeyboard();
                m_unflushed = true;
            }
            waiting = !m_exclusiveActive;
        } else if (m_exclusiveActive) {
            m_unflushed = true;
            // Keys held back while exclusive keep their releases from the application too.
            if (!m_swallowed.empty() && !m_releaseWait)
                m_releaseWait = std::chrono::steady_clock::now() + std::chrono::milliseconds(releaseWaitMs);
            if (m_swallowed.empty() || std::chrono::steady_clock::now() >= *m_releaseWait)
                ungrabKeyboard();
            else
                waiting = true;
        }
        return waiting;
    }

    void ungrabKeyboard()
    {
        XUngrabKeyboard(m_display, CurrentTime);
        setExclusiveActive(false);
        m_swallowed.clear();
        m_releaseWait.reset();
    }

    void grabCombos(const std::vector<KeyCombo> &combos)
    {
        ungrabCombos();
        std::vector<KeyCombo> refused;
        for (const KeyCombo &combo : combos) {
            const auto keycode = KeyCodes::x11FromMac(combo.keyCode);
            if (!keycode)
                continue;
            const unsigned state = KeyCodes::x11StateFromMacFlags(combo.flags);
            X11ErrorTrap trap(m_display);
            for (unsigned variant : lockVariants)
                XGrabKey(m_display, int(*keycode), state | variant, m_root, False, GrabModeAsync, GrabModeSync);
            if (trap.failed()) {
                // Another client owns it (BadAccess): drop the variants we did get.
                for (unsigned variant : lockVariants)
                    XUngrabKey(m_display, int(*keycode), state | variant, m_root);
                refused.push_back(combo);
            } else {
                m_grabs.push_back({*keycode, state});
            }
        }
        if (!refused.empty()) {
            QMetaObject::invokeMethod(
                &m_hook.m_context,
                [hook = &m_hook, alive = m_alive, refused] {
                    if (*alive && hook->m_unavailable)
                        hook->m_unavailable(refused);
                },
                Qt::QueuedConnection);
        }
    }

    void ungrabCombos()
    {
        X11ErrorTrap trap(m_display);
        for (const Grab &grab : m_grabs) {
            for (unsigned variant : lockVariants)
                XUngrabKey(m_display, int(grab.keycode), grab.state | variant, m_root);
        }
        m_grabs.clear();
    }

    void grabKeyboard()
    {
        // Synchronous keyboard mode: each key waits for our verdict, so a passed key can be replayed.
        const int result = XGrabKeyboard(m_display, m_root, False, GrabModeAsync, GrabModeSync, CurrentTime);
        if (result != GrabSuccess) {
            if (!m_grabFailureLogged)
                log(QStringLiteral("không giữ được bàn phím (XGrabKeyboard trả về ") + QString::number(result) + ')');
            m_grabFailureLogged = true;
            return;
        }
        m_grabFailureLogged = false;
        setExclusiveActive(true);
        XAllowEvents(m_display, SyncKeyboard, CurrentTime);
    }

    void handle(XEvent &event)
    {
        if (event.type == GenericEvent && event.xcookie.extension == m_xiOpcode) {
            if (!XGetEventData(m_display, &event.xcookie))
                return;
            const auto *raw = static_cast<const XIRawEvent *>(event.xcookie.data);
            switch (event.xcookie.evtype) {
            case XI_RawKeyPress: rawKey(unsigned(raw->detail), true, raw->time); break;
            case XI_RawKeyRelease: rawKey(unsigned(raw->detail), false, raw->time); break;
            case XI_RawButtonPress:
                if (raw->detail == Button1 || raw->detail == Button3)
                    observe({KeyEvent::Type::mouseDown, 0, flags(), displayTime(raw->time)});
                break;
            }
            XFreeEventData(m_display, &event.xcookie);
        } else if (m_modifierNotices && event.type == m_xkbEventBase) {
            // Told whether or not the keyboard is grabbed; a release also delivered by the grab counts once.
            const auto &notice = reinterpret_cast<const XkbEvent &>(event).state;
            if (notice.xkb_type == XkbStateNotify && notice.event_type == KeyRelease)
                modifierReleased(notice.keycode, notice.base_mods, notice.time);
        } else if (event.type == KeyPress) {
            grabbedPress(event.xkey);
            m_unflushed = true;
        } else if (event.type == KeyRelease) {
            grabbedRelease(event.xkey);
            m_unflushed = true;
        }
    }

    // Every key press and every modifier release, grabbed or not, arrives here first.
    void rawKey(unsigned keycode, bool press, Time time)
    {
        const bool synthetic = m_hook.m_marker.consume(keycode, press);
        if (synthetic) {
            m_synthetic.push_back({time, keycode, press});
            if (m_synthetic.size() > rememberedSynthetic)
                m_synthetic.pop_front();
        }
        const auto mac = KeyCodes::macFromX11(keycode);
        if (!mac)
            return;
        if (isModifierKey(*mac)) {
            if (modifierChanged(*mac, press) && !synthetic)
                observe({KeyEvent::Type::flagsChanged, *mac, flags(), displayTime(time)});
            return;
        }
        // A grabbed key is decided when the grab delivers it.
        if (!press || synthetic || m_exclusiveActive || isGrabbed(keycode))
            return;
        // The first key after a modifier change ends a tap or marks a held modifier as used; the ones after it
        // cannot change what a trigger waits for, and typing does not wake the main thread for each.
        if (std::exchange(m_keySinceModifierChange, true))
            return;
        observe({KeyEvent::Type::keyDown, *mac, flags(), displayTime(time)});
    }

    void modifierReleased(unsigned keycode, unsigned baseModifiers, Time time)
    {
        // Of two keys of one modifier only the last one let go changes the modifiers and is told: the other
        // goes with it, before the release is reported with the modifiers left.
        const auto released = KeyCodes::macFromX11(keycode);
        std::erase_if(m_held, [&](quint16 mac) {
            const unsigned mask = KeyCodes::x11StateFromMacFlags(flagOf(mac));
            return mac != released && mask && !(baseModifiers & mask);
        });
        rawKey(keycode, false, time);
    }

    // The server sends no raw events to the client whose grab holds the keyboard: while we hold it, the
    // grabbed events tell the modifiers. Only a change counts, so an event seen both ways counts once (and
    // a release the XTEST device repeats, too).
    bool modifierChanged(quint16 mac, bool press)
    {
        return press ? m_held.insert(mac).second : m_held.erase(mac) > 0;
    }

    // Hands a grabbed event on to the application, or keeps it, pairing each held-back press with its release.
    void settle(unsigned keycode, bool press, Verdict verdict)
    {
        if (verdict == Verdict::pass) {
            if (press)
                m_swallowed.erase(keycode);
            replay();
            return;
        }
        if (press)
            m_swallowed.insert(keycode);
        XAllowEvents(m_display, SyncKeyboard, CurrentTime);
    }

    void grabbedPress(const XKeyEvent &event)
    {
        const auto mac = KeyCodes::macFromX11(event.keycode);
        const bool synthetic = takeSynthetic(event.time, event.keycode, true);
        const qint64 time = displayTime(event.time);
        if (synthetic || !mac) {
            if (mac && isModifierKey(*mac))
                modifierChanged(*mac, true);
            replay();
            return;
        }
        if (isModifierKey(*mac)) {
            // Modifier changes reach the application unless the engine keeps them (recording a shortcut).
            const bool changed = modifierChanged(*mac, true);
            if (!m_exclusiveActive) {
                if (changed)
                    observe({KeyEvent::Type::flagsChanged, *mac, flags(), time});
                replay();
                return;
            }
            const bool kept = m_swallowed.count(event.keycode) > 0;
            settle(event.keycode, true,
                   changed ? decide({KeyEvent::Type::flagsChanged, *mac, flags(), time})
                           : (kept ? Verdict::swallow : Verdict::pass));
            return;
        }
        // A key that waited while this process could not run (stopped, or debugged) may come from a connection
        // the watchdog has since ended: one round trip tells, before the key can fire anything.
        XSync(m_display, False);
        if (m_connection->lost())
            return;
        const Verdict verdict = decide({KeyEvent::Type::keyDown, *mac, flags(), time});
        if (verdict == Verdict::pass || m_exclusiveActive) {
            settle(event.keycode, true, verdict);
            return;
        }
        // Turn the passive grab into the keyboard grab without a gap: the key's release is kept from the
        // application with its press, and the grab lasts while the leader the key may have armed is wanted.
        grabKeyboard();
        if (m_exclusiveActive) {
            m_swallowed.insert(event.keycode);
            return;
        }
        XAllowEvents(m_display, AsyncKeyboard, CurrentTime);
        // Without this the rest of the passive grab would keep the modifiers' releases from the application.
        XUngrabKeyboard(m_display, CurrentTime);
        XFlush(m_display);
    }

    // A release passes unless its press was held back.
    void grabbedRelease(const XKeyEvent &event)
    {
        if (!m_exclusiveActive)
            return;
        const bool synthetic = takeSynthetic(event.time, event.keycode, false);
        const auto mac = KeyCodes::macFromX11(event.keycode);
        if (mac && isModifierKey(*mac) && modifierChanged(*mac, false) && !synthetic)
            observe({KeyEvent::Type::flagsChanged, *mac, flags(), displayTime(event.time)});
        if (synthetic) {
            replay();
            return;
        }
        const bool kept = m_swallowed.erase(event.keycode) > 0;
        if (kept) {
            XAllowEvents(m_display, SyncKeyboard, CurrentTime);
            return;
        }
        replay();
    }

    // The display's 32-bit millisecond clock, widened so that it keeps counting past its wrap.
    qint64 displayTime(Time time)
    {
        const quint32 now = quint32(time);
        if (now < m_lastTime && m_lastTime - now > 0x80000000u)
            m_timeEpoch += qint64(1) << 32;
        m_lastTime = now;
        return m_timeEpoch + now;
    }

    void setExclusiveActive(bool active)
    {
        m_exclusiveActive = active;
        *m_hook.m_holdsKeyboard = active;
        if (active != m_watchdog.held())
            m_watchdog.holding(active);
    }

    void replay()
    {
        // Replaying also ends a keyboard grab; applyCommands takes it again while it is wanted, and it is taken
        // again here while a held-back press awaits its release (a modifier let go first, our own copy chord).
        // Without the grab that release would reach the application without its press.
        XAllowEvents(m_display, ReplayKeyboard, CurrentTime);
        setExclusiveActive(false);
        if (!m_swallowed.empty())
            grabKeyboard();
        if (!m_exclusiveActive) {
            m_swallowed.clear();
            m_releaseWait.reset();
        }
        XFlush(m_display);
    }

    bool takeSynthetic(Time time, unsigned keycode, bool press)
    {
        const auto it = std::find_if(m_synthetic.begin(), m_synthetic.end(), [&](const Seen &seen) {
            return seen.time == time && seen.keycode == keycode && seen.press == press;
        });
        if (it == m_synthetic.end())
            return false;
        m_synthetic.erase(it);
        return true;
    }

    bool isGrabbed(unsigned keycode) const
    {
        const unsigned state = KeyCodes::x11StateFromMacFlags(flags());
        return std::any_of(m_grabs.begin(), m_grabs.end(),
                           [&](const Grab &grab) { return grab.keycode == keycode && grab.state == state; });
    }

    quint64 flags() const
    {
        quint64 result = 0;
        for (quint16 mac : m_held)
            result |= flagOf(mac);
        return result;
    }

    void noteModifierChange(const KeyEvent &event)
    {
        if (event.type == KeyEvent::Type::flagsChanged)
            m_keySinceModifierChange = false;
    }

    void observe(const KeyEvent &event)
    {
        noteModifierChange(event);
        QMetaObject::invokeMethod(
            &m_hook.m_context,
            [hook = &m_hook, alive = m_alive, event] {
                if (*alive && hook->m_handler)
                    hook->m_handler(event);
            },
            Qt::QueuedConnection);
    }

    // Asks the main thread and waits; a main thread that does not answer in time lets the key pass.
    Verdict decide(const KeyEvent &event)
    {
        noteModifierChange(event);
        auto pending = std::make_shared<PendingVerdict>();
        QMetaObject::invokeMethod(
            &m_hook.m_context,
            [hook = &m_hook, alive = m_alive, pending, event] {
                std::lock_guard lock(pending->mutex);
                if (pending->abandoned || !*alive || !hook->m_handler)
                    return;
                pending->verdict = hook->m_handler(event);
                pending->done = true;
                pending->answered.notify_all();
            },
            Qt::QueuedConnection);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(verdictTimeoutMs);
        std::unique_lock lock(pending->mutex);
        while (!pending->done && !m_stopping && std::chrono::steady_clock::now() < deadline) {
            pending->answered.wait_for(lock, std::chrono::milliseconds(20));
            m_watchdog.heartbeat();
        }
        if (!pending->done) {
            pending->abandoned = true;
            // A main thread that stopped answering must not keep the keyboard captive: drop the keyboard
            // grab until it asks again, and say so, since keys now reach the applications.
            {
                std::lock_guard commands(m_mutex);
                m_wantExclusive = false;
            }
            QMetaObject::invokeMethod(
                &m_hook.m_context,
                [hook = &m_hook, alive = m_alive] {
                    if (*alive && hook->m_grabLost)
                        hook->m_grabLost();
                },
                Qt::QueuedConnection);
            return Verdict::pass;
        }
        return pending->verdict;
    }

    X11KeyboardHook &m_hook;
    const std::shared_ptr<std::atomic<bool>> m_alive;
    const std::unique_ptr<X11Connection> m_connection;   // lost when the watchdog ended it or the display went
    Display *const m_display;
    const int m_xiOpcode;
    const Window m_root;
    const int m_wakeFd;
    std::atomic<bool> m_stopping = false;

    std::mutex m_mutex;   // guards the three wanted values below
    std::vector<KeyCombo> m_wantedCombos;
    bool m_combosChanged = true;   // the first pass grabs them
    bool m_wantExclusive = false;

    // Worker thread only.
    bool m_keySinceModifierChange = false;   // a plain key was reported since the last modifier change
    bool m_modifierNotices = false;   // modifier releases come from the keyboard extension, not as raw events
    int m_xkbEventBase = 0;
    bool m_exclusiveActive = false;
    bool m_unflushed = true;   // requests were made since the last flush
    bool m_grabFailureLogged = false;
    std::vector<Grab> m_grabs;
    std::set<quint16> m_held;   // modifier keys down, as macOS codes
    std::set<unsigned> m_swallowed;   // X11 key codes whose press was held back and whose release is awaited
    std::optional<std::chrono::steady_clock::time_point> m_releaseWait;
    quint32 m_lastTime = 0;
    qint64 m_timeEpoch = 0;
    std::deque<Seen> m_synthetic;
    Watchdog m_watchdog;
    std::thread m_thread;
};

X11KeyboardHook::X11KeyboardHook(SyntheticEventMarker &marker) : m_marker(marker) {}

X11KeyboardHook::~X11KeyboardHook()
{
    stop();
}

bool X11KeyboardHook::start(Handler handler)
{
    if (m_worker)
        return true;
    int xiOpcode = 0;
    auto connection = openHookConnection(&xiOpcode);
    if (!connection) {
        log(QStringLiteral("không theo dõi được bàn phím: cần màn hình X11 có XTEST và XInput 2.2"));
        return false;
    }
    m_handler = std::move(handler);
    m_alive = std::make_shared<std::atomic<bool>>(true);
    m_worker = std::make_unique<Worker>(*this, std::move(connection), xiOpcode);
    return true;
}

void X11KeyboardHook::stop()
{
    if (!m_worker)
        return;
    *m_alive = false;
    m_worker.reset();
    m_handler = {};
}

void X11KeyboardHook::restart()
{
    m_worker.reset();
    // Exclusive must be asked for again: whoever wanted it hears that the grab was lost.
    m_exclusive = false;
    int xiOpcode = 0;
    if (auto connection = openHookConnection(&xiOpcode))
        m_worker = std::make_unique<Worker>(*this, std::move(connection), xiOpcode);
    else
        log(QStringLiteral("không mở lại được kết nối theo dõi bàn phím"));
    if (m_grabLost)
        m_grabLost();
}

void X11KeyboardHook::setCombos(const std::vector<KeyCombo> &combos)
{
    m_combos = combos;
    if (m_worker)
        m_worker->setCombos(combos);
}

void X11KeyboardHook::setExclusive(bool exclusive)
{
    m_exclusive = exclusive;
    if (m_worker)
        m_worker->setExclusive(exclusive);
}

bool X11KeyboardHook::displaySupportsHook()
{
    // A server's extensions stay as they are for its life, so it is asked once. Asked again for every status
    // icon refresh and walkthrough poll, it opened a connection each time, and one opened as the display went
    // away crashed inside libXi's version query.
    static const bool supported = [] {
        int xiOpcode = 0;
        return openHookConnection(&xiOpcode) != nullptr;
    }();
    return supported;
}

} // namespace platform
