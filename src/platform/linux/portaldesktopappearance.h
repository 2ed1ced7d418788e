#pragma once

#include "platform/desktopappearance.h"

#include <QDBusVariant>
#include <QObject>

namespace platform {

/// Reads "color-scheme" and "reduced-motion" of the xdg-desktop-portal Settings interface on the session bus
/// and follows their changes. Without a portal both preferences read as false (light, full motion).
class PortalDesktopAppearance final : public QObject, public DesktopAppearance {
    Q_OBJECT
public:
    PortalDesktopAppearance();

    bool prefersDark() const override { return m_dark; }
    bool prefersReducedMotion() const override { return m_reducedMotion; }

private slots:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    bool m_dark = false;
    bool m_reducedMotion = false;
};

} // namespace platform
