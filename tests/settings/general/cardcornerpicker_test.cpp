/*
 * Checks a widget that picks one of four corners by click, by dragging a card, by arrow key or
 * through the accessibility interface. The landing rule is tested as a plain function of start
 * corner and offset; the other tests feed synthetic events to a picker that is never shown, and
 * read position(), highlighted() and the picked signal. Event delivery is synchronous, so the
 * state can be read right after each step. drag() leaves the button pressed, and the test has to
 * release it to complete the drop.
 */
#include "settings/general/cardcornerpicker.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

#include <gtest/gtest.h>

using settings::CardCornerPicker;
using Corner = presentation::PreviewPosition;

namespace {

// One row of the landing table: the card rests at from, is moved by drag, and should end in lands.
// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct LandingCase {
    const char *name;
    Corner from;
    QPointF drag;
    Corner lands;
};

class CardLanding : public ::testing::TestWithParam<LandingCase> {};

// Sends a move with no button held, which is what sets a hover apart from a drag.
void hover(CardCornerPicker &picker, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, picker.mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(&picker, &move);
}

// Presses and moves but does not release, so that callers can look at the picker in mid-drag. The
// moves carry the left button as held, not as the cause of the event, as Qt does for real moves.
void drag(CardCornerPicker &picker, QPoint from, QPoint by)
{
    QTest::mousePress(&picker, Qt::LeftButton, {}, from);
    // Two steps, so that the move past the threshold and the final offset are both seen.
    QMouseEvent step(QEvent::MouseMove, from + by / 2, picker.mapToGlobal(from + by / 2), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&picker, &step);
    QMouseEvent last(QEvent::MouseMove, from + by, picker.mapToGlobal(from + by), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&picker, &last);
}

} // namespace

TEST_P(CardLanding, IsTheQuadrantHoldingTheCardsCentre)
{
    EXPECT_EQ(CardCornerPicker::landing(GetParam().from, GetParam().drag), GetParam().lands);
}

// The offsets pin down the midlines and who owns them. From the right, 188 pixels leftwards stay
// right, while 189 reach the vertical midline and count as left. From the top, 75 pixels down stay
// at the top, while 76 reach the horizontal midline and count as bottom. The diagonal case crosses
// both at once.
INSTANTIATE_TEST_SUITE_P(
    Midlines, CardLanding,
    ::testing::Values(LandingCase{"left_of_midline", Corner::bottomRight, {-190, 0}, Corner::bottomLeft},
                      LandingCase{"on_vertical_midline", Corner::bottomRight, {-189, 0}, Corner::bottomLeft},
                      LandingCase{"right_of_midline", Corner::bottomRight, {-188, 0}, Corner::bottomRight},
                      LandingCase{"on_horizontal_midline", Corner::topLeft, {0, 76}, Corner::bottomLeft},
                      LandingCase{"above_midline", Corner::topLeft, {0, 75}, Corner::topLeft},
                      LandingCase{"diagonal", Corner::bottomLeft, {300, -150}, Corner::topRight}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CardCornerPicker, AClickInAQuadrantPicksItAlsoWhenAlreadyChosen)
{
    CardCornerPicker picker(Corner::bottomRight);
    std::vector<Corner> picked;
    QObject::connect(&picker, &CardCornerPicker::picked, [&](Corner c) { picked.push_back(c); });
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(250, 100)); // top left, outside the card
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(20, 30));
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(400, 30));
    // Two clicks in the top left quadrant give two signals, although the second changes nothing.
    EXPECT_EQ(picked, (std::vector<Corner>{Corner::topLeft, Corner::topLeft, Corner::topRight}));
    EXPECT_EQ(picker.position(), Corner::topRight);
    EXPECT_EQ(picker.accessibleDescription(), Corner(Corner::topRight).label());
}

TEST(CardCornerPicker, AClickOrShortPressOnTheCardChangesNothing)
{
    CardCornerPicker picker(Corner::bottomRight);
    int picks = 0;
    QObject::connect(&picker, &CardCornerPicker::picked, [&] { ++picks; });
    const QPoint centre = CardCornerPicker::restingCentre(Corner::bottomRight).toPoint();
    QTest::mouseClick(&picker, Qt::LeftButton, {}, centre);
    // Nine pixels are too few to start a drag, so the release counts as a press on the card, which
    // picks nothing.
    drag(picker, centre, QPoint(-9, 0));
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, centre + QPoint(-9, 0));
    EXPECT_EQ(picks, 0);
    EXPECT_EQ(picker.position(), Corner::bottomRight);
}

