#pragma once

#include "platform/result.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

/// A modifier kind; the order is also the order of `ModifierKinds::all`.
enum class ModifierKind { option, command, control, shift };
/// Which physical key of a kind: `any` accepts either.
enum class ModifierSide { left, right, any };
/// Which text a run works on.
enum class TextSource { selection, ocr };

namespace ModifierKinds {
QString name(ModifierKind kind);
std::optional<ModifierKind> fromName(const QString &name);
} // namespace ModifierKinds

namespace TextSources {
inline constexpr TextSource all[] = {TextSource::selection, TextSource::ocr};
QString name(TextSource source);
std::optional<TextSource> fromName(const QString &name);
/// "Selected text" / "Text in image", in the resolved language.
QString label(TextSource source);
} // namespace TextSources

/// A modifier key of one kind on one side.
struct SidedModifier {
    ModifierKind kind = ModifierKind::option;
    ModifierSide side = ModifierSide::left;

    bool operator==(const SidedModifier &) const = default;
};

/// What the user presses: a key with modifiers, a modifier held alone, or a modifier double-tapped.
class Trigger {
public:
    struct KeyCombo {
        quint16 key = 0;
        QList<ModifierKind> mods;   // order kept as stored; it counts for equality and display
        bool operator==(const KeyCombo &) const = default;
    };
    struct ModifierHold {
        SidedModifier mod;
        bool operator==(const ModifierHold &) const = default;
    };
    struct ModifierDoubleTap {
        SidedModifier mod;
        bool operator==(const ModifierDoubleTap &) const = default;
    };
    using Value = std::variant<KeyCombo, ModifierHold, ModifierDoubleTap>;

    Trigger(Value value) : m_value(std::move(value)) {}
    static Trigger keyCombo(quint16 key, QList<ModifierKind> mods) { return Trigger(KeyCombo{key, std::move(mods)}); }
    static Trigger modifierHold(SidedModifier mod) { return Trigger(ModifierHold{mod}); }
    static Trigger modifierDoubleTap(SidedModifier mod) { return Trigger(ModifierDoubleTap{mod}); }

    const Value &value() const { return m_value; }
    template <class Case>
    const Case *as() const { return std::get_if<Case>(&m_value); }

    /// One line for menus and notices, in the resolved language ("Ctrl+Alt+K", "Double-tap left Alt").
    QString display() const;

    QJsonObject toJson() const;
    /// Fails with a description when the object is not a valid trigger.
    static Result<Trigger> fromJson(const QJsonValue &json);

    bool operator==(const Trigger &) const = default;

private:
    Value m_value;
};
