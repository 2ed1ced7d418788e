// The JSON form of the trigger model, as bindings.json stores it.
#include "model/keybinding.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

namespace {

// The message can't tell the compiler which result is meant, so callers name `T`. This is also how
// an error moves from a `Result` of one type to a `Result` of another.
template <class T>
Result<T> fail(const QString &message)
{
    return Result<T>::failure(message);
}

// `what` goes into the message as it is, so a caller that wants quotation marks around the name
// passes them along.
Result<QJsonObject> object(const QJsonValue &json, const QString &what)
{
    if (!json.isObject())
        return fail<QJsonObject>(what + QStringLiteral(" không phải object"));
    return json.toObject();
}

// Fails only when the key is absent. An explicit null is returned as a value and is refused later
// by the reader's type check, with a message about the type and not about a missing key.
Result<QJsonValue> member(const QJsonObject &object, const QString &key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isUndefined())
        return fail<QJsonValue>(QStringLiteral("thiếu khoá \"") + key + QStringLiteral("\""));
    return QJsonValue(*it);
}

// A member that holds a whole model value, read by that type's fromJson.
template <class T>
Result<T> decoded(const QJsonObject &object, const QString &key)
{
    auto value = member(object, key);
    if (!value)
        return fail<T>(value.error());
    return T::fromJson(value.value());
}

Result<QString> string(const QJsonObject &object, const QString &key)
{
    auto value = member(object, key);
    if (!value)
        return fail<QString>(value.error());
    // Checked first because `toString` turns a value of another type into an empty string, which
    // would hide the mistake. An empty string in the JSON is accepted.
    if (!value.value().isString())
        return fail<QString>(QStringLiteral("\"") + key + QStringLiteral("\" không phải chuỗi"));
    return value.value().toString();
}

Result<bool> boolean(const QJsonObject &object, const QString &key)
{
    auto value = member(object, key);
    if (!value)
        return fail<bool>(value.error());
    // `toBool` would read a number or a string as false, so only a real true or false gets
    // through; 0 and 1 are refused.
    if (!value.value().isBool())
        return fail<bool>(QStringLiteral("\"") + key + QStringLiteral("\" không phải boolean"));
    return value.value().toBool();
}

Result<qint64> integer(const QJsonObject &object, const QString &key)
{
    auto value = member(object, key);
    if (!value)
        return fail<qint64>(value.error());
    // NaN stands in for a value that isn't a number; it differs from itself, so the truncation
    // test below refuses it too. 3.0 passes that test and 1.5 doesn't.
    const double number = value.value().toDouble(std::nan(""));
    // 2^63 is the first double past qint64's range.
    if (!value.value().isDouble() || std::trunc(number) != number || number < -9.2233720368547758e18
        || number >= 9.2233720368547758e18)
        return fail<qint64>(QStringLiteral("\"") + key + QStringLiteral("\" không phải số nguyên"));
    // Read again as an integer because a double is exact only up to 2^53: 9007199254740993 would
    // come back as 9007199254740992. The double above serves only for the checks, which also
    // refuse the few integers near the top of the range that round up to 2^63.
    return value.value().toInteger();
}

Result<QStringList> strings(const QJsonObject &object, const QString &key)
{
    auto value = member(object, key);
    if (!value)
        return fail<QStringList>(value.error());
    if (!value.value().isArray())
        return fail<QStringList>(QStringLiteral("\"") + key + QStringLiteral("\" không phải mảng"));
    QStringList list;
    // One item of another type fails the whole list, so a caller doesn't get a shortened one.
    // Order and duplicates are kept, and an empty array gives an empty list.
    for (const QJsonValue &item : value.value().toArray()) {
        if (!item.isString())
            return fail<QStringList>(QStringLiteral("\"") + key + QStringLiteral("\" có phần tử không phải chuỗi"));
        list.append(item.toString());
    }
    return list;
}

// The one table of side spellings: writing uses it directly and `sidedModifierFromJson` searches
// it, so a new side needs a case here and a place in that loop. Without the case it would be
// written as "any".
QString sideName(ModifierSide side)
{
    switch (side) {
    case ModifierSide::left: return QStringLiteral("left");
    case ModifierSide::right: return QStringLiteral("right");
    case ModifierSide::any: break;
    }
    return QStringLiteral("any");
}

