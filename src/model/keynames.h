#pragma once

#include "model/trigger.h"

#include <QString>

#include <optional>

/// The names of the keys the product knows, and of the modifiers. Modifiers are shown by their Linux key
/// names everywhere ("Ctrl", "Alt", "Shift", "Super"); a combination joins them with "+". Any thread.
namespace KeyNames {

/// The name of a macOS virtual key code; "key" and the code for one without a name ("key50").
QString name(quint16 keyCode);
/// The key code whose name is the upper-case form of `letter` (letters, digits, ↩ ⇥ ⌫); absent otherwise.
std::optional<quint16> codeForLetter(const QString &letter);
/// The key name of a modifier kind.
QString modifierName(ModifierKind kind);
/// Modifiers and key as one text: "Ctrl+Alt+K", or the key alone.
QString combination(const QList<ModifierKind> &mods, quint16 keyCode);

} // namespace KeyNames
