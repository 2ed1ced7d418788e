/*
 * Translates the appearance choice between its enum, the string kept in the user defaults and a
 * label for the screen. `store` writes what `rawValue` spells and `current` compares with the same
 * spellings, so a changed spelling must change in both.
 */
#include "appearance.h"

#include "language.h"
#include "platform/userdefaults.h"

QString Appearance::rawValue(Value value)
{
    switch (value) {
    case light: return QStringLiteral("light");
    case dark: return QStringLiteral("dark");
    // Leaves the switch for the return below, which also answers a value outside the enum.
    case system: break;
    }
    return QStringLiteral("system");
}

Appearance::Value Appearance::current()
{
    const QString stored = platform::UserDefaults::string(platform::DefaultsKey::appearance);
    if (stored == QLatin1String("dark"))
        return dark;
    if (stored == QLatin1String("system"))
        return system;
    return light;
}

void Appearance::store(Value value)
{
    platform::UserDefaults::setValue(platform::DefaultsKey::appearance, rawValue(value));
}

QString Appearance::label(Value value)
{
    switch (value) {
    case light: return Language::pick(QStringLiteral("Light"), QStringLiteral("Sáng"));
    case dark: return Language::pick(QStringLiteral("Dark"), QStringLiteral("Tối"));
    case system: break;
    }
    return Language::pick(QStringLiteral("Match system"), QStringLiteral("Theo hệ thống"));
}
