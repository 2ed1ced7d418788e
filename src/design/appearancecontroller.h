#pragma once

#include "model/appearance.h"
#include "platform/desktopappearance.h"

#include <QObject>

namespace design {

/// Applies the appearance setting to the whole application: the Fusion style with the light or dark palette.
/// `system` follows the desktop's colour scheme, and its later changes. Also hands the desktop's reduce-motion
/// preference to the motion kit. Owned by the application shell; main thread only.
class AppearanceController : public QObject {
    Q_OBJECT
public:
    explicit AppearanceController(platform::DesktopAppearance &desktop, QObject *parent = nullptr);
    ~AppearanceController() override;

    /// Stores the choice under "appearance" and applies it at once.
    void setCurrent(Appearance::Value value);
    /// Applies a choice without storing it (at launch: `apply(Appearance::current())`).
    void apply(Appearance::Value value);

    Appearance::Value applied() const { return m_applied; }
    /// Whether the application is drawn dark now.
    bool isDark() const { return m_dark; }

signals:
    /// The application turned light or dark; every widget has been given the new palette.
    void darkChanged(bool dark);

private:
    void refresh();

    platform::DesktopAppearance &m_desktop;
    Appearance::Value m_applied = Appearance::light;
    bool m_dark = false;
    bool m_appliedOnce = false;
};

} // namespace design
