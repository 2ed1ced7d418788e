// The settings store's conflict test and its reorder, checked against the shared leader-key cases and tables.
#include "model/chordcases.h"
#include "model/presetstore.h"
#include "settings/presets/presetdrag.h"
#include "settings/settingsstore.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

namespace {

// The store under test is built on inUse, so inUse has to outlive the stores made in the test
// bodies.
class PresetKeysTest : public TempHomeTest {
protected:
    PresetStore inUse;
};

TEST_F(PresetKeysTest, ConflictMarksAgreeWithTheSharedCases)
{
    SettingsStore store(inUse);
    for (const ChordCase &c : chordCases()) {
        store.setPresets(c.list());
        // Collecting ids into a set compares the whole list at once: a missing mark and a surplus
        // one both fail.
        QSet<QString> marked;
        for (const Preset &preset : store.presets())
            if (store.chordConflict(preset))
                marked.insert(preset.id);
        EXPECT_EQ(marked, c.marked) << c.name;
    }
}

QStringList ids(const SettingsStore &store)
{
    QStringList ids;
    for (const Preset &preset : store.presets())
        ids.append(preset.id);
    return ids;
}

TEST_F(PresetKeysTest, ADropMovesTheRowToTheSlotUnderThePointer)
{
    const QStringList rows = {"p0", "p1", "p2", "p3", "p4"};
    QMap<QString, QRectF> frames;
    for (int i = 0; i < rows.size(); ++i)
        frames.insert(rows[i], QRectF(0, 6 + 34 * i, 240, 34));
    // Repeats the geometry of the frames above: rows of 34 from y = 6 put the middles at 23, 57,
    // 91, 125 and 159.
    const auto middle = [](int row) { return 6 + 34 * row + 17.0; };
    struct Case {
        const char *name;
        QString dragged;
        qreal pointerY;
        QStringList order;
    };
    // For p1 the pointer at 126 has passed four middles, so the slot is 4. That slot is counted
    // with p1 still in place; once p1 is taken out, it lands at index 3, between p3 and p4.
    const Case cases[] = {
        {"row 1 down to slot 4", "p1", middle(3) + 1, {"p0", "p2", "p3", "p1", "p4"}},
        {"first row below the last middle goes last", "p0", middle(4) + 1, {"p1", "p2", "p3", "p4", "p0"}},
        {"past the end", "p2", 900, {"p0", "p1", "p3", "p4", "p2"}},
        {"last row above the first middle goes first", "p4", middle(0) - 1, {"p4", "p0", "p1", "p2", "p3"}},
        {"onto itself", "p2", middle(2) - 1, rows},
        {"one slot below itself", "p2", middle(2) + 1, rows},
    };
    for (const Case &c : cases) {
        SettingsStore store(inUse);
        QList<Preset> presets;
        for (const QString &id : rows) {
            Preset preset;
            preset.id = id;
            presets.append(preset);
        }
        store.setPresets(presets);
        int changes = 0;
        // Connected after setPresets, so the counter sees the drop and not the setup.
        QObject::connect(&store, &SettingsStore::changed, [&] { ++changes; });

        settings::PresetDrag drag;
        drag.setFrames(frames);
        const QPointF start(10, middle(int(rows.indexOf(c.dragged))));
        drag.change(rows, c.dragged, QPointF(10, c.pointerY) - start, QPointF(10, c.pointerY));
        const auto move = drag.finish();
        ASSERT_TRUE(move) << c.name;
        // The pair from finish() goes to the store unchanged, so both sides must count slots in
        // the same way.
        store.move(move->first, move->second);
        EXPECT_EQ(ids(store), c.order) << c.name;
        EXPECT_EQ(changes, c.order == rows ? 0 : 1) << c.name << ": the drop is at most one change of the store";
    }
}

} // namespace
