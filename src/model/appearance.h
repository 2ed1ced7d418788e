#pragma once

#include <QString>

#include <array>

/// The appearance setting: light, dark or as the desktop is. Stored under the user default "appearance".
/// Main thread only. Applying it to the application is the design system's `AppearanceController`.
class Appearance {
public:
    enum Value { light, dark, system };
    static constexpr std::array<Value, 3> allCases{light, dark, system};

    static QString rawValue(Value value);
    /// The stored choice: exactly "dark" or "system" give those; anything else, or nothing, gives `light`.
    static Value current();
    /// Stores the choice; `AppearanceController::setCurrent` stores and applies it together.
    static void store(Value value);
    /// "Light", "Dark" or "Match system" in the resolved interface language.
    static QString label(Value value);
};
