#pragma once

#include "platform/globalhotkey.h"

#include <QObject>

#include <memory>

namespace platform {

/// A hot key grabbed with XGrabKey on a connection and thread of its own, independent of the keyboard hook.
class X11GlobalHotKey final : public GlobalHotKey {
public:
    X11GlobalHotKey();
    ~X11GlobalHotKey() override;

    bool install(quint16 keyCode, quint64 modifierFlags, std::function<void()> action) override;

private:
    class Listener;
    QObject m_context;   // main-thread receiver of presses
    std::function<void()> m_action;
    std::unique_ptr<Listener> m_listener;
};

} // namespace platform