QJsonObject sidedModifierJson(const SidedModifier &mod)
{
    return {{QStringLiteral("kind"), ModifierKinds::name(mod.kind)}, {QStringLiteral("side"), sideName(mod.side)}};
}

// Takes the whole trigger object and finds "mod" itself, since hold and double-tap store it alike.
// Both texts are read before either is interpreted, so a missing side is reported ahead of an
// unknown kind.
Result<SidedModifier> sidedModifierFromJson(const QJsonObject &trigger)
{
    auto value = member(trigger, QStringLiteral("mod"));
    if (!value)
        return fail<SidedModifier>(value.error());
    auto json = object(value.value(), QStringLiteral("\"mod\""));
    if (!json)
        return fail<SidedModifier>(json.error());
    auto kindName = string(json.value(), QStringLiteral("kind"));
    if (!kindName)
        return fail<SidedModifier>(kindName.error());
    auto sideText = string(json.value(), QStringLiteral("side"));
    if (!sideText)
        return fail<SidedModifier>(sideText.error());
    const auto kind = ModifierKinds::fromName(kindName.value());
    if (!kind)
        return fail<SidedModifier>(QStringLiteral("phím bổ trợ không hỗ trợ: ") + kindName.value());
    // Reads a side by comparing with what `sideName` writes, which keeps the two directions in
    // step.
    for (ModifierSide side : {ModifierSide::left, ModifierSide::right, ModifierSide::any}) {
        if (sideName(side) == sideText.value())
            return SidedModifier{*kind, side};
    }
    return fail<SidedModifier>(QStringLiteral("side không hỗ trợ: ") + sideText.value());
}

} // namespace

QJsonObject Trigger::toJson() const
{
    if (const auto *combo = as<KeyCombo>()) {
        QJsonArray mods;
        for (ModifierKind kind : combo->mods)
            mods.append(ModifierKinds::name(kind));
        return {{QStringLiteral("kind"), QStringLiteral("keyCombo")},
                {QStringLiteral("key"), int(combo->key)},
                {QStringLiteral("mods"), mods}};
    }
    if (const auto *hold = as<ModifierHold>())
        return {{QStringLiteral("kind"), QStringLiteral("modifierHold")}, {QStringLiteral("mod"), sidedModifierJson(hold->mod)}};
    // Whatever is neither of the two above must be a double-tap: `std::get` throws on another
    // alternative, so a new kind of trigger needs its own branch before this one.
    return {{QStringLiteral("kind"), QStringLiteral("modifierDoubleTap")},
            {QStringLiteral("mod"), sidedModifierJson(std::get<ModifierDoubleTap>(m_value).mod)}};
}

// The "kind" text decides which other members are required: a combination needs "key" and "mods",
// the two modifier triggers need "mod". Members that the kind doesn't use are ignored, and the
// first problem found is the one returned.
Result<Trigger> Trigger::fromJson(const QJsonValue &value)
{
    auto json = object(value, QStringLiteral("\"trigger\""));
    if (!json)
        return fail<Trigger>(json.error());
    auto kind = string(json.value(), QStringLiteral("kind"));
    if (!kind)
        return fail<Trigger>(kind.error());
    if (kind.value() == QLatin1String("keyCombo")) {
        auto key = integer(json.value(), QStringLiteral("key"));
        if (!key)
            return fail<Trigger>(key.error());
        // Must come before the cast to `quint16`, which would wrap: 65536 would become key code 0,
        // a different key, without an error.
        if (key.value() < 0 || key.value() > std::numeric_limits<quint16>::max())
            return fail<Trigger>(QStringLiteral("\"key\" ngoài khoảng 0–65535: ") + QString::number(key.value()));
        auto modNames = strings(json.value(), QStringLiteral("mods"));
        if (!modNames)
            return fail<Trigger>(modNames.error());
        QList<ModifierKind> mods;
        for (const QString &name : modNames.value()) {
            const auto mod = ModifierKinds::fromName(name);
            // An unknown name fails the trigger and isn't skipped, because a combination with one
            // modifier fewer is another shortcut.
            if (!mod)
                return fail<Trigger>(QStringLiteral("phím bổ trợ không hỗ trợ: ") + name);
            mods.append(*mod);
        }
        return keyCombo(quint16(key.value()), mods);
    }
    if (kind.value() == QLatin1String("modifierHold") || kind.value() == QLatin1String("modifierDoubleTap")) {
        auto mod = sidedModifierFromJson(json.value());
        if (!mod)
            return fail<Trigger>(mod.error());
        // Both kinds have the same shape, so the text is compared once more to choose between
        // them.
        return kind.value() == QLatin1String("modifierHold") ? modifierHold(mod.value()) : modifierDoubleTap(mod.value());
    }
    return fail<Trigger>(QStringLiteral("Trigger kind không hỗ trợ: ") + kind.value());
}

