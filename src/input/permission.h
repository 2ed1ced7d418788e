#pragma once

#include "platform/globalhotkey.h"
#include "platform/keycodes.h"
#include "platform/systempermissions.h"

#include <QString>

#include <functional>

namespace input {

/// One of the two permissions the product needs. The first request asks the desktop; later requests
/// show what the user has to do themselves. Main thread.
class Permission {
public:
    enum class Kind { accessibility, screenRecording };

    Permission(Kind kind, platform::SystemPermissions &system) : m_kind(kind), m_system(system) {}

    /// "accessibility" or "screenRecording", as the "permissionAsked." user defaults spell it.
    static QString name(Kind kind);

    bool isGranted() const;
    /// First time: remembers the request, then asks the desktop. Afterwards: `openPane`.
    void request();
    /// Shows the instructions through `showInstructions`.
    void openPane();
    /// What the user can do to grant the permission, in the resolved language.
    QString instructions() const;

    /// Shows a text to the user (the shell sets it to a message box).
    std::function<void(const QString &text)> showInstructions;

private:
    Kind m_kind;
    platform::SystemPermissions &m_system;
};

/// The hot key that pauses and resumes listening, registered apart from the keyboard hook so that it
/// works while the trigger engine is stopped. Main thread.
class RescueHotKey {
public:
    /// Ctrl+Alt+Super+P.
    static constexpr quint16 defaultKeyCode = 35;
    static constexpr quint64 defaultModifiers =
        platform::KeyCodes::controlFlag | platform::KeyCodes::optionFlag | platform::KeyCodes::commandFlag;

    explicit RescueHotKey(platform::GlobalHotKey &hotKey) : m_hotKey(hotKey) {}

    /// Registers the key (macOS key code and flags); `action` runs at each press. False when refused.
    bool install(quint16 keyCode, quint64 modifiers, std::function<void()> action);

private:
    platform::GlobalHotKey &m_hotKey;
};

} // namespace input
