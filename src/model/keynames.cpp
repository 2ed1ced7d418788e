/*
 * Translates key codes and modifier kinds into display names, and names back into codes, through
 * one fixed table used in both directions.
 */
#include "model/keynames.h"

#include <QStringList>

#include <map>

namespace KeyNames {
namespace {

// Built on the first call; C++ makes that initialization of a local static thread-safe.
const std::map<quint16, QString> &table()
{
    static const std::map<quint16, QString> names = {
        {0, "A"},  {1, "S"},  {2, "D"},  {3, "F"},  {4, "H"},  {5, "G"},  {6, "Z"},  {7, "X"},  {8, "C"},
        {9, "V"},  {11, "B"}, {12, "Q"}, {13, "W"}, {14, "E"}, {15, "R"}, {16, "Y"}, {17, "T"}, {18, "1"},
        {19, "2"}, {20, "3"}, {21, "4"}, {22, "6"}, {23, "5"}, {25, "9"}, {26, "7"}, {28, "8"}, {29, "0"},
        {31, "O"}, {32, "U"}, {34, "I"}, {35, "P"}, {36, "↩"}, {37, "L"}, {38, "J"}, {40, "K"}, {45, "N"},
        {46, "M"}, {48, "⇥"}, {49, "Space"}, {51, "⌫"}, {53, "Esc"},
    };
    return names;
}

} // namespace

QString name(quint16 keyCode)
{
    const auto it = table().find(keyCode);
    // Code 40 gives "K", while code 50 is not in the table and gives "key50".
    return it != table().end() ? it->second : QStringLiteral("key") + QString::number(keyCode);
}

std::optional<quint16> codeForLetter(const QString &letter)
{
    // "a" becomes "A" and finds code 0. "Space" and "Esc" cannot be found this way, since their
    // names hold lower-case letters.
    const QString upper = letter.toUpper();
    for (const auto &[code, keyName] : table()) {
        if (keyName == upper)
            return code;
    }
    return std::nullopt;
}

QString modifierName(ModifierKind kind)
{
    switch (kind) {
    case ModifierKind::option: return QStringLiteral("Alt");
    case ModifierKind::command: return QStringLiteral("Super");
    case ModifierKind::control: return QStringLiteral("Ctrl");
    // Leaves the switch so that the final return also serves as the fallback.
    case ModifierKind::shift: break;
    }
    return QStringLiteral("Shift");
}

QString combination(const QList<ModifierKind> &mods, quint16 keyCode)
{
    // Modifiers appear in the order given; nothing sorts them or removes duplicates.
    QStringList parts;
    for (ModifierKind kind : mods)
        parts.append(modifierName(kind));
    parts.append(name(keyCode));
    return parts.join(QLatin1Char('+'));
}

} // namespace KeyNames
