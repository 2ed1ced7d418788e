/*
 * Drives a Preview through fake screens and a hand-moved clock, then reads the outcome from its
 * state (cards, fade, drift, moving) and from its panel's geometry. Time passes only when a test
 * calls clock.advanceBy, so lifetimes, fades and pointer ticks are checked to the millisecond. The
 * corner lives in UserDefaults rather than in the test's Preview, so a test that needs another
 * corner stores it before building one or calls changePosition. stack() builds the shared Preview
 * on first use, which lets a test replace the screens beforehand.
 */
#include "cardfakes.h"
#include "platform/fake/fakenaturalscrolling.h"
#include "platform/userdefaults.h"
#include "presentation/cardpanel.h"
#include "presentation/cardview.h"
#include "presentation/preview.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

using namespace presentation;

namespace {

// Every call makes a fresh id, so two cards with equal text still count as different cards.
PreviewItem card(const QString &text)
{
    return {QUuid::createUuid(), QStringLiteral("Fix"), QStringLiteral("provider-1"), text, 420};
}

// The two screens lose their space at opposite edges: the laptop 32 at the top, the monitor 40 at
// the bottom. A position computed from the full geometry instead of the usable area therefore
// fails on one of them.
const CardScreen laptop{QStringLiteral("laptop"), QRect(0, 0, 1440, 900), QRect(0, 32, 1440, 868)};
const CardScreen monitor{QStringLiteral("monitor"), QRect(1440, 0, 1920, 1080), QRect(1440, 0, 1920, 1040)};

class CardStackTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        screens.list = {laptop, monitor};
        // The point lies on the laptop, so that is where a new stack appears unless the test moves
        // the pointer first.
        screens.pointer = QPoint(100, 100);
    }

    Preview &stack()
    {
        if (!m_stack)
            m_stack = std::make_unique<Preview>(screens, clock, naturalScrolling,
                                                [this](const PreviewItem &item) { opened << item; });
        return *m_stack;
    }

    // Lists the ids in the order of the state, newest first. It reads m_stack directly, so stack()
    // must have been called before.
    QList<QUuid> ids() const
    {
        QList<QUuid> result;
        for (const PreviewItem &item : m_stack->state().items())
            result << item.id;
        return result;
    }

    FakeCardScreens screens;
    FakePreviewClock clock;
    platform::FakeNaturalScrolling naturalScrolling;
    QList<PreviewItem> opened;

private:
    // Declared after the fakes and the opened list, so it is destroyed before the objects it was
    // built with and its callback writes to.
    std::unique_ptr<Preview> m_stack;
};

TEST_F(CardStackTest, StoredCornerIsReadStrictlyAndWrittenAsItsRawValue)
{
    const struct {
        // An absent key and a stored empty string are separate cases, and both have to fall back
        // to bottomRight. The match is case-sensitive, so "TopLeft" falls back as well.
        std::optional<QString> stored;
        PreviewPosition expected;
    } cases[] = {
        {QStringLiteral("topRight"), PreviewPosition::topRight},
        {QStringLiteral("topLeft"), PreviewPosition::topLeft},
        {QStringLiteral("bottomRight"), PreviewPosition::bottomRight},
        {QStringLiteral("bottomLeft"), PreviewPosition::bottomLeft},
        {QStringLiteral("TopLeft"), PreviewPosition::bottomRight},
        {QStringLiteral("center"), PreviewPosition::bottomRight},
        {QString(), PreviewPosition::bottomRight},
        {std::nullopt, PreviewPosition::bottomRight},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<absent>")).toStdString());
        if (c.stored)
            platform::UserDefaults::setValue(platform::DefaultsKey::previewPosition, *c.stored);
        else
            platform::UserDefaults::remove(platform::DefaultsKey::previewPosition);
        // The cases share one key, and the removal above matters for the last one: without it, the
        // value stored by the case before would still be read.
        EXPECT_EQ(PreviewPosition::current(), c.expected);
    }
    PreviewPosition::setCurrent(PreviewPosition::topLeft);
    EXPECT_EQ(platform::UserDefaults::string(platform::DefaultsKey::previewPosition), QStringLiteral("topLeft"));
}