QJsonObject TriggerAction::toJson() const
{
    if (const auto *run = as<RunPreset>())
        return {{QStringLiteral("kind"), QStringLiteral("runPreset")}, {QStringLiteral("preset"), run->id}};
    if (as<EnterLeader>())
        return {{QStringLiteral("kind"), QStringLiteral("enterLeader")}};
    // The remaining case, reached without a test; an action added to the model would be written as
    // "openPalette" until it gets a branch above.
    return {{QStringLiteral("kind"), QStringLiteral("openPalette")}};
}

Result<TriggerAction> TriggerAction::fromJson(const QJsonValue &value)
{
    auto json = object(value, QStringLiteral("\"action\""));
    if (!json)
        return fail<TriggerAction>(json.error());
    auto kind = string(json.value(), QStringLiteral("kind"));
    if (!kind)
        return fail<TriggerAction>(kind.error());
    if (kind.value() == QLatin1String("enterLeader"))
        return enterLeader();
    if (kind.value() == QLatin1String("openPalette"))
        return openPalette();
    // Only this kind carries data, so "preset" is required here and not looked at for the others.
    // The id is taken as text; whether such a preset exists isn't checked here.
    if (kind.value() == QLatin1String("runPreset")) {
        auto preset = string(json.value(), QStringLiteral("preset"));
        if (!preset)
            return fail<TriggerAction>(preset.error());
        return runPreset(preset.value());
    }
    return fail<TriggerAction>(QStringLiteral("Action không hỗ trợ: ") + kind.value());
}

QJsonObject AppScope::toJson() const
{
    switch (m_kind) {
    case Kind::only:
        return {{QStringLiteral("kind"), QStringLiteral("only")}, {QStringLiteral("bundles"), QJsonArray::fromStringList(m_bundles)}};
    case Kind::except:
        return {{QStringLiteral("kind"), QStringLiteral("except")}, {QStringLiteral("bundles"), QJsonArray::fromStringList(m_bundles)}};
    // Has no list to store, so "bundles" is left out, and `fromJson` doesn't ask for it with this
    // kind.
    case Kind::all:
        break;
    }
    return {{QStringLiteral("kind"), QStringLiteral("all")}};
}

Result<AppScope> AppScope::fromJson(const QJsonValue &value)
{
    auto json = object(value, QStringLiteral("\"appScope\""));
    if (!json)
        return fail<AppScope>(json.error());
    auto kind = string(json.value(), QStringLiteral("kind"));
    if (!kind)
        return fail<AppScope>(kind.error());
    // Any kind other than "only" and "except" reads as `all()`, even an unknown one, whereas
    // triggers and actions fail on unknown kinds. A missing "kind" is still an error. An "only" or
    // "except" without a valid "bundles" array fails and doesn't widen to `all()`.
    const bool only = kind.value() == QLatin1String("only");
    if (!only && kind.value() != QLatin1String("except"))
        return all();
    auto bundles = strings(json.value(), QStringLiteral("bundles"));
    if (!bundles)
        return fail<AppScope>(bundles.error());
    return only ? AppScope::only(bundles.value()) : AppScope::except(bundles.value());
}

QJsonObject TriggerTuning::toJson() const
{
    return {{QStringLiteral("tapThresholdMs"), tapThresholdMs},
            {QStringLiteral("doubleTapWindowMs"), doubleTapWindowMs},
            {QStringLiteral("leaderTimeoutMs"), leaderTimeoutMs},
            {QStringLiteral("hintDelayMs"), hintDelayMs},
            {QStringLiteral("unboundKeyPassthrough"), unboundKeyPassthrough}};
}

