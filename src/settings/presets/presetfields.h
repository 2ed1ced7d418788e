#pragma once

#include "model/preset.h"
#include "providers/providersconfig.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace settings {

/// How the fields of the preset editor read and write a preset. Pure functions; any thread.
namespace PresetFields {

/// A preset with a non-empty script runs it; any other preset sends its instruction to the AI.
enum class Processing { reasoning, custom };

/// The text a new script starts from.
QString scriptTemplate();

Processing processing(const Preset &preset);
/// Switches `preset` to `mode`. Leaving the script sets it aside in `stash`; coming back restores the stash, or the
/// template when the stash is empty. Choosing the mode the preset already has changes nothing. The instruction is
/// never touched.
void setProcessing(Preset &preset, Processing mode, QString &stash);

/// The model field: empty means the provider's own model; any other text is kept as typed.
QString modelText(const Preset &preset);
void setModelText(Preset &preset, const QString &text);

/// The provider chain as "a, b"; empty for no chain.
QString chainText(const Preset &preset);
/// Splits at commas and trims spaces and tabs (not line feeds) from each id; no id left means no chain.
void setChainText(Preset &preset, const QString &text);

/// Every provider row, disabled ones included, as "id (name)" or "id", joined with ", ".
QString knownProviderIDs(const ProvidersConfig &providers);

/// The token limit in the locale's grouping ("4,096" in English).
QString tokenText(qint64 tokens, const QLocale &locale = QLocale());
/// The number in `text` when it is a whole number in the locale's format that a request can carry (32 bits);
/// nothing otherwise.
std::optional<qint64> parseTokens(const QString &text, const QLocale &locale = QLocale());

} // namespace PresetFields

} // namespace settings
