#pragma once

#include "platform/keysender.h"

#include <QMutex>

namespace platform {

class SyntheticEventMarker;
class X11Connection;

/// Posts key chords through the XTEST extension on the shared connection, recording every press and
/// release in the marker first so that the keyboard hook lets them pass. A chord pauses 15 ms after each
/// event and 30 ms after the last, so it blocks the caller for at least 75 ms. Any thread (one lock).
class X11KeySender final : public KeySender {
public:
    /// `postChord` fails when the connection was refused or lacks XTEST.
    X11KeySender(SyntheticEventMarker &marker, X11Connection &connection);
    ~X11KeySender() override;

    bool postChord(quint16 keyCode, quint64 modifierFlags) override;

private:
    SyntheticEventMarker &m_marker;
    QMutex m_mutex;   // one chord at a time
    X11Connection &m_connection;
    bool m_hasXTest = false;
};

} // namespace platform
