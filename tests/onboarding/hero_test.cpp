/*
 * Checks the welcome demonstration, a scripted sequence of beats that starts when the hero is
 * shown, stops when it is hidden and can be replayed once finished. Timing cases drive the script
 * through a fake clock and compare beat, selection, word count, lit keys, logo mark and replay
 * button at chosen milliseconds. Others cover reduced motion, teardown midway, translated text and
 * accessible names. The idle check uses real time, while the screenshots step a fake clock and
 * wait for the remaining animations to settle. Language and reduced motion are process-wide, so
 * the fixture restores both after each test.
 */
#include "onboarding/hero.h"

#include "design/keycap.h"
#include "design/logomark.h"
#include "design/palette.h"
#include "fakestepclock.h"
#include "model/language.h"
#include "onboarding/glow.h"
#include "support/waitfor.h"
#include "timercounter.h"

#include <QAccessible>
#include <QLabel>
#include <QAbstractButton>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using onboarding::Hero;
using Beat = Hero::Beat;

namespace {

class HeroTest : public ::testing::Test {
protected:
    void SetUp() override { Language::setResolved(Language::english); }
    void TearDown() override
    {
        // The hero goes first, so no live widget is around when the process-wide settings change
        // back.
        m_hero.reset();
        design::Motion::setReduceMotion(false);
        Language::setResolved(Language::english);
    }

    // Builds a hero at the size it has on the welcome page and leaves it hidden, so the script has
    // not begun until the test calls show. A second call destroys the previous hero, which
    // invalidates references returned earlier. Passing null makes the script run in real time.
    Hero &makeHero(onboarding::StepClock *clock)
    {
        m_hero = std::make_unique<Hero>(clock);
        m_hero->resize(624, 420);
        return *m_hero;
    }

    // Counts keycaps by their logical state, not their painted look, so the result is right
    // immediately after the clock advances, even if a key's animation is still under way.
    int litKeys() const
    {
        int lit = 0;
        for (const design::Keycap *key : m_hero->findChildren<design::Keycap *>())
            lit += key->state() == design::KeycapState::selected ? 1 : 0;
        return lit;
    }
    bool markShown() const { return m_hero->findChild<design::LogoMark *>()->isShown(); }
    // Takes the first button found in the widget tree, so it relies on replay being the hero's
    // first, or only, QAbstractButton.
    QAbstractButton *replay() const { return m_hero->findChild<QAbstractButton *>(); }

