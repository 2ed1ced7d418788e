/*
 * Turns the stored or given choice and the desktop's preference into one dark flag, and sets the
 * application's style and palette from it.
 */
#include "appearancecontroller.h"

#include "design/motion.h"
#include "design/palette.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace design {

AppearanceController::AppearanceController(platform::DesktopAppearance &desktop, QObject *parent)
    : QObject(parent), m_desktop(desktop)
{
    Motion::setReduceMotion(m_desktop.prefersReducedMotion());
    m_desktop.onChange = [this] {
        Motion::setReduceMotion(m_desktop.prefersReducedMotion());
        // Before the first apply() there is no choice to follow, so only the motion preference is
        // taken over.
        if (m_appliedOnce)
            refresh();
    };
}

AppearanceController::~AppearanceController()
{
    // The callback captures this, and the desktop object is only referenced here, so it must not
    // keep it.
    m_desktop.onChange = {};
}

void AppearanceController::setCurrent(Appearance::Value value)
{
    Appearance::store(value);
    apply(value);
}

void AppearanceController::apply(Appearance::Value value)
{
    m_applied = value;
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    refresh();
}

void AppearanceController::refresh()
{
    const bool dark = m_applied == Appearance::dark || (m_applied == Appearance::system && m_desktop.prefersDark());
    // m_dark starts false, so without m_appliedOnce a first light choice would return here and set
    // no palette.
    if (dark == m_dark && m_appliedOnce)
        return;
    m_dark = dark;
    m_appliedOnce = true;
    // Setting the application palette sends every widget a palette change, and so a repaint.
    QApplication::setPalette(Palette::qtPalette(dark));
    emit darkChanged(dark);
}

} // namespace design
