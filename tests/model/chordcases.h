#pragma once

#include "model/preset.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

/// Leader-key cases shared by the tests of everything that reads chords as keys: the trigger engine's chord
/// table, the conflict marks of the preset list and the key map of the preset editor. They must agree.
struct ChordCase {
    const char *name;
    /// Presets in list order as id and chord; each preset's name is its id in upper case.
    QList<QPair<QString, QString>> presets;
    /// Key to the id of the preset that fires on it.
    QMap<QString, QString> fires;
    /// Ids of the presets that carry the conflict mark.
    QSet<QString> marked;
    /// The preset open in the editor, the key it claims (empty for none), and the keys that others claim, each with
    /// the id of the preset the key map names for it. The map shows only letters.
    QString edited;
    QString ownKey;
    QMap<QString, QString> taken;

    QList<Preset> list() const
    {
        QList<Preset> list;
        for (const auto &[id, chord] : presets) {
            Preset preset;
            preset.id = id;
            preset.name = id.toUpper();
            preset.chord = chord;
            list.append(preset);
        }
        return list;
    }
};

inline const QList<ChordCase> &chordCases()
{
    static const QList<ChordCase> cases = {
        {"a longer chord claims its first character", {{"a", "K"}, {"b", "Kx"}}, {{"K", "a"}}, {"a", "b"},
         "b", "K", {{"K", "a"}}},
        {"case does not matter; the first in the list fires", {{"a", "k"}, {"b", "K"}}, {{"K", "a"}}, {"a", "b"},
         "a", "K", {{"K", "b"}}},
        {"empty chords claim nothing", {{"a", ""}, {"b", ""}, {"c", "j"}}, {{"J", "c"}}, {}, "a", "", {{"J", "c"}}},
        {"the earliest of three wins and the map names it", {{"a", "Q"}, {"b", "W"}, {"c", "q"}, {"d", "Qz"}},
         {{"Q", "a"}, {"W", "b"}}, {"a", "c", "d"}, "b", "W", {{"Q", "a"}}},
        {"the map names the first other preset", {{"a", "Q"}, {"b", "q"}, {"c", "q"}}, {{"Q", "a"}}, {"a", "b", "c"},
         "a", "Q", {{"Q", "b"}}},
        {"a digit key is off the map but still clashes", {{"a", "1"}, {"b", "1x"}, {"c", "m"}},
         {{"1", "a"}, {"M", "c"}}, {"a", "b"}, "a", "1", {{"1", "b"}, {"M", "c"}}},
        {"distinct keys never clash", {{"a", "a"}, {"b", "b"}}, {{"A", "a"}, {"B", "b"}}, {}, "a", "A", {{"B", "b"}}},
    };
    return cases;
}
