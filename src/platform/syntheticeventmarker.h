#pragma once

#include <QDeadlineTimer>
#include <QMutex>

#include <vector>

namespace platform {

/// The key events this process is about to synthesise (copy, paste, re-sent keys), so that the keyboard
/// hook passes exactly those untouched. X11 keeps no mark on synthetic events, and every XTEST client
/// (xdotool too) shares one device, so the poster records each event here before posting it.
/// One instance per process, handed to the poster and to the hook; any thread.
class SyntheticEventMarker {
public:
    static constexpr int expiryMs = 1000;

    /// Records that an event of X11 key code `keycode` (press or release) is about to be posted.
    void expect(unsigned keycode, bool press);
    /// True, and forgets it, when this event is one we posted and it has not expired.
    bool consume(unsigned keycode, bool press);

private:
    struct Expected { unsigned keycode; bool press; QDeadlineTimer deadline; };
    QMutex m_mutex;
    std::vector<Expected> m_expected;
};

} // namespace platform
