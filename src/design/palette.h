#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace design {

/// One colour of the palette: a light and a dark 0xRRGGBB value, chosen each time it is resolved.
struct PaletteColor {
    quint32 light;
    quint32 dark;

    QColor resolved(bool darkAppearance) const;
    /// The value for the appearance `widget` is drawn in (see `Palette::isDark`).
    QColor in(const QWidget *widget) const;
    /// The same, with an opacity applied at the point of use.
    QColor in(const QWidget *widget, qreal opacity) const;
};

/// The named colours every window draws with. A widget is drawn dark when its own palette (inherited from the
/// application, or set on a parent) has a dark window colour, so a subtree can be forced either way and a change
/// of the application palette re-colours every open window at its next paint.
namespace Palette {
inline constexpr PaletteColor ground{0xF1F3F6, 0x131519};
inline constexpr PaletteColor surface{0xFFFFFF, 0x1C1F25};
inline constexpr PaletteColor raised{0xFAFBFC, 0x232730};
inline constexpr PaletteColor ink{0x14161A, 0xECEEF2};
inline constexpr PaletteColor muted{0x4B5260, 0xAAB1BE};
inline constexpr PaletteColor faint{0x666E7D, 0x8A92A1};
inline constexpr PaletteColor line{0xDCE0E7, 0x2B3038};
inline constexpr PaletteColor accent{0x3355FF, 0x8EA2FF};
inline constexpr PaletteColor onAccent{0xFFFFFF, 0x0E1330};
inline constexpr PaletteColor select{0xB9D4FF, 0x2C4BA0};
inline constexpr PaletteColor warn{0xB37518, 0xE0A340};
inline constexpr PaletteColor capFace{0xFCFDFE, 0x2E333D};
inline constexpr PaletteColor capEdge{0xCFD5DE, 0x14171C};
inline constexpr PaletteColor capInk{0x2A2F38, 0xDCE1E9};

/// True when `palette` is a dark one: its window colour is darker than middle grey.
bool isDark(const QPalette &palette);
bool isDark(const QWidget *widget);
/// The Fusion palette of the whole application in one appearance, built from the colours above.
QPalette qtPalette(bool dark);
} // namespace Palette

} // namespace design
