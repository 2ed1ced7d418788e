/*
 * Keeps the preset list in memory and converts it to and from a JSON array on disk. Loading parses
 * the bytes, decodes the objects one by one and accepts the list only as a whole; otherwise the
 * built-in defaults take its place. Saving first lets an undecodable file be set aside, using the
 * same decoder as loading, and then writes the new array. It does not touch the list in memory, so
 * a change shows up only after another load().
 */
#include "presetstore.h"

#include "builtinpresets.h"
#include "chordkeys.h"
#include "jsonwriter.h"
#include "language.h"
#include "platform/atomicfile.h"
#include "platform/configfolder.h"
#include "platform/log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <cmath>
#include <limits>

namespace {

/// Reads the members of one preset object; any member of the wrong type spoils the whole object.
class PresetReader {
public:
    explicit PresetReader(const QJsonObject &object) : m_object(object) {}
    bool ok() const { return m_ok; }

    // A missing or null member is not a string either, so it fails the object; an empty string
    // passes.
    QString required(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (!value.isString())
            m_ok = false;
        return value.toString();
    }

    // Absent and null both mean "not set" and leave ok() as it was. A wrong type still returns a
    // present, empty string, so results may be used only once ok() has been checked.
    std::optional<QString> optionalString(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (isAbsent(value))
            return std::nullopt;
        if (!value.isString())
            m_ok = false;
        return value.toString();
    }

    std::optional<QStringList> optionalStringList(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (isAbsent(value))
            return std::nullopt;
        if (!value.isArray()) {
            m_ok = false;
            return std::nullopt;
        }
        QStringList list;
        for (const QJsonValue element : value.toArray()) {
            if (!element.isString())
                m_ok = false;
            list.append(element.toString());
        }
        return list;
    }

    // Takes the exact 64-bit value when the parser kept one, since going through a double would
    // round numbers beyond 2^53. The fallback is returned for an absent member and, with ok()
    // turned false, for an unusable one.
    qint64 integer(const QString &key, qint64 fallback)
    {
        const QJsonValue value = m_object.value(key);
        if (isAbsent(value))
            return fallback;
        if (value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong)
            return value.toInteger();
        // A whole number the parser kept as a double (written with a fraction or exponent) still counts.
        const double number = value.toDouble();
        if (!value.isDouble() || std::trunc(number) != number || std::fabs(number) >= 9.2e18) {
            m_ok = false;
            return fallback;
        }
        return static_cast<qint64>(number);
    }

    bool boolean(const QString &key, bool fallback)
    {
        const QJsonValue value = m_object.value(key);
        if (isAbsent(value))
            return fallback;
        if (!value.isBool())
            m_ok = false;
        return value.toBool();
    }

private:
    static bool isAbsent(const QJsonValue &value) { return value.isUndefined() || value.isNull(); }

    QJsonObject m_object;
    bool m_ok = true;
};

// The reader remembers the first failure, so members are read without checks in between and ok()
// is asked once at the end. Only id, name, chord and systemPrompt must be there; the others fall
// back to the defaults of `Preset`.
std::optional<Preset> decodePreset(const QJsonObject &object)
{
    PresetReader reader(object);
    Preset preset;
    preset.id = reader.required(QStringLiteral("id"));
    preset.name = reader.required(QStringLiteral("name"));
    preset.chord = reader.required(QStringLiteral("chord"));
    preset.systemPrompt = reader.required(QStringLiteral("systemPrompt"));
    preset.model = reader.optionalString(QStringLiteral("model"));
    preset.effort = reader.optionalString(QStringLiteral("effort")).value_or(QStringLiteral("low"));
    preset.maxTokens = reader.integer(QStringLiteral("maxTokens"), 4096);
    // Requests carry the limit as a 32-bit integer: a larger one would reach the server as another number.
    if (preset.maxTokens < std::numeric_limits<qint32>::min() || preset.maxTokens > std::numeric_limits<qint32>::max())
        return std::nullopt;
    // An absent output keeps the default `replace`, but an unknown name rejects the preset:
    // guessing here could overwrite the user's text where another destination was meant.
    if (const auto output = reader.optionalString(QStringLiteral("output"))) {
        const auto mode = OutputMode::fromRawValue(*output);
        if (!mode)
            return std::nullopt;
        preset.output = *mode;
    }
    preset.providerChain = reader.optionalStringList(QStringLiteral("providerChain"));
    preset.forceClipboard = reader.boolean(QStringLiteral("forceClipboard"), false);
    preset.script = reader.optionalString(QStringLiteral("script"));
    if (!reader.ok())
        return std::nullopt;
    return preset;
}

// All or nothing: one bad element rejects the list, so a later save cannot silently drop the
// presets that failed to decode. An empty array is a success with an empty list, which load()
// treats differently from a failure.
std::optional<QList<Preset>> decodePresets(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<Preset> presets;
    for (const QJsonValue element : document.array()) {
        if (!element.isObject())
            return std::nullopt;
        const auto preset = decodePreset(element.toObject());
        if (!preset)
            return std::nullopt;
        presets.append(*preset);
    }
    return presets;
}

// Unset optionals are left out instead of written as null or empty. An empty provider chain is
// therefore stored as [] and comes back as present but empty, distinct from an absent one.
QJsonObject encodePreset(const Preset &preset)
{
    QJsonObject object{
        {QStringLiteral("id"), preset.id},
        {QStringLiteral("name"), preset.name},
        {QStringLiteral("chord"), preset.chord},
        {QStringLiteral("systemPrompt"), preset.systemPrompt},
        {QStringLiteral("effort"), preset.effort},
        {QStringLiteral("maxTokens"), QJsonValue(preset.maxTokens)},
        {QStringLiteral("output"), OutputMode::rawValue(preset.output)},
        {QStringLiteral("forceClipboard"), preset.forceClipboard},
    };
    if (preset.model)
        object.insert(QStringLiteral("model"), *preset.model);
    if (preset.providerChain)
        object.insert(QStringLiteral("providerChain"), QJsonArray::fromStringList(*preset.providerChain));
    if (preset.script)
        object.insert(QStringLiteral("script"), *preset.script);
    return object;
}

// Takes the list by value, so the names are cleared in a copy and the caller's presets keep
// theirs.
QList<Preset> unnamed(QList<Preset> presets)
{
    for (Preset &preset : presets)
        preset.name.clear();
    return presets;
}

} // namespace

