#pragma once

#include "preset.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

/// The user's line of work; each adds three built-in presets to the core three of its seeded list.
class Profession {
public:
    enum Value { dev, designer, product, marketing, sales, hr, office, student };
    static constexpr std::array<Value, 8> allCases{dev, designer, product, marketing, sales, hr, office, student};

    /// The identifying name, equal to the case name.
    static QString rawValue(Value value);
    static std::optional<Value> fromRawValue(const QString &raw);
    /// The profession's own three built-in presets, built anew in the resolved language.
    static QList<Preset> presets(Value value);
    /// A first guess from the installed applications: `dev` with a code editor or developer terminal, else
    /// `designer` with a design tool, else `office`.
    static Value guess();
};

namespace L {
/// The profession's display name in the resolved language.
QString professionName(Profession::Value profession);
} // namespace L
