/*
 * Answers permission questions from the X display, the environment and the accessibility status on
 * the session bus. No answer is stored here, so each call asks again.
 */
#include "x11sessionpermissions.h"

#include "platform/linux/accessibilityswitch.h"
#include "platform/linux/x11keyboardhook.h"
#include "platform/log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace platform {

bool X11SessionPermissions::accessibilityGranted()
{
    return X11KeyboardHook::displaySupportsHook();
}

bool X11SessionPermissions::x11Session()
{
    // Looks at the variable only, without connecting; unset and empty both count as no display.
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

bool X11SessionPermissions::assistiveTextEnabled()
{
    QDBusMessage call =
        accessibilityswitch::launcherCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    // Blocks the caller for up to 500 ms; an error, a timeout or a reply of another type is
    // invalid and reads as off.
    const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 500);
    return reply.isValid() && reply.value().variant().toBool();
}

void X11SessionPermissions::promptAccessibility()
{
    const QDBusMessage reply = accessibilityswitch::turnOn(2000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        log(QStringLiteral("không bật được org.a11y.Status IsEnabled: ") + reply.errorMessage());
}

} // namespace platform
