#pragma once

#include "platform/modifierstate.h"

#include <vector>

namespace platform {

class X11Connection;

/// The modifier keys down on the X server's keyboard (XQueryKeymap), real or synthetic. On the shared
/// connection; any thread.
class X11ModifierState final : public ModifierState {
public:
    explicit X11ModifierState(X11Connection &connection);

    quint64 heldModifiers() override;

private:
    struct ModifierKey {
        unsigned keycode;
        quint64 flag;
    };
    X11Connection &m_connection;
    std::vector<ModifierKey> m_keys;
};

} // namespace platform