TEST(CardCornerPicker, DraggingTheCardLightsTheLandingSpotAndDropsThere)
{
    CardCornerPicker picker(Corner::bottomRight);
    std::vector<Corner> picked;
    QObject::connect(&picker, &CardCornerPicker::picked, [&](Corner c) { picked.push_back(c); });
    const QPoint centre = CardCornerPicker::restingCentre(Corner::bottomRight).toPoint();
    // 120 pixels up exceed the 76 between the resting height and the midline, so the card would
    // land in the top right corner.
    drag(picker, centre, QPoint(0, -120));
    EXPECT_TRUE(picker.isDragging());
    EXPECT_EQ(picker.highlighted(), Corner(Corner::topRight));
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, centre + QPoint(0, -120));
    EXPECT_EQ(picked, std::vector<Corner>{Corner::topRight});
    EXPECT_FALSE(picker.isDragging());

    // Dropped back on its own corner: the corner is written again, nothing is lit.
    const QPoint top = CardCornerPicker::restingCentre(Corner::topRight).toPoint();
    // Starts from the top right, where the first drop left the card. The offset is long enough to
    // be a drag but crosses neither midline.
    drag(picker, top, QPoint(-30, 10));
    EXPECT_EQ(picker.highlighted(), std::nullopt);
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, top + QPoint(-30, 10));
    EXPECT_EQ(picked, (std::vector<Corner>{Corner::topRight, Corner::topRight}));
}

TEST(CardCornerPicker, HoveringLightsOtherQuadrantsOnly)
{
    CardCornerPicker picker(Corner::bottomRight);
    hover(picker, QPoint(50, 50));
    EXPECT_EQ(picker.highlighted(), Corner(Corner::topLeft));
    // Moving into the picker's own quadrant must also clear the light left by the hover before it.
    hover(picker, QPoint(500, 200));
    EXPECT_EQ(picker.highlighted(), std::nullopt);
}

TEST(CardCornerPicker, TheArrowKeysAndAssistiveTechnologiesPickCorners)
{
    CardCornerPicker picker(Corner::bottomRight);
    EXPECT_TRUE(picker.focusPolicy() & Qt::TabFocus);
    QList<Corner> picked;
    QObject::connect(&picker, &CardCornerPicker::picked, [&](Corner corner) { picked.append(corner); });

    // Each arrow points at a corner; one already there changes nothing.
    const QList<QPair<Qt::Key, Corner>> steps{{Qt::Key_Up, Corner::topRight}, {Qt::Key_Up, Corner::topRight},
                                              {Qt::Key_Left, Corner::topLeft}, {Qt::Key_Down, Corner::bottomLeft},
                                              {Qt::Key_Right, Corner::bottomRight}};
    for (const auto &[key, corner] : steps) {
        QTest::keyClick(&picker, key);
        EXPECT_EQ(picker.position(), corner) << key;
    }
    // Five keys give four signals: the second Up finds the card at the top already and, unlike a
    // repeated click, reports nothing.
    EXPECT_EQ(picked, (QList<Corner>{Corner::topRight, Corner::topLeft, Corner::bottomLeft, Corner::bottomRight}));

    // Four radio buttons named after their corners, the current one checked, each pressable.
    QAccessibleInterface *group = QAccessible::queryAccessibleInterface(&picker);
    // Asserted, because the loop uses the child at each index without a null check.
    ASSERT_EQ(group->childCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const Corner corner = Corner::allCases[i];
        QAccessibleInterface *item = group->child(i);
        EXPECT_EQ(item->role(), QAccessible::RadioButton);
        EXPECT_EQ(item->text(QAccessible::Name), corner.label());
        // The checked button moves during the loop, since each pass presses its item; the
        // comparison is therefore with the current position and not with a fixed corner.
        EXPECT_EQ(item->state().checked, corner == picker.position()) << i;
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(picker.position(), corner);
        // Asks the same interface again, so its state has to follow the picker and not be fixed
        // when the item was obtained.
        EXPECT_TRUE(item->state().checked);
    }
}
