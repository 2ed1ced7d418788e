#include "portaldesktopappearance.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace platform {

namespace {
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString group = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString reducedMotionKey = QStringLiteral("reduced-motion");
// An absent portal answers at once; a hung one must not hold up start-up for long.
constexpr int callTimeoutMs = 1000;

// Older portals wrap the value of Read in a second variant; ReadOne returns it once.
uint unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value.toUInt();
}

uint readSetting(const QDBusConnection &bus, const QString &key)
{
    for (const QString &method : {QStringLiteral("ReadOne"), QStringLiteral("Read")}) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
        call << group << key;
        const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            return unwrap(reply.arguments().constFirst());
    }
    return 0;
}
} // namespace

PortalDesktopAppearance::PortalDesktopAppearance()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // 1 is "prefer dark"; 0 (no preference) and 2 (prefer light) both mean light.
    m_dark = readSetting(bus, colorSchemeKey) == 1;
    m_reducedMotion = readSetting(bus, reducedMotionKey) == 1;
    bus.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
}

void PortalDesktopAppearance::settingChanged(const QString &changedGroup, const QString &key, const QDBusVariant &value)
{
    if (changedGroup != group)
        return;
    if (key == colorSchemeKey)
        m_dark = unwrap(value.variant()) == 1;
    else if (key == reducedMotionKey)
        m_reducedMotion = unwrap(value.variant()) == 1;
    else
        return;
    if (onChange)
        onChange();
}

} // namespace platform
