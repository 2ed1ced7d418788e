/*
 * Tests the state behind reordering rows by dragging, without any widget. Row frames go in through
 * setFrames, change() starts or continues a drag and works out a target slot from the pointer,
 * offset() tells how far a row is shifted meanwhile, and finish() hands back the dragged id with
 * its slot and returns to idle. Slots count gaps in the unchanged order, so five rows have slots 0
 * to 5.
 */
#include "settings/presets/presetdrag.h"

#include <gtest/gtest.h>

namespace {

using settings::PresetDrag;

const QStringList ids = {"p0", "p1", "p2", "p3", "p4"};

/// Five rows of the idle height, one under the other from y = 6.
QMap<QString, QRectF> frames(qreal height = PresetDrag::idleRowHeight)
{
    QMap<QString, QRectF> frames;
    for (int i = 0; i < ids.size(); ++i)
        frames.insert(ids[i], QRectF(0, 6 + i * height, 240, height));
    return frames;
}

qreal middleOf(int row)
{
    // Uses the same top margin of 6 as frames(), so it fits only frames of the idle height.
    return 6 + row * PresetDrag::idleRowHeight + PresetDrag::idleRowHeight / 2;
}

TEST(PresetDragTest, SlotUnderThePointer)
{
    PresetDrag drag;
    drag.setFrames(frames());
    struct Case {
        const char *name;
        qreal y;
        int slot;
    };
    // The slot is the index of the first row whose middle lies below the pointer, or 5 if there is
    // none. A pointer exactly on a middle has passed that row, so the first middle gives 1.
    const Case cases[] = {
        {"above the first row", -50, 0},
        {"just above the first middle", middleOf(0) - 0.5, 0},
        {"on the first middle", middleOf(0), 1},
        {"between the second and third middles", middleOf(1) + 10, 2},
        {"on the last middle", middleOf(4), 5},
        {"past the end", 1000, 5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(drag.target(ids, c.y), c.slot) << c.name;

    QMap<QString, QRectF> gap = frames();
    gap.remove("p1");
    drag.setFrames(gap);
    EXPECT_EQ(drag.target(ids, middleOf(1) - 1), 2) << "a row without a frame is passed over";
}

TEST(PresetDragTest, RowsMakeWayBetweenSourceAndTarget)
{
    struct Case {
        const char *name;
        QString dragged;
        qreal pointerY;
        int slot;
        QList<qreal> shifts;   // vertical offset of each row except the dragged one (0 there)
    };
    const qreal d = PresetDrag::idleRowHeight;
    // Rows between source and target move one height towards the gap left behind. With p1 going to
    // slot 4, rows 2 and 3 rise by d and row 4 stays. Slots 2 and 3 both leave p2 where it is, so
    // nothing shifts.
    const Case cases[] = {
        {"row 1 down to slot 4", "p1", middleOf(3) + 1, 4, {0, 0, -d, -d, 0}},
        {"row 3 up to slot 1", "p3", middleOf(1) - 1, 1, {0, d, d, 0, 0}},
        {"first row past the end", "p0", 1000, 5, {0, -d, -d, -d, -d}},
        {"last row to the top", "p4", -20, 0, {d, d, d, d, 0}},
        {"onto itself", "p2", middleOf(2) - 1, 2, {0, 0, 0, 0, 0}},
        {"just below itself", "p2", middleOf(2) + 1, 3, {0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        PresetDrag drag;
        drag.setFrames(frames());
        const int source = int(ids.indexOf(c.dragged));
        const QPointF start(20, middleOf(source));
        const QPointF location(20, c.pointerY);
        EXPECT_TRUE(drag.change(ids, c.dragged, location - start, location)) << c.name;
        EXPECT_EQ(drag.targetSlot(), c.slot) << c.name;
        for (int i = 0; i < ids.size(); ++i) {
            if (i == source)
                EXPECT_EQ(drag.offset(ids, ids[i], i), location - start) << c.name << ": the dragged row follows";
            else
                EXPECT_EQ(drag.offset(ids, ids[i], i), QPointF(0, c.shifts[i])) << c.name << ", row " << i;
        }
        EXPECT_EQ(drag.finish(), std::optional(std::pair{c.dragged, c.slot})) << c.name;
        EXPECT_FALSE(drag.isDragging());
        EXPECT_EQ(drag.offset(ids, ids[0], 0), QPointF()) << c.name;
    }
}

TEST(PresetDragTest, OneDragOwnsTheStateAndFramesFreezeWhileItRuns)
{
    PresetDrag drag;
    drag.setFrames(frames(40));
    // Middles lie at 26, 66 and 106, so the pointer at 71 has passed two of them and the slot is
    // 2.
    EXPECT_TRUE(drag.change(ids, "p1", {0, 5}, {0, 6 + 40 + 25}));
    EXPECT_EQ(drag.rowHeight(), 40) << "the pitch is the dragged row's height";
    EXPECT_FALSE(drag.change(ids, "p3", {0, 90}, {0, 1000})) << "another row's gesture is ignored";
    EXPECT_EQ(drag.targetSlot(), 2);

    // The pointer moves to 151. By the old frames that lies between the middles 146 and 186,
    // giving slot 4; by the new ones, whose last middle is 51, it would give 5.
    drag.setFrames(frames(10));
    drag.change(ids, "p1", {0, 60}, {0, 6 + 3 * 40 + 25});
    EXPECT_EQ(drag.targetSlot(), 4) << "slots use the frames from before the drag";
    EXPECT_EQ(drag.offset(ids, "p2", 2), QPointF(0, -40));

    drag.finish();
    EXPECT_EQ(drag.rowHeight(), PresetDrag::idleRowHeight);
    drag.setFrames(frames(10));
    EXPECT_EQ(drag.frames(), frames(10)) << "frames are taken again once idle";
}

TEST(PresetDragTest, ADropWithoutTargetMovesNothing)
{
    PresetDrag drag;
    EXPECT_EQ(drag.finish(), std::nullopt);
    EXPECT_FALSE(drag.isDragging());
}

} // namespace
