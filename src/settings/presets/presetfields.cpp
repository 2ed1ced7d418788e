/*
 * Converts between a preset's optional fields and the text or mode an editor shows. An unset field
 * reads as empty text, and empty text is written back as unset, so no empty model or chain is
 * stored. Switching the processing mode also needs a stash that the caller keeps between calls.
 */
#include "presetfields.h"

#include <limits>

namespace settings::PresetFields {

namespace {

bool isSpaceOrTab(QChar c)
{
    // The category takes in no-break spaces too, while a line feed is a control character and
    // stays in the id.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedOfSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text[start]))
        ++start;
    while (end > start && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

QString scriptTemplate()
{
    return QStringLiteral("async function process(input, ctx) {\n  // logic handle text ...\n\n  return input;\n}");
}

Processing processing(const Preset &preset)
{
    return preset.script && !preset.script->isEmpty() ? Processing::custom : Processing::reasoning;
}

void setProcessing(Preset &preset, Processing mode, QString &stash)
{
    // Without this return, choosing reasoning twice would overwrite the stashed script with an
    // empty string.
    if (mode == processing(preset))
        return;
    if (mode == Processing::reasoning) {
        stash = preset.script.value_or(QString());
        preset.script.reset();
    } else {
        preset.script = stash.isEmpty() ? scriptTemplate() : stash;
    }
}

QString modelText(const Preset &preset)
{
    return preset.model.value_or(QString());
}

void setModelText(Preset &preset, const QString &text)
{
    if (text.isEmpty())
        preset.model.reset();
    else
        preset.model = text;
}

QString chainText(const Preset &preset)
{
    return preset.providerChain ? preset.providerChain->join(QStringLiteral(", ")) : QString();
}

void setChainText(Preset &preset, const QString &text)
{
    QStringList ids;
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString id = trimmedOfSpacesAndTabs(piece);
        // SkipEmptyParts drops only pieces with no characters, so "a, ,b" still yields a lone
        // space, which trimming empties.
        if (!id.isEmpty())
            ids.append(id);
    }
    if (ids.isEmpty())
        preset.providerChain.reset();
    else
        preset.providerChain = ids;
}

QString knownProviderIDs(const ProvidersConfig &providers)
{
    QStringList entries;
    for (const ProviderConfig &row : providers.providers)
        entries.append(row.name.isEmpty() ? row.id : row.id + QStringLiteral(" (") + row.name + QLatin1Char(')'));
    return entries.join(QStringLiteral(", "));
}

QString tokenText(qint64 tokens, const QLocale &locale)
{
    return locale.toString(tokens);
}

std::optional<qint64> parseTokens(const QString &text, const QLocale &locale)
{
    bool ok = false;
    // Zero and negative numbers pass; text that does not parse, an empty field included, leaves ok
    // false.
    const qint64 value = locale.toLongLong(text.trimmed(), &ok);
    // Requests carry the limit as a 32-bit integer, as presets.json does: a larger one would reach the server
    // as another number.
    if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return value;
}

} // namespace settings::PresetFields