TEST_F(CardStackTest, PanelSitsAtTheStoredCornerOfThePointersScreen)
{
    // The example screen has its usable area 25 above its bottom edge.
    const CardScreen docked{QStringLiteral("docked"), QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 875)};
    const PreviewItem item = card(QStringLiteral("One short line."));
    const int h = cardHeight(item.text);
    // The panel is 512 wide, and 90 of that is a band on the side facing the screen edge. On the
    // monitor's right side it starts at 3360 - 422 - 24 = 2914 and runs past the edge to 3426. On
    // the left it starts at 1440 + 24 - 90 = 1374, so the cards begin 24 inside the screen. In the
    // docked case the bottom is 875 - 24, which is the 900 - 49 written here.
    const struct {
        CardScreen screen;
        PreviewPosition position;
        QRect expected;
    } cases[] = {
        {monitor, PreviewPosition::topRight, QRect(1440 + 1920 - 422 - 24, 24, 512, h)},
        {monitor, PreviewPosition::topLeft, QRect(1440 + 24 - 90, 24, 512, h)},
        {monitor, PreviewPosition::bottomRight, QRect(1440 + 1920 - 422 - 24, 1040 - 24 - h, 512, h)},
        {monitor, PreviewPosition::bottomLeft, QRect(1440 + 24 - 90, 1040 - 24 - h, 512, h)},
        {docked, PreviewPosition::bottomLeft, QRect(-66, 900 - 49 - h, 512, h)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.screen.name.toStdString() + " " + c.position.rawValue().toStdString());
        PreviewPosition::setCurrent(c.position);
        // The docked screen and the laptop cover the same pixels, so the pointer is on both.
        // Listing the tested screen first makes it the one chosen; the laptop would give a bottom
        // of 900 - 24.
        screens.list = {c.screen, laptop};
        screens.pointer = c.screen.geometry.center();
        // Each case builds its own Preview after the corner is stored, because stack() would keep
        // the first one for the whole test.
        Preview preview(screens, clock, naturalScrolling, {});
        preview.push(item);
        ASSERT_NE(preview.panel(), nullptr);
        EXPECT_TRUE(preview.panel()->isVisible());
        EXPECT_EQ(preview.panel()->geometry(), c.expected);
        EXPECT_EQ(preview.panel()->outward(), c.position.outward());
    }
}

TEST_F(CardStackTest, CardHeightFollowsTheTextUpToItsLimit)
{
    const int oneLine = cardTextHeight(QStringLiteral("A short answer."));
    // The height of a line depends on the font, so one line is only bounded: more than 8 and less
    // than 30 on top of the fixed 28.
    EXPECT_GT(oneLine, 28 + 8);
    EXPECT_LT(oneLine, 28 + 30);
    EXPECT_GE(cardTextHeight(QString()), 28);
    // 1680 characters would need far more room, so this shows the cap: 190 for the text and 218
    // for the whole card.
    EXPECT_EQ(cardTextHeight(QStringLiteral("A rather long line of text. ").repeated(60)), 190);
    EXPECT_EQ(cardHeight(QStringLiteral("A rather long line of text. ").repeated(60)), 218);
    const PreviewItem a = card(QStringLiteral("a")), b = card(QStringLiteral("b"));
    EXPECT_EQ(stackHeight({}), 0);
    // The 9 counts only between neighbours: two cards have one gap, and an empty stack has a
    // height of 0, not a negative one.
    EXPECT_EQ(stackHeight({a, b}), cardHeight(a.text) + 9 + cardHeight(b.text));
}