// All five members are required, so no default of a new `TriggerTuning` survives a successful
// read. A field added here as required would make files written before it fail to load.
Result<TriggerTuning> TriggerTuning::fromJson(const QJsonValue &value)
{
    auto json = object(value, QStringLiteral("\"tuning\""));
    if (!json)
        return fail<TriggerTuning>(json.error());
    TriggerTuning tuning;
    // Pairs each key with the field it fills, so one loop reads and reports all four durations
    // alike. The keys must match those that `toJson` writes.
    const std::pair<const char *, qint64 TriggerTuning::*> durations[] = {
        {"tapThresholdMs", &TriggerTuning::tapThresholdMs},
        {"doubleTapWindowMs", &TriggerTuning::doubleTapWindowMs},
        {"leaderTimeoutMs", &TriggerTuning::leaderTimeoutMs},
        {"hintDelayMs", &TriggerTuning::hintDelayMs}};
    for (const auto &[key, field] : durations) {
        auto ms = integer(json.value(), QLatin1String(key));
        if (!ms)
            return fail<TriggerTuning>(ms.error());
        tuning.*field = ms.value();
    }
    auto passthrough = boolean(json.value(), QStringLiteral("unboundKeyPassthrough"));
    if (!passthrough)
        return fail<TriggerTuning>(passthrough.error());
    tuning.unboundKeyPassthrough = passthrough.value();
    return tuning;
}

QJsonObject KeyBinding::toJson() const
{
    QJsonObject json{{QStringLiteral("id"), id},
                     {QStringLiteral("trigger"), trigger.toJson()},
                     {QStringLiteral("action"), action.toJson()},
                     {QStringLiteral("enabled"), enabled},
                     {QStringLiteral("appScope"), appScope.toJson()},
                     {QStringLiteral("tuning"), tuning.toJson()}};
    // Written only when set; `fromJson` reads the missing key back as no source, so the round trip
    // keeps the difference.
    if (source)
        json.insert(QStringLiteral("source"), TextSources::name(*source));
    return json;
}

// Reads member by member and returns at the first error, so a binding is either complete or not
// produced at all. The nested values go through their own types' `fromJson`, whose messages are
// passed on unchanged.
Result<KeyBinding> KeyBinding::fromJson(const QJsonValue &value)
{
    auto json = object(value, QStringLiteral("binding"));
    if (!json)
        return fail<KeyBinding>(json.error());
    const QJsonObject &o = json.value();
    auto id = string(o, QStringLiteral("id"));
    if (!id)
        return fail<KeyBinding>(id.error());
    auto trigger = decoded<Trigger>(o, QStringLiteral("trigger"));
    if (!trigger)
        return fail<KeyBinding>(trigger.error());
    auto action = decoded<TriggerAction>(o, QStringLiteral("action"));
    if (!action)
        return fail<KeyBinding>(action.error());
    auto enabled = boolean(o, QStringLiteral("enabled"));
    if (!enabled)
        return fail<KeyBinding>(enabled.error());
    auto scope = decoded<AppScope>(o, QStringLiteral("appScope"));
    if (!scope)
        return fail<KeyBinding>(scope.error());
    auto tuning = decoded<TriggerTuning>(o, QStringLiteral("tuning"));
    if (!tuning)
        return fail<KeyBinding>(tuning.error());
    std::optional<TextSource> source;
    const QJsonValue sourceJson = o.value(QStringLiteral("source"));
    // The one optional member: absent and null both mean no source. A text that is present but
    // unknown fails the binding and doesn't count as none, because dropping it would change what
    // the binding says.
    if (!sourceJson.isUndefined() && !sourceJson.isNull()) {
        if (!sourceJson.isString())
            return fail<KeyBinding>(QStringLiteral("\"source\" không phải chuỗi"));
        source = TextSources::fromName(sourceJson.toString());
        if (!source)
            return fail<KeyBinding>(QStringLiteral("source không hỗ trợ: ") + sourceJson.toString());
    }
    // The values are matched by position, so their order here must follow the order `KeyBinding`
    // expects.
    return KeyBinding{id.value(), trigger.value(), action.value(), enabled.value(), scope.value(), tuning.value(), source};
}
