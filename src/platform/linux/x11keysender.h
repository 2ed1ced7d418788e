#pragma once

#include "platform/keysender.h"

#include <QMutex>

typedef struct _XDisplay Display;

namespace platform {

class SyntheticEventMarker;

/// Posts key chords through the XTEST extension on a connection of its own, recording every press and
/// release in the marker first so that the keyboard hook lets them pass. A chord pauses 15 ms after each
/// event and 30 ms after the last, so it blocks the caller for at least 75 ms. Any thread (one lock).
class X11KeySender final : public KeySender {
public:
    /// Opens the connection to $DISPLAY; `postChord` fails when that was refused.
    explicit X11KeySender(SyntheticEventMarker &marker);
    ~X11KeySender() override;

    bool postChord(quint16 keyCode, quint64 modifierFlags) override;

private:
    SyntheticEventMarker &m_marker;
    QMutex m_mutex;
    Display *m_display = nullptr;
    bool m_hasXTest = false;
};

} // namespace platform
