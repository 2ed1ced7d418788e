/*
 * Checks how wheel events become the flick of a card toward the screen's outer edge. The first
 * test feeds finger travel, time and pointer position straight into WheelFlick through play(). The
 * others send QWheelEvents to a SwipePanel, which must first work out which way the fingers moved
 * and where the pointer lies in the list, and which reports a flick through its callback. Both use
 * the same two card frames and lookup, and outward is 1 for the right edge and -1 for the left.
 */
#include "platform/fake/fakenaturalscrolling.h"
#include "presentation/cardpanel.h"
#include "presentation/wheelflick.h"

#include <QPointingDevice>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace presentation;

namespace {

// Two cards of the list, 9 apart; the list's coordinates start at its top-left corner.
const QUuid upper = QUuid::createUuid();
const QUuid lower = QUuid::createUuid();
const QRectF upperFrame(1, 0, 420, 100);
const QRectF lowerFrame(1, 109, 420, 100);
const QPointF onUpper(200, 50);
const QPointF onLower(200, 150);
// Between the upper card's bottom at 100 and the lower card's top at 109, so the lookup finds no
// card.
const QPointF inGap(200, 104);

std::optional<QUuid> cardAt(const QPointF &point)
{
    if (upperFrame.contains(point))
        return upper;
    if (lowerFrame.contains(point))
        return lower;
    return std::nullopt;
}

/// `count` events `stepMs` apart, each moving the fingers by `fingers`, with the pointer at `at`.
struct Burst {
    int count;
    QPointF fingers;
    QPointF at;
    // Comes on top of the 12 ms that already follow each event, so gestureGapMs + 1 makes a gap 13
    // ms over the limit and gestureGapMs - 20 one that is 8 ms under it.
    qint64 pauseBeforeMs = 0;
};

struct Flick {
    // Counted from 0 across all bursts of a case, not within one burst.
    int event;
    QUuid card;
    bool operator==(const Flick &) const = default;
};

std::vector<Flick> play(qreal outward, const std::vector<Burst> &bursts)
{
    // A new detector for each case, so no travel or gesture carries over.
    WheelFlick flick;
    flick.setOutward(outward);
    flick.setCardLookup(cardAt);
    std::vector<Flick> flicks;
    qint64 time = 1000;
    int index = 0;
    for (const Burst &burst : bursts) {
        time += burst.pauseBeforeMs;
        for (int i = 0; i < burst.count; ++i, ++index, time += 12) {
            if (const std::optional<QUuid> card = flick.feed(burst.fingers, time, burst.at))
                flicks.push_back({index, *card});
        }
    }
    return flicks;
}

TEST(WheelFlick, FlicksOnlySidewaysTowardTheOuterEdgeOncePerGesture)
{
    // At 10 points per event, the 11th event reaches exactly 110 and the 12th, index 11, passes
    // it. Sideways travel must also exceed 1.5 times the vertical: after 200 points down it has to
    // pass 300, which the 31st sideways event does with 310. A slope of 10 to 6 is about 1.67 and
    // passes, while 10 to 7 is about 1.43 and fails at any length.
    const struct {
        const char *name;
        qreal outward;
        std::vector<Burst> bursts;
        // The card is the one under the pointer when the gesture began, even if the pointer is
        // over another when it fires. After a long pause the count starts again, so the second
        // burst fires at 12 + 11 = 23.
        std::vector<Flick> expected;
    } cases[] = {
        {"toward the right edge, past 110", 1, {{12, {10, 0}, onUpper}}, {{11, upper}}},
        {"exactly 110 is not past it", 1, {{11, {10, 0}, onUpper}}, {}},
        {"toward the left edge at a left corner", -1, {{12, {-10, 0}, onLower}}, {{11, lower}}},
        {"away from the edge, however long", 1, {{60, {-10, 0}, onUpper}}, {}},
        {"rightward at a left corner", -1, {{60, {10, 0}, onUpper}}, {}},
        {"diagonal but mostly sideways", 1, {{12, {10, 6}, onUpper}}, {{11, upper}}},
        {"diagonal too steep", 1, {{60, {10, 7}, onUpper}}, {}},
        // 200 points of vertical travel first: the sideways travel must then pass 300.
        {"vertical first needs more travel", 1, {{10, {0, 20}, onUpper}, {40, {10, 0}, onUpper}}, {{10 + 30, upper}}},
        {"fires once, even passing other cards", 1, {{30, {10, 0}, onUpper}, {30, {10, 0}, onLower}}, {{11, upper}}},
        {"begun between cards never fires", 1, {{2, {1, 0}, inGap}, {40, {10, 0}, onUpper}}, {}},
        {"a pause starts a new gesture", 1,
         {{12, {10, 0}, onUpper}, {12, {10, 0}, onLower, WheelFlick::gestureGapMs + 1}}, {{11, upper}, {23, lower}}},
        {"a short pause keeps the gesture", 1,
         {{6, {10, 0}, onUpper}, {6, {10, 0}, onLower, WheelFlick::gestureGapMs - 20}}, {{11, upper}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(play(c.outward, c.bursts), c.expected);
    }
}

/// Hands the panel one wheel event; true when it consumed it.
bool wheel(SwipePanel &panel, QPointF at, QPoint angle, bool inverted, ulong time,
           Qt::ScrollPhase phase = Qt::NoScrollPhase,
           const QPointingDevice *device = QPointingDevice::primaryPointingDevice())
{
    // The pixel delta is left empty, so the panel has only the angle delta to work from.
    QWheelEvent event(at, at, QPoint(), angle, Qt::NoButton, Qt::NoModifier, phase, inverted,
                      Qt::MouseEventNotSynthesized, device);
    // Gestures are told apart by time, and the event's constructor takes no timestamp.
    event.setTimestamp(time);
    return panel.takeWheel(event);
}

TEST(SwipePanel, FingersToTheOuterEdgeFlickWithEitherScrollingDirection)
{
    const struct {
        const char *name;
        qreal outward;
        // Changes the meaning of the sign: -30 with traditional scrolling and 30 with natural
        // scrolling both stand for fingers moving right.
        bool inverted;
        int angleX;   // per event; 12 events of 30 angle units are 144 points
        // At a left corner the list begins to the right of the band, so the panel must subtract
        // the band before the lookup. Without that, x 40 would land on the upper card.
        QPointF at;   // in the panel
        std::optional<QUuid> expected;
    } cases[] = {
        {"right corner, traditional", 1, false, -30, onUpper, upper},
        {"right corner, natural", 1, true, 30, onUpper, upper},
        {"right corner, wrong way", 1, false, 30, onUpper, std::nullopt},
        {"left corner, band shifts the list", -1, false, 30, onLower + QPointF(90, 0), lower},
        {"left corner, over the band only", -1, false, 30, QPointF(40, 50), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        platform::FakeNaturalScrolling naturalScrolling;
        SwipePanel panel(naturalScrolling);
        panel.setOutward(c.outward);
        panel.setCardLookup(cardAt);
        std::vector<QUuid> flicked;
        panel.setOnFlick([&](const QUuid &id) { flicked.push_back(id); });
        int consumed = 0;
        for (int i = 0; i < 12; ++i) {
            consumed += wheel(panel, c.at, QPoint(c.angleX, 0), c.inverted, 5000 + 12 * i) ? 1 : 0;
        }
        EXPECT_EQ(flicked, c.expected ? std::vector<QUuid>{*c.expected} : std::vector<QUuid>{});
        // Only the event that completes the flick is consumed; the others are left for normal
        // scrolling.
        EXPECT_EQ(consumed, c.expected ? 1 : 0);
    }
}

TEST(SwipePanel, MomentumAfterTheFingersLiftAddsNoTravel)
{
    platform::FakeNaturalScrolling naturalScrolling;
    SwipePanel panel(naturalScrolling);
    panel.setCardLookup(cardAt);
    int flicks = 0;
    panel.setOnFlick([&](const QUuid &) { ++flicks; });
    // Each event of 50 angle units is 20 points, so these five stop at 100, just short of the 110
    // needed.
    for (int i = 0; i < 5; ++i)
        wheel(panel, onUpper, QPoint(-50, 0), false, 100 + 12 * i);   // 100 points
    // Were momentum counted, the first of these events would bring the travel to 120 and flick the
    // card.
    for (int i = 5; i < 20; ++i)
        wheel(panel, onUpper, QPoint(-50, 0), false, 100 + 12 * i, Qt::ScrollMomentum);
    EXPECT_EQ(flicks, 0);
}

// Qt on X11 never marks wheel events inverted: the sending device's own setting tells which way the fingers went.
TEST(SwipePanel, SendingDeviceSettingDecidesTheFingerDirection)
{
    // The second argument is the system id; 12 is the one listed as natural below, while the
    // mouse's 13 is not.
    const QPointingDevice touchpad(QStringLiteral("touchpad"), 12, QInputDevice::DeviceType::TouchPad,
                                   QPointingDevice::PointerType::Finger, QInputDevice::Capability::Scroll, 5, 1);
    const QPointingDevice mouse(QStringLiteral("mouse"), 13, QInputDevice::DeviceType::Mouse,
                                QPointingDevice::PointerType::Generic, QInputDevice::Capability::Scroll, 1, 3);
    const struct {
        const char *name;
        const QPointingDevice *device;
        qreal outward;
        int angleX;
        bool flicks;
    } cases[] = {
        {"natural touchpad, fingers toward the right edge", &touchpad, 1, 30, true},
        {"natural touchpad, fingers away from the right edge", &touchpad, 1, -30, false},
        {"natural touchpad, fingers toward the left edge", &touchpad, -1, -30, true},
        {"traditional mouse, same deltas as the natural flick", &mouse, 1, 30, false},
        {"traditional mouse, content toward the left", &mouse, 1, -30, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        platform::FakeNaturalScrolling naturalScrolling;
        naturalScrolling.naturalDevices = {12};
        SwipePanel panel(naturalScrolling);
        panel.setOutward(c.outward);
        panel.setCardLookup(cardAt);
        int flicks = 0;
        panel.setOnFlick([&](const QUuid &) { ++flicks; });
        // At the left edge the point moves right by the band, so that it still falls on the upper
        // card after the panel takes the band off.
        const QPointF at = c.outward < 0 ? onUpper + QPointF(SwipePanel::band, 0) : onUpper;
        for (int i = 0; i < 12; ++i)
            wheel(panel, at, QPoint(c.angleX, 0), false, 5000 + 12 * i, Qt::NoScrollPhase, c.device);
        EXPECT_EQ(flicks, c.flicks ? 1 : 0);
        ASSERT_FALSE(naturalScrolling.asked.isEmpty());
        // Compared as sets because the number of queries does not matter, only that no device
        // other than the sender was asked about.
        EXPECT_EQ(QSet<qint64>(naturalScrolling.asked.begin(), naturalScrolling.asked.end()),
                  QSet<qint64>{c.device->systemId()});
    }
}

} // namespace
