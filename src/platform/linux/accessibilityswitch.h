#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace platform::accessibilityswitch {

/// A call to the session's accessibility bus launcher, which says where that bus is and holds the switch
/// that asks toolkits to expose their trees.
inline QDBusMessage launcherCall(const QString &interface, const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), interface,
                                          method);
}

/// Turns the switch on; the launcher's reply (an error message when it could not be done).
inline QDBusMessage turnOn(int timeoutMs)
{
    QDBusMessage set = launcherCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    return QDBusConnection::sessionBus().call(set, QDBus::Block, timeoutMs);
}

} // namespace platform::accessibilityswitch
