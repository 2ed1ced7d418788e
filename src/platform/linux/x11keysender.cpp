/*
 * Turns a macOS key code and modifier flags into a timed run of fake X key events. The constructor
 * probes the shared connection for XTEST, and without it every later chord is refused. A chord
 * presses its modifiers, taps the key, then releases the modifiers in reverse. One mutex spans the
 * whole chord, while the connection's lock is held per event and dropped during pauses, so other
 * users of the connection can get in.
 */
#include "x11keysender.h"

#include "platform/keycodes.h"
#include "platform/log.h"
#include "platform/syntheticeventmarker.h"
#include "x11connection.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace platform {
namespace {

// The pauses after each event of a chord, and after the last one.
constexpr std::chrono::milliseconds stepPause{15};
constexpr std::chrono::milliseconds finalPause{30};

// The left-hand key of each modifier flag, as macOS key codes.
constexpr std::pair<quint64, quint16> modifierKeys[] = {
    {KeyCodes::controlFlag, 59}, {KeyCodes::optionFlag, 58}, {KeyCodes::shiftFlag, 56}, {KeyCodes::commandFlag, 55}};

} // namespace

X11KeySender::X11KeySender(SyntheticEventMarker &marker, X11Connection &connection)
    : m_marker(marker), m_connection(connection)
{
    const auto lock = m_connection.lock();
    if (!m_connection.usable()) {
        log(QStringLiteral("X11KeySender: không mở được màn hình X"));
        return;
    }
    int eventBase, errorBase, major, minor;
    m_hasXTest = XTestQueryExtension(m_connection.display(), &eventBase, &errorBase, &major, &minor);
    if (!m_hasXTest)
        log(QStringLiteral("X11KeySender: màn hình X không có XTEST"));
}

X11KeySender::~X11KeySender() = default;

bool X11KeySender::postChord(quint16 keyCode, quint64 modifierFlags)
{
    // An unmapped key is refused here, before any modifier goes down.
    const auto key = KeyCodes::x11FromMac(keyCode);
    if (!key)
        return false;
    std::vector<unsigned> modifiers;
    // Table order sets press order: control plus shift presses 59, then 56, and releases 56 first.
    for (const auto &[flag, macKey] : modifierKeys) {
        if (modifierFlags & flag)
            modifiers.push_back(*KeyCodes::x11FromMac(macKey));
    }

    QMutexLocker lock(&m_mutex);
    if (!m_connection.display() || !m_hasXTest)
        return false;
    Display *display = m_connection.display();
    // Each event reaches the display before the pause after it starts, so applications that poll the
    // keyboard state see every step.
    bool sent = true;
    // Once the connection is lost, the remaining steps return without sending or pausing, and the
    // chord reports false.
    const auto send = [&](unsigned code, bool press, std::chrono::milliseconds pause) {
        {
            const auto connectionLock = m_connection.lock();
            if (m_connection.lost()) {
                sent = false;
                return;
            }
            m_marker.expect(code, press);
            XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
            XSync(display, False);
        }
        std::this_thread::sleep_for(pause);
    };
    for (unsigned code : modifiers)
        send(code, true, stepPause);
    send(*key, true, stepPause);
    send(*key, false, stepPause);
    // With two modifiers the pauses add up to five of 15 ms plus 30 ms, 105 ms.
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        send(*it, false, std::next(it) == modifiers.rend() ? finalPause : stepPause);
    return sent;
}

} // namespace platform