TEST_F(CardStackTest, PushingBeyondTheScreenHeightDropsTheOldestButKeepsOne)
{
    const CardScreen small{QStringLiteral("small"), QRect(0, 0, 800, 400), QRect(0, 0, 800, 400)};
    screens.list = {small};
    QList<QUuid> pushed;
    for (int i = 0; i < 8; ++i) {
        const PreviewItem item = card(QStringLiteral("Card %1").arg(i));
        // Prepending keeps this list newest first, the same order as the state, so its front can
        // be compared with what was kept.
        pushed.prepend(item.id);
        stack().push(item);
    }
    const int kept = int(ids().size());
    EXPECT_EQ(ids(), pushed.mid(0, kept));   // the newest ones, newest first
    // The room is the usable height less a margin of 24 at the top and at the bottom: 400 - 48 =
    // 352.
    EXPECT_LE(stackHeight(stack().state().items()), 400 - 48);
    const PreviewItem one = card(QStringLiteral("x"));
    // One more one-line card would not have fitted, so no more were dropped than needed. With
    // cards 80 high, for example, four take 4 * 80 + 3 * 9 = 347 and stay, while five would take
    // 436.
    EXPECT_GT(stackHeight(QList<PreviewItem>(kept + 1, one)), 400 - 48);
    EXPECT_EQ(stack().panel()->height(), stackHeight(stack().state().items()));

    // A card taller than the room left still stays, alone.
    const CardScreen tiny{QStringLiteral("tiny"), QRect(0, 0, 800, 200), QRect(0, 0, 800, 200)};
    // The room shrinks to 200 - 48 = 152, less than the 218 of a card at the text limit. The new
    // screen size counts from the next push.
    screens.list = {tiny};
    const PreviewItem tall = card(QStringLiteral("Long text that wraps. ").repeated(80));
    stack().push(tall);
    EXPECT_EQ(ids(), QList<QUuid>{tall.id});
}

TEST_F(CardStackTest, CardExpiresFadesAndThePanelLeavesAfterTheGapCloses)
{
    const PreviewItem item = card(QStringLiteral("Expires"));
    stack().push(item);
    EXPECT_TRUE(stack().isFollowing());

    // Checks both sides of the limit: one millisecond before the lifetime ends nothing fades, and
    // at the exact end the fade starts.
    clock.advanceBy(Preview::lifetimeMs - 1);
    EXPECT_FALSE(stack().state().dismissing());
    clock.advanceBy(1);
    EXPECT_EQ(stack().state().dismissing(), item.id);
    EXPECT_EQ(stack().state().fade(), 0);
    // An expired card fades in place; only a flicked one drifts.
    EXPECT_EQ(stack().state().drift(), 0);

    clock.advanceBy(160);
    EXPECT_TRUE(stack().state().items().isEmpty());
    EXPECT_FALSE(stack().state().dismissing());
    // After the 160 ms fade the card has left the state, but the panel stays for another 280 ms
    // while the gap closes. Counted from the push, with a lifetime of 60000, the card is gone at
    // 60160 and the panel at 60440.
    EXPECT_TRUE(stack().panel()->isVisible());
    clock.advanceBy(280);
    EXPECT_FALSE(stack().panel()->isVisible());
    EXPECT_FALSE(stack().isFollowing());
}

TEST_F(CardStackTest, OneCardFadesAtATimeAndExpiriesWaitTheirTurn)
{
    const PreviewItem a = card(QStringLiteral("a")), b = card(QStringLiteral("b")), c = card(QStringLiteral("c"));
    QList<QUuid> fadeOrder;
    QObject::connect(&stack().state(), &PreviewState::fadingChanged, [&] {
        // Only changes that leave a card fading are recorded, so the list holds the order in which
        // fades began, not their ends.
        if (const std::optional<QUuid> id = stack().state().dismissing())
            fadeOrder << *id;
    });
    // Pushed at t = 0, 100 and 200, the cards are due at 60000, 60100 and 60200.
    stack().push(a);
    clock.advanceBy(100);
    stack().push(b);
    clock.advanceBy(100);
    stack().push(c);

    // c is flicked away just before a and b expire: their expiries retry until it is gone.
    clock.advanceBy(Preview::lifetimeMs - 250);   // t = 59950
    stack().fadeOut(c.id, true);
    EXPECT_EQ(stack().state().drift(), 64);
    // A refused request is not queued: b leaves later through its own expiry, as the last entry in
    // fadeOrder.
    stack().fadeOut(b.id, false);   // b's close button while c fades: dropped
    EXPECT_EQ(stack().state().dismissing(), c.id);

    clock.advanceBy(400);   // t = 60350: c gone at 60190, a retried at 60300
    EXPECT_EQ(ids(), (QList<QUuid>{b.id, a.id}));
    EXPECT_EQ(stack().state().dismissing(), a.id);
    clock.advanceBy(1000);
    EXPECT_EQ(fadeOrder, (QList<QUuid>{c.id, a.id, b.id}));
    EXPECT_TRUE(stack().state().items().isEmpty());
}

