/*
 * Turns modifier kinds, text sources and triggers into text. The name functions give fixed strings
 * that do not depend on the language, and each fromName tries the candidates through its name
 * function, so the spellings exist in one place only. The label and display functions give wording
 * for the user in the resolved language instead.
 */
#include "model/trigger.h"

#include "model/keynames.h"
#include "model/language.h"
#include "model/messages.h"

namespace ModifierKinds {

QString name(ModifierKind kind)
{
    switch (kind) {
    case ModifierKind::option: return QStringLiteral("option");
    case ModifierKind::command: return QStringLiteral("command");
    case ModifierKind::control: return QStringLiteral("control");
    case ModifierKind::shift: break;
    }
    return QStringLiteral("shift");
}

std::optional<ModifierKind> fromName(const QString &name)
{
    // A kind added to the enum must join this list too, or its name would not be read back. The
    // match is exact: "Shift" gives nullopt.
    for (ModifierKind kind : {ModifierKind::option, ModifierKind::command, ModifierKind::control, ModifierKind::shift}) {
        if (ModifierKinds::name(kind) == name)
            return kind;
    }
    return std::nullopt;
}

} // namespace ModifierKinds

namespace TextSources {

QString name(TextSource source)
{
    return source == TextSource::ocr ? QStringLiteral("ocr") : QStringLiteral("selection");
}

std::optional<TextSource> fromName(const QString &name)
{
    for (TextSource source : all) {
        if (TextSources::name(source) == name)
            return source;
    }
    return std::nullopt;
}

QString label(TextSource source)
{
    if (source == TextSource::ocr)
        return Language::pick(QStringLiteral("Text in image"), QStringLiteral("Chữ trong ảnh"));
    return Language::pick(QStringLiteral("Selected text"), QStringLiteral("Chữ đang bôi đen"));
}

} // namespace TextSources

namespace {

QString sidedText(const SidedModifier &mod)
{
    const QString name = KeyNames::modifierName(mod.kind);
    if (mod.side == ModifierSide::any)
        return name;
    return L::modifierWithSide(name, mod.side == ModifierSide::right);
}

} // namespace

QString Trigger::display() const
{
    if (const auto *combo = as<KeyCombo>())
        return KeyNames::combination(combo->mods, combo->key);
    if (const auto *hold = as<ModifierHold>())
        return L::holdTrigger(sidedText(hold->mod));
    // std::get throws on a wrong case, but the two checks above leave only the double tap.
    return L::doubleTapTrigger(sidedText(std::get<ModifierDoubleTap>(m_value).mod));
}
