/*
 * Picks the light or dark value of a colour pair and builds the application's Qt palette from such
 * pairs. A widget's appearance is read from its palette's window colour on each call, so nothing
 * is cached here. qtPalette fills that role from ground, which is how isDark recognises the
 * palettes built here.
 */
#include "palette.h"

#include <QWidget>

namespace design {

QColor PaletteColor::resolved(bool darkAppearance) const
{
    // fromRgb ignores the alpha byte and yields an opaque colour, so values written without one
    // work.
    return QColor::fromRgb(darkAppearance ? dark : light).toRgb();
}

QColor PaletteColor::in(const QWidget *widget) const
{
    return resolved(Palette::isDark(widget));
}

QColor PaletteColor::in(const QWidget *widget, qreal opacity) const
{
    QColor color = in(widget);
    color.setAlphaF(float(opacity));
    return color;
}

namespace Palette {

bool isDark(const QPalette &palette)
{
    // The dark ground 0x131519 has a lightness of about 0.09, the light one about 0.95.
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

bool isDark(const QWidget *widget)
{
    // A null widget counts as light.
    return widget && isDark(widget->palette());
}

QPalette qtPalette(bool dark)
{
    const auto c = [dark](const PaletteColor &color) { return color.resolved(dark); };
    QPalette p;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, c(ground));
        p.setColor(group, QPalette::WindowText, c(ink));
        p.setColor(group, QPalette::Base, c(raised));
        p.setColor(group, QPalette::AlternateBase, c(surface));
        p.setColor(group, QPalette::ToolTipBase, c(surface));
        p.setColor(group, QPalette::ToolTipText, c(ink));
        p.setColor(group, QPalette::PlaceholderText, c(faint));
        p.setColor(group, QPalette::Text, c(ink));
        p.setColor(group, QPalette::Button, c(surface));
        p.setColor(group, QPalette::ButtonText, c(ink));
        p.setColor(group, QPalette::BrightText, c(warn));
        p.setColor(group, QPalette::Light, c(surface));
        p.setColor(group, QPalette::Midlight, c(raised));
        p.setColor(group, QPalette::Mid, c(line));
        p.setColor(group, QPalette::Dark, c(capEdge));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, dark ? 160 : 60));
        p.setColor(group, QPalette::Highlight, c(select));
        p.setColor(group, QPalette::HighlightedText, c(ink));
        p.setColor(group, QPalette::Link, c(accent));
        p.setColor(group, QPalette::LinkVisited, c(accent));
    }
    // Has to follow the loop, which gave the disabled group the normal ink.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c(faint));
    return p;
}

} // namespace Palette
} // namespace design
