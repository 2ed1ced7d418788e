/*
 * Reduces each chord to one key through key() and compares only those, so "s" and "Save" both
 * claim "S". Where several presets claim a key, list order decides: owners() and takenBy() keep
 * the first, and table() inherits that choice from owners().
 */
#include "chordkeys.h"

#include "graphemes.h"
#include "keynames.h"

namespace ChordKeys {

QString key(const QString &chord)
{
    return Graphemes::first(chord, 1).toUpper();
}

QMap<QString, QString> owners(const QList<Preset> &presets)
{
    QMap<QString, QString> owners;
    for (const Preset &preset : presets) {
        const QString claimed = key(preset.chord);
        if (!claimed.isEmpty() && !owners.contains(claimed))
            owners.insert(claimed, preset.id);
    }
    return owners;
}

// Compares ids, so an edited copy of a preset does not clash with its stored version in the list.
bool conflicts(const Preset &preset, const QList<Preset> &presets)
{
    const QString claimed = key(preset.chord);
    if (claimed.isEmpty())
        return false;
    for (const Preset &other : presets)
        if (other.id != preset.id && key(other.chord) == claimed)
            return true;
    return false;
}

QMap<QString, QString> takenBy(const QList<Preset> &presets, const QString &editedID)
{
    QMap<QString, QString> taken;
    for (const Preset &preset : presets) {
        const QString claimed = key(preset.chord);
        // Skipping the edited preset comes first, so a key it shares is listed under the next
        // claimant.
        if (preset.id != editedID && !claimed.isEmpty() && !taken.contains(claimed))
            taken.insert(claimed, preset.name);
    }
    return taken;
}

QMap<quint16, QString> table(const QList<Preset> &presets)
{
    QMap<quint16, QString> table;
    const QMap<QString, QString> byKey = owners(presets);
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        if (const auto code = KeyNames::codeForLetter(it.key()))
            table.insert(*code, it.value());
    return table;
}

} // namespace ChordKeys