TEST_F(CardStackTest, DismissAllDuringAFadeEmptiesAtOnceAndStaysHidden)
{
    const PreviewItem a = card(QStringLiteral("a")), b = card(QStringLiteral("b"));
    stack().push(a);
    stack().push(b);
    // expand hands the card to the callback and starts its fade within the same call, with no
    // clock step in between.
    stack().expand(a);
    EXPECT_EQ(opened, QList<PreviewItem>{a});
    EXPECT_EQ(stack().state().dismissing(), a.id);

    stack().dismissAll();
    EXPECT_TRUE(stack().state().items().isEmpty());
    EXPECT_FALSE(stack().state().dismissing());
    // The fade value has to return to 1, or the next card pushed could start out invisible.
    EXPECT_EQ(stack().state().fade(), 1);
    EXPECT_FALSE(stack().panel()->isVisible());
    EXPECT_FALSE(stack().isFollowing());

    // Runs past both lifetimes, so a leftover expiry or fade end would show itself by changing the
    // empty stack.
    clock.advanceBy(Preview::lifetimeMs * 2);
    EXPECT_FALSE(stack().panel()->isVisible());
    EXPECT_TRUE(stack().state().items().isEmpty());
}

TEST_F(CardStackTest, StackFollowsThePointerOnlyAfterItStaysOnAnotherScreen)
{
    stack().push(card(QStringLiteral("follow me")));
    const QRect onLaptop = stack().panel()->geometry();
    // The panel spans 994 to 1506 and so sticks out past the laptop's right edge at 1440. A point
    // 100 inside its left edge is tested instead of the whole rectangle.
    ASSERT_TRUE(laptop.geometry.contains(onLaptop.topLeft() + QPoint(100, 0)));

    // A visit of 300 ms to the monitor: seen by the ticks at 200 and 400, gone by the tick at 600.
    clock.advanceBy(100);
    screens.pointer = monitor.geometry.center();
    clock.advanceBy(300);
    screens.pointer = QPoint(100, 100);
    clock.advanceBy(300);
    EXPECT_FALSE(stack().state().moving());
    EXPECT_EQ(stack().panel()->geometry(), onLaptop);

    // Staying: first seen at the tick at 800, followed at the first tick 350 ms later (1200).
    screens.pointer = monitor.geometry.center();
    // This stops at t = 1199. The tick at 1000 has seen the pointer there for only 200 ms; the one
    // at 1200 has seen it for 400, which passes 350.
    clock.advanceBy(1199 - 700);
    EXPECT_FALSE(stack().state().moving());
    clock.advanceBy(1);
    EXPECT_TRUE(stack().state().moving());
    // The move begins with the panel still in its old place, and the geometry has changed once the
    // 160 ms are over.
    EXPECT_EQ(stack().panel()->geometry(), onLaptop);
    clock.advanceBy(160);
    EXPECT_FALSE(stack().state().moving());
    // The shift is the distance between the usable bottom-right corners: 3360 - 1440 = 1920 across
    // and 1040 - 900 = 140 down.
    EXPECT_EQ(stack().panel()->geometry(), onLaptop.translated(1440 + 1920 - 1440, 1040 - 868 - 32));
}

TEST_F(CardStackTest, NewCornerMovesTheCardsAtOnceAndFlicksDriftTowardIt)
{
    stack().push(card(QStringLiteral("corner")));
    stack().changePosition(PreviewPosition::topLeft);
    EXPECT_EQ(PreviewPosition::current(), PreviewPosition::topLeft);
    // No clock step is needed after changePosition. The laptop's usable area starts at y = 32, so
    // the panel's top is 32 + 24 = 56.
    EXPECT_EQ(stack().panel()->geometry().topLeft(), QPoint(24 - 90, 32 + 24));
    EXPECT_EQ(stack().panel()->outward(), -1);
    stack().fadeOut(stack().state().items().front().id, true);
    // The drift is 64 times the outward direction, which is -1 at a left corner.
    EXPECT_EQ(stack().state().drift(), -64);
}

} // namespace
