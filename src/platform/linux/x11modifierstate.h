#pragma once

#include "platform/modifierstate.h"

#include <QMutex>

#include <vector>

typedef struct _XDisplay Display;

namespace platform {

/// The modifier keys down on the X server's keyboard (XQueryKeymap), real or synthetic. Own connection;
/// any thread (one lock).
class X11ModifierState final : public ModifierState {
public:
    X11ModifierState();
    ~X11ModifierState() override;

    quint64 heldModifiers() override;

private:
    struct ModifierKey {
        unsigned keycode;
        quint64 flag;
    };
    QMutex m_mutex;
    Display *m_display = nullptr;
    std::vector<ModifierKey> m_keys;
};

} // namespace platform