PresetStore::PresetStore() : m_all(defaults()) {}

QString PresetStore::url()
{
    return platform::configFile(QStringLiteral("presets.json"));
}

void PresetStore::load(QString *notLoaded)
{
    const json::Document document = json::readDocument(url(), maxFileSize);
    // Only a file reported as missing is created here. The result of save() is ignored: if writing
    // fails, the defaults still serve this run.
    if (document.state == json::Document::State::missing) {
        m_all = defaults();
        save(m_all);
        return;
    }
    // Any state other than `read` skips decoding and ends in the same branch as undecodable bytes,
    // which must not call save(), so that the user's file stays as it is.
    const auto decoded = document.state == json::Document::State::read ? decodePresets(document.bytes) : std::nullopt;
    if (!decoded) {
        const QString message = json::reportNotLoaded(url());
        if (notLoaded)
            *notLoaded = message;
        m_all = defaults();
        return;
    }
    if (decoded->isEmpty()) {
        m_all = defaults();
        save(m_all);
        return;
    }
    m_all = *decoded;
}

Status PresetStore::save(const QList<Preset> &presets)
{
    const QString path = url();
    // This has to come before the write, which replaces the old content. If it reports a failure,
    // save() stops and the existing file is not overwritten.
    const Status kept = json::keepIfUndecodable(
        path, [](const QByteArray &bytes) { return decodePresets(bytes).has_value(); }, maxFileSize);
    if (!kept)
        return kept;
    platform::ensureConfigFolder();
    QJsonArray array;
    for (const Preset &preset : presets)
        array.append(encodePreset(preset));
    if (!platform::writeFileAtomically(path, json::pretty(array), platform::ownerWriteAllRead)) {
        platform::log(QStringLiteral("không ghi được %1").arg(path));
        return Status::failure(Language::pick(QStringLiteral("The presets could not be saved."),
                                              QStringLiteral("Không lưu được danh sách lệnh.")));
    }
    return {};
}

QMap<quint16, QString> PresetStore::chordTable() const
{
    return ChordKeys::table(m_all);
}

std::optional<Preset> PresetStore::byID(const QString &id) const
{
    for (const Preset &preset : m_all)
        if (preset.id == id)
            return preset;
    return std::nullopt;
}

// These are the same six presets, in the same order, as seed() gives for the office profession, so
// isSeed() also recognises an untouched default list.
QList<Preset> PresetStore::defaults()
{
    return {Seed::fix(), Seed::toVietnamese(), Seed::concise(), Seed::formal(), Seed::reply(), Seed::amountInWords()};
}

QList<Preset> PresetStore::seed(Profession::Value profession)
{
    return QList<Preset>{Seed::fix(), Seed::toVietnamese(), Seed::concise()} + Profession::presets(profession);
}

// Rebuilds the list of each profession and compares it with `presets` in order and field by field.
// Renaming a preset keeps the answer true; changing a chord or prompt, reordering, adding or
// removing makes it false.
bool PresetStore::isSeed(const QList<Preset> &presets)
{
    const QList<Preset> given = unnamed(presets);
    for (const Profession::Value profession : Profession::allCases)
        if (unnamed(seed(profession)) == given)
            return true;
    return false;
}
