/*
 * Exercises the two onboarding decorations, a glow that drifts between page arrangements and a
 * confetti burst that runs for two seconds after being fired. Most burst cases hand the widget the
 * fixture's fake clock, so time moves only when a test calls advanceTo, and the clock's pending
 * count shows whether the burst left work scheduled. Glow drift and the wake-up case run in real
 * time and poll with waitFor instead. Painting is judged by counting non-transparent pixels, and a
 * final case saves light and dark images. Reduced motion is process-wide state, so it is switched
 * off after each test.
 */
#include "onboarding/burst.h"
#include "onboarding/glow.h"

#include "design/palette.h"
#include "fakestepclock.h"
#include "support/waitfor.h"
#include "timercounter.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using onboarding::Burst;
using onboarding::Glow;

namespace {

// Passed to every burst here; both coordinates lie between 0 and 1, unlike the glow centres, which
// are given in hundreds.
const QPointF origin(0.5, 0.38);

class DecorationsTest : public ::testing::Test {
protected:
    void TearDown() override { design::Motion::setReduceMotion(false); }
    FakeStepClock m_clock;
};

TEST_F(DecorationsTest, GlowArrangementPerPageBoundedToTheFivePages)
{
    // Pages outside 0 to 4 take the nearest end's arrangement: -3 matches page 0, while 5 and 99
    // match page 4. Each pair holds the accent centre first, then the select centre.
    const struct {
        int page;
        QPointF accent;
        QPointF select;
    } rows[] = {
        {-3, {600, 40}, {80, 470}}, {0, {600, 40}, {80, 470}},   {1, {680, 330}, {60, 60}},
        {2, {380, 10}, {680, 500}}, {3, {660, 200}, {140, 520}}, {4, {120, 330}, {640, 90}},
        {5, {120, 330}, {640, 90}}, {99, {120, 330}, {640, 90}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.page);
        EXPECT_EQ(Glow::centres(row.page), std::pair(row.accent, row.select));
    }
}

TEST_F(DecorationsTest, GlowDriftsToTheNewPageAndStops)
{
    Glow glow(0);
    glow.resize(720, 540);
    glow.show();
    glow.setPage(2);
    EXPECT_TRUE(glow.isMoving());
    // The drift needs a running event loop, so the test polls for its end. The exact comparison
    // that follows requires the glow to land on page 2's centres, not merely near them.
    ASSERT_TRUE(waitFor([&] { return !glow.isMoving(); }));
    EXPECT_EQ(glow.shownCentres(), Glow::centres(2));
    EXPECT_TRUE(glow.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(glow.focusPolicy(), Qt::NoFocus);
}

TEST_F(DecorationsTest, GlowJumpsWithReducedMotion)
{
    design::Motion::setReduceMotion(true);
    Glow glow(0);
    // The glow is never shown here and no events are processed, so the new centres must be in
    // place by the time setPage returns.
    glow.setPage(4);
    EXPECT_FALSE(glow.isMoving());
    EXPECT_EQ(glow.shownCentres(), Glow::centres(4));
}

TEST_F(DecorationsTest, PiecesAreDrawnOnceWithinTheirRanges)
{
    const QList<Burst::Piece> &pieces = Burst::pieces();
    ASSERT_EQ(pieces.size(), 64);
    // Equal addresses mean repeated calls return one shared list, so the ranges checked below hold
    // for later bursts too, with no new random draw per firing.
    EXPECT_EQ(&pieces, &Burst::pieces());
    const QList<quint32> colours{0x3355FF, 0x8EA2FF, 0xB9D4FF, 0xFEBC2E, 0x4ADE80};
    for (const Burst::Piece &piece : pieces) {
        // In degrees the bounds are -165.6 and -14.4, symmetric about -90.
        EXPECT_GE(piece.angle, -0.92 * M_PI);
        EXPECT_LE(piece.angle, -0.08 * M_PI);
        EXPECT_GE(piece.speed, 280);
        EXPECT_LE(piece.speed, 640);
        EXPECT_GE(piece.spin, -12);
        EXPECT_LE(piece.spin, 12);
        EXPECT_GE(piece.size, 7);
        EXPECT_LE(piece.size, 12);
        EXPECT_TRUE(colours.contains(piece.color));
    }
}

// Counts the pixels the widget itself paints. The image starts transparent and the render flags
// omit DrawWindowBackground, so a filled background cannot be mistaken for confetti; any pixel
// with alpha above zero counts once.
int paintedPixels(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return painted;
}

TEST_F(DecorationsTest, FiringDrawsABurstThatEndsAfterTwoSeconds)
{
    Burst burst(false, origin, &m_clock);
    burst.resize(720, 540);
    EXPECT_EQ(paintedPixels(burst), 0);
    burst.setFire(true);
    EXPECT_TRUE(burst.isRunning());
    EXPECT_GT(paintedPixels(burst), 0);
    // The boundary is exact: still running at 1999 ms, over at 2000 ms. The empty picture and zero
    // pending waits then show that both the drawing and the scheduling have ended.
    m_clock.advanceTo(1999);
    EXPECT_TRUE(burst.isRunning());
    m_clock.advanceTo(2000);
    EXPECT_FALSE(burst.isRunning());
    EXPECT_EQ(paintedPixels(burst), 0);
    EXPECT_EQ(m_clock.pendingCount(), 0);
}

TEST_F(DecorationsTest, OnlyAChangeToTrueFires)
{
    // Firing is edge-triggered. Starting out true, setting true again and dropping to false all
    // leave the burst idle; only the last step, false to true, starts it.
    Burst alreadyTrue(true, origin, &m_clock);
    EXPECT_FALSE(alreadyTrue.isRunning());
    alreadyTrue.setFire(true);
    EXPECT_FALSE(alreadyTrue.isRunning());
    alreadyTrue.setFire(false);
    EXPECT_FALSE(alreadyTrue.isRunning());
    alreadyTrue.setFire(true);
    EXPECT_TRUE(alreadyTrue.isRunning());
}

TEST_F(DecorationsTest, ReducedMotionNeverDrawsABurst)
{
    design::Motion::setReduceMotion(true);
    Burst burst(false, origin, &m_clock);
    burst.resize(720, 540);
    burst.setFire(true);
    EXPECT_FALSE(burst.isRunning());
    EXPECT_EQ(paintedPixels(burst), 0);
    EXPECT_EQ(m_clock.pendingCount(), 0);
}

TEST_F(DecorationsTest, FiringAgainRestartsAndOutlivesTheFirstClearing)
{
    Burst burst(false, origin, &m_clock);
    burst.setFire(true);
    m_clock.advanceTo(500);
    // Dropping the flag does not cancel a running burst; it only re-arms it, so that the next true
    // counts as a change.
    burst.setFire(false);
    EXPECT_TRUE(burst.isRunning());
    m_clock.advanceTo(1000);
    // The restart at 1000 ms moves the end to 3000 ms. The first firing's end, due at 2000 ms,
    // must therefore not stop the second burst.
    burst.setFire(true);
    m_clock.advanceTo(2000); // the first burst's clearing comes and goes
    EXPECT_TRUE(burst.isRunning());
    m_clock.advanceTo(2999);
    EXPECT_TRUE(burst.isRunning());
    m_clock.advanceTo(3000);
    EXPECT_FALSE(burst.isRunning());
}

TEST_F(DecorationsTest, AFinishedBurstLeavesNoWakeUps)
{
    TimerCounter counter;
    // Installed on the application object, the filter sees events for objects throughout the main
    // thread, so a stray timer is counted whichever object owns it.
    qApp->installEventFilter(&counter);
    Burst burst(false, origin); // the real clock
    burst.resize(720, 540);
    burst.show();
    burst.setFire(true);
    ASSERT_TRUE(waitFor([&] { return !burst.isRunning(); }));
    EXPECT_GT(counter.count, 0); // the frames it drew
    // Frames drawn while the burst ran are legitimate, so the count restarts from zero before the
    // idle window.
    counter.count = 0;
    // An observation window, not a wait for a condition: any periodic timer would fire within it.
    QTest::qWait(400);
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(counter.count, 0);
}

TEST_F(DecorationsTest, BurstLetsInputThrough)
{
    Burst burst(false, origin, &m_clock);
    EXPECT_TRUE(burst.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(burst.focusPolicy(), Qt::NoFocus);
}

TEST_F(DecorationsTest, ConfettiAtItsPeakScreenshot)
{
    const QDir folder(QStringLiteral(TVX_SCREENSHOTS));
    QDir().mkpath(folder.path());
    for (const bool dark : {false, true}) {
        QWidget window;
        window.resize(720, 540);
        QPalette palette = design::Palette::qtPalette(dark);
        // Auto-fill paints with the Window role by default, so the surface colour goes there to
        // give the picture the intended backdrop.
        palette.setColor(QPalette::Window, design::Palette::surface.resolved(dark));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        auto *glow = new Glow(4, &window);
        glow->setGeometry(window.rect());
        FakeStepClock clock;
        auto *burst = new Burst(false, origin, &clock, &window);
        burst->setGeometry(window.rect());
        window.show();
        burst->setFire(true);
        clock.advanceTo(450);
        EXPECT_TRUE(window.grab().save(
            folder.filePath(QStringLiteral("confetti-peak-%1.png").arg(dark ? QStringLiteral("dark") : QStringLiteral("light")))));
    }
}

} // namespace