    FakeStepClock m_clock;
    std::unique_ptr<Hero> m_hero;
};

// One row of an expected timeline: the clock time in ms and what must be visible once the clock
// reaches it.
struct Moment {
    qint64 ms;
    Beat beat;
    qreal selection;
    int words;
    int litKeys;
    bool markShown;
    bool replayable;
};

// Lit keys, mark and replay state come in as arguments because they are read through the fixture's
// protected helpers, which a free function cannot call. The trace adds the time to a failure,
// since all rows share these lines.
void expectMoment(const Hero &hero, const Moment &moment, int lit, bool mark, bool replayable)
{
    SCOPED_TRACE(::testing::Message() << "at " << moment.ms << " ms");
    EXPECT_EQ(hero.beat(), moment.beat);
    EXPECT_DOUBLE_EQ(hero.selection(), moment.selection);
    EXPECT_EQ(hero.words(), moment.words);
    EXPECT_EQ(lit, moment.litKeys);
    EXPECT_EQ(mark, moment.markShown);
    EXPECT_EQ(replayable, moment.replayable);
}

TEST_F(HeroTest, FirstRunPlaysItsBeatsOnTime)
{
    Hero &hero = makeHero(&m_clock);
    hero.show();
    // Rows come in pairs around many transitions, such as 249 and 250, to pin the exact
    // millisecond. Words begin 120 ms after the stream beat at 3650 and follow every 75 ms: the
    // first at 3770, the second at 3845 and the sixth at 3770 + 5 × 75 = 4145. The done beat comes
    // 1020 ms after the stream starts, at 4670, and only then is replay enabled.
    const Moment moments[] = {
        {0, Beat::blank, 0, 0, 0, false, false},      {249, Beat::blank, 0, 0, 0, false, false},
        {250, Beat::logo, 0, 0, 0, true, false},      {999, Beat::logo, 0, 0, 0, true, false},
        {1000, Beat::typo, 0, 0, 0, true, false},     {1649, Beat::typo, 0, 0, 0, true, false},
        {1650, Beat::typo, 1, 0, 0, true, false},     {2799, Beat::typo, 1, 0, 0, true, false},
        {2800, Beat::k1, 1, 0, 1, true, false},       {3050, Beat::k2, 1, 0, 2, true, false},
        {3300, Beat::k3, 1, 0, 3, true, false},       {3649, Beat::k3, 1, 0, 3, true, false},
        {3650, Beat::stream, 1, 0, 3, true, false},   {3769, Beat::stream, 1, 0, 3, true, false},
        {3770, Beat::stream, 1, 1, 3, true, false},   {3845, Beat::stream, 1, 2, 3, true, false},
        {3920, Beat::stream, 1, 3, 3, true, false},   {4145, Beat::stream, 1, 6, 3, true, false},
        {4669, Beat::stream, 1, 6, 3, true, false},   {4670, Beat::done, 1, 6, 3, true, true},
    };
    for (const Moment &moment : moments) {
        // The clock moves forward through the rows on a single hero, so they must stay in
        // ascending order of time.
        m_clock.advanceTo(moment.ms);
        expectMoment(hero, moment, litKeys(), markShown(), replay()->isEnabled());
    }
    EXPECT_FALSE(hero.isPlaying());
    EXPECT_EQ(m_clock.pendingCount(), 0);
}

TEST_F(HeroTest, ReplayResetsTheTextAndKeepsTheHeader)
{
    Hero &hero = makeHero(&m_clock);
    hero.show();
    m_clock.advanceTo(4670);
    ASSERT_EQ(hero.beat(), Beat::done);
    QTest::mouseClick(replay(), Qt::LeftButton);
    const qint64 at = 4670;
    // A replay skips the blank beat and keeps the mark visible, while selection, words and keys go
    // back to zero. It holds the logo for 450 ms instead of the first run's 750; from the typo
    // beat on, the spacing is the same. For example, k1 follows typo by 1800 ms both here (450 to
    // 2250) and in the first run (1000 to 2800).
    const Moment moments[] = {
        {at, Beat::logo, 0, 0, 0, true, false},         {at + 449, Beat::logo, 0, 0, 0, true, false},
        {at + 450, Beat::typo, 0, 0, 0, true, false},   {at + 1100, Beat::typo, 1, 0, 0, true, false},
        {at + 2250, Beat::k1, 1, 0, 1, true, false},    {at + 3100, Beat::stream, 1, 0, 3, true, false},
        {at + 3595, Beat::stream, 1, 6, 3, true, false}, {at + 4119, Beat::stream, 1, 6, 3, true, false},
        {at + 4120, Beat::done, 1, 6, 3, true, true},
    };
    for (const Moment &moment : moments) {
        m_clock.advanceTo(moment.ms);
        expectMoment(hero, moment, litKeys(), markShown(), replay()->isEnabled());
    }
}

TEST_F(HeroTest, ReplayCannotBeClickedBeforeTheEnd)
{
    Hero &hero = makeHero(&m_clock);
    hero.show();
    m_clock.advanceTo(3300);
    ASSERT_EQ(hero.beat(), Beat::k3);
    QTest::mouseClick(replay(), Qt::LeftButton);
    EXPECT_EQ(hero.beat(), Beat::k3);
    // While the script plays, the button ignores the mouse as well as being disabled, so clicks
    // pass to whatever lies beneath it. Both conditions lift at the done beat.
    EXPECT_TRUE(replay()->testAttribute(Qt::WA_TransparentForMouseEvents));
    m_clock.advanceTo(4670);
    EXPECT_EQ(hero.beat(), Beat::done);
    EXPECT_FALSE(replay()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(HeroTest, ReducedMotionShowsTheEndResultAtOnce)
{
    design::Motion::setReduceMotion(true);
    Hero &hero = makeHero(&m_clock);
    hero.show();
    // The end result rests on the stream beat with all six words, not on done, which is why replay
    // stays disabled. Nothing is scheduled and no motion is left to settle, so this state is final
    // as soon as show returns.
    EXPECT_EQ(hero.beat(), Beat::stream);
    EXPECT_DOUBLE_EQ(hero.selection(), 1);
    EXPECT_EQ(hero.words(), 6);
    EXPECT_EQ(litKeys(), 3);
    EXPECT_TRUE(markShown());
    EXPECT_FALSE(replay()->isEnabled());
    EXPECT_FALSE(hero.isPlaying());
    EXPECT_EQ(m_clock.pendingCount(), 0);
    EXPECT_TRUE(design::Motion::isSettled());
}

TEST_F(HeroTest, LeavingThePageMidwayStopsTheScriptAndComingBackStartsOver)
{
    Hero &hero = makeHero(&m_clock);
    hero.show();
    m_clock.advanceTo(2900);
    ASSERT_EQ(hero.beat(), Beat::k1);
    // Hiding cancels the pending waits and also rewinds the state, so a hidden hero is already
    // blank with no keys lit.
    hero.hide();
    EXPECT_FALSE(hero.isPlaying());
    EXPECT_EQ(m_clock.pendingCount(), 0);
    EXPECT_EQ(hero.beat(), Beat::blank);
    EXPECT_EQ(litKeys(), 0);

    hero.show();
    // Time is relative to the second show. The clock still reads 2900, so the logo is due at 3150,
    // a full 250 ms later, with nothing carried over from the interrupted run.
    m_clock.advanceBy(249);
    EXPECT_EQ(hero.beat(), Beat::blank);
    m_clock.advanceBy(1);
    EXPECT_EQ(hero.beat(), Beat::logo);
}

TEST_F(HeroTest, ClosingTheViewMidwayDropsItsWaits)
{
    Hero &hero = makeHero(&m_clock);
    hero.show();
    // At 3700 ms the stream beat has begun but its first word is not due until 3770, which
    // guarantees there are waits for the destructor to drop.
    m_clock.advanceTo(3700);
    ASSERT_GT(m_clock.pendingCount(), 0);
    m_hero.reset();
    EXPECT_EQ(m_clock.pendingCount(), 0);
    m_clock.advanceTo(10000); // nothing left to run against the destroyed view
}

TEST_F(HeroTest, SelectionSharesFollowTheLineLengths)
{
    // The shares asserted below derive from these strings: 21 and 8 characters, 29 in total. The
    // first line therefore covers 0 to 21/29 of the selection and the second covers the rest up to
    // 1. Changing either text means recalculating the fractions.
    ASSERT_EQ(Hero::before(), QStringList({QStringLiteral("selcet, tap two keys,"), QStringLiteral("jbo done")}));
    const auto [from0, to0] = Hero::share(0);
    const auto [from1, to1] = Hero::share(1);
    EXPECT_DOUBLE_EQ(from0, 0);
    EXPECT_DOUBLE_EQ(to0, 21.0 / 29);
    EXPECT_DOUBLE_EQ(from1, 21.0 / 29);
    EXPECT_DOUBLE_EQ(to1, 1);
    // Running word totals: four words on the first line and two on the second. The index one past
    // the last line gives the overall total of 6, the same count the timeline tests expect.
    EXPECT_EQ(Hero::wordsBefore(0), 0);
    EXPECT_EQ(Hero::wordsBefore(1), 4);
    EXPECT_EQ(Hero::wordsBefore(2), 6);
}

TEST_F(HeroTest, VietnameseKeepsTheDemonstrationEnglish)
{
    // The language is set before the hero is built, so the labels are checked as constructed
    // rather than after a live switch.
    Language::setResolved(Language::vietnamese);
    Hero &hero = makeHero(&m_clock);
    EXPECT_EQ(replay()->text(), QStringLiteral("Xem lại"));
    EXPECT_EQ(replay()->accessibleName(), QStringLiteral("Xem lại"));
    QStringList keys;
    for (const design::Keycap *key : hero.findChildren<design::Keycap *>())
        keys.append(key->label());
    // List equality also checks order, which follows the widget tree: the two Alt keys must come
    // before S.
    EXPECT_EQ(keys, QStringList({QStringLiteral("Alt"), QStringLiteral("Alt"), QStringLiteral("S")}));
}

TEST_F(HeroTest, AssistiveTechnologiesReadTheHeadlineAndWhichKeysRunWhat)
{
    for (const Language::Value language : {Language::english, Language::vietnamese}) {
        Language::setResolved(language);
        Hero &hero = makeHero(&m_clock);
        // Accessible names and label texts are pooled, so the checks below pass whichever widget
        // carries the phrase.
        QStringList heard;
        for (const QWidget *widget : hero.findChildren<QWidget *>())
            heard.append(widget->accessibleName());
        for (const QLabel *label : hero.findChildren<QLabel *>())
            heard.append(label->text());
        const QString caption = Language::pick(QStringLiteral("Fix English spelling"), QStringLiteral("Sửa chính tả tiếng Anh"));
        EXPECT_TRUE(heard.contains(QStringLiteral("Alt, Alt, S: ") + caption)) << heard.join(" | ").toStdString();
        EXPECT_TRUE(heard.contains(Language::pick(QStringLiteral("Welcome to Tavrenix"), QStringLiteral("Chào mừng đến Tavrenix"))));
        // The accessibility query takes a non-const object, hence the cast; the key is only read.
        for (const design::Keycap *key : hero.findChildren<design::Keycap *>())
            EXPECT_EQ(QAccessible::queryAccessibleInterface(const_cast<design::Keycap *>(key))->text(QAccessible::Name), key->label());
    }
}

// Once the demonstration has ended, nothing in the process wakes up on a timer.
TEST_F(HeroTest, CostsNothingOnceFinished)
{
    TimerCounter counter;
    qApp->installEventFilter(&counter);
    // Without a fake clock the script runs on real timers, which the counter has to observe for
    // the later zero to mean anything.
    Hero &hero = makeHero(nullptr);
    hero.show();
    const auto keysAtRest = [&] {
        for (const design::Keycap *key : hero.findChildren<design::Keycap *>())
            if (key->isAnimating())
                return false;
        return true;
    };
    // Reaching done is not enough, because keycaps, logo mark and shared motion may still be
    // animating. Each of these has to come to rest first, or its last frames would be counted as
    // idle wake-ups.
    ASSERT_TRUE(waitFor([&] {
        return hero.beat() == Beat::done && !hero.isPlaying() && design::Motion::isSettled() && keysAtRest()
               && !hero.findChild<design::LogoMark *>()->isAnimating();
    }));
    EXPECT_GT(counter.count, 0); // the counter sees the animation's own wake-ups
    counter.count = 0;
    // An observation window, not a wait for a condition: any periodic timer would fire within it.
    QTest::qWait(400);
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(counter.count, 0);
}

// The welcome page as the onboarding window shows it, on its glow, at three moments of the script.
TEST_F(HeroTest, Screenshots)
{
    const QDir folder(QStringLiteral(TVX_SCREENSHOTS));
    QDir().mkpath(folder.path());
    for (const bool dark : {false, true}) {
        for (const Language::Value language : {Language::english, Language::vietnamese}) {
            Language::setResolved(language);
            QWidget window;
            window.setPalette(design::Palette::qtPalette(dark));
            window.setAutoFillBackground(true);
            // The window fills itself from the Base role, so the surface colour is written to that
            // role below.
            window.setBackgroundRole(QPalette::Base);
            window.resize(720, 540);
            QPalette palette = window.palette();
            palette.setColor(QPalette::Base, design::Palette::surface.resolved(dark));
            window.setPalette(palette);
            auto *glow = new onboarding::Glow(0, &window);
            glow->setGeometry(window.rect());
            FakeStepClock clock;
            auto *hero = new Hero(&clock, &window);
            // Margins of 48 at each side, 56 above and 64 below leave 624 by 420, the same size
            // makeHero uses.
            hero->setGeometry(48, 56, 720 - 96, 540 - 56 - 64);
            window.show();
            // Each time falls inside a settled stretch of the script: 1200 shows the typo before
            // it is selected at 1650, 3400 has all three keys lit before streaming starts at 3650,
            // and 4700 is just past done at 4670.
            for (const auto &[ms, moment] : {std::pair(1200, "typo"), std::pair(3400, "keys"), std::pair(4700, "done")}) {
                clock.advanceTo(ms);
                // The fake clock moves only the script. Key and motion animations take real time,
                // so the grab waits for them rather than catching a half-finished frame.
                ASSERT_TRUE(waitFor([&] {
                    for (const design::Keycap *key : hero->findChildren<design::Keycap *>())
                        if (key->isAnimating())
                            return false;
                    return design::Motion::isSettled();
                }));
                const QString name = QStringLiteral("welcome-%1-%2-%3.png")
                                         .arg(QLatin1String(moment), dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                              language == Language::english ? QStringLiteral("en") : QStringLiteral("vi"));
                EXPECT_TRUE(window.grab().save(folder.filePath(name)));
            }
        }
    }
}

} // namespace
