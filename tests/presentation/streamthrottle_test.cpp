/*
 * Checks that streamed text is gathered and reaches the HUD as one update per flush, holding only
 * the tail of the answer. append() collects pieces, flush() or stop() posts the tail, and the
 * HUDState model changes only when the event loop runs that post. The tests therefore append,
 * flush and then deliver, counting modelChanged signals; the last one leaves the flushing to a
 * short timer.
 */
#include "presentation/hudstate.h"
#include "presentation/streamthrottle.h"
#include "support/waitfor.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace presentation;
using namespace std::chrono_literals;

namespace {

// A throttle whose timer never fires during a test, so every flush is the test's own.
class StreamThrottleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HUDModel streaming;
        streaming.title = QStringLiteral("Writing");
        // An empty string still fills the optional, so the model counts as streaming and takes a
        // tail. A model without the value ignores it, as the cancelled case below shows.
        streaming.streaming = QString();
        state.setModel(streaming);
    }
    /// Runs the posted HUD updates and returns how many changed the model.
    int deliverUpdates()
    {
        // The spy starts here, so changes made earlier by setModel() are not counted.
        QSignalSpy spy(&state, &HUDState::modelChanged);
        QCoreApplication::processEvents();
        return int(spy.count());
    }

    HUDState state;
    // Declared after the state it refers to, so it is destroyed first.
    StreamThrottle throttle{24h, state};
};

TEST_F(StreamThrottleTest, SeveralDeltasBetweenTicksGiveOneUpdateWithTheLatestTail)
{
    throttle.append(QStringLiteral("Hel"));
    throttle.append(QStringLiteral("lo, "));
    throttle.append(QStringLiteral("world"));
    throttle.flush();
    EXPECT_EQ(deliverUpdates(), 1);
    EXPECT_EQ(state.model().streaming, QStringLiteral("Hello, world"));
    EXPECT_EQ(state.model().title, QStringLiteral("Writing"));

    throttle.flush();
    EXPECT_EQ(deliverUpdates(), 0) << "no delta since the last tick";
}

TEST_F(StreamThrottleTest, KeepsTheLast400CharactersWithoutSplittingClusters)
{
    // A family emoji (several scalars joined) and a letter with two combining marks each count as one.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F3FD");
    const QString accented = QStringLiteral("e\u0302\u0301");
    QString answer = QStringLiteral("head ");
    for (int i = 0; i < 250; ++i)
        answer += family + accented;
    // Pieces of 7 units cut through clusters: the first is "head " plus one emoji, and the second
    // ends between the two surrogate halves of the skin tone. The throttle has to join them again
    // before counting.
    for (qsizetype i = 0; i < answer.size(); i += 7)
        throttle.append(answer.mid(i, 7));
    throttle.flush();
    deliverUpdates();

    QString expected;
    // The answer has 5 + 250 * 2 = 505 clusters, and the last 400 are 200 pairs, so the tail
    // begins exactly at a family emoji.
    for (int i = 0; i < 200; ++i)
        expected += family + accented;
    EXPECT_EQ(state.model().streaming, expected);
}

TEST_F(StreamThrottleTest, ShortAnswerIsShownWhole)
{
    throttle.append(QStringLiteral("short"));
    throttle.flush();
    deliverUpdates();
    EXPECT_EQ(state.model().streaming, QStringLiteral("short"));
}

TEST_F(StreamThrottleTest, StopFlushesOnceAndASecondStopPostsNothing)
{
    throttle.append(QStringLiteral("last words"));
    throttle.stop();
    EXPECT_EQ(deliverUpdates(), 1);
    EXPECT_EQ(state.model().streaming, QStringLiteral("last words"));

    throttle.stop();
    EXPECT_EQ(deliverUpdates(), 0);
}

TEST_F(StreamThrottleTest, FinalTailDoesNotLeakIntoTheNextMessage)
{
    throttle.append(QStringLiteral("unflushed tail"));
    throttle.stop();
    // The caller shows its outcome in the same main-thread step, before the posted tail runs.
    HUDModel outcome;
    outcome.title = QStringLiteral("Cancelled");
    state.setModel(outcome);
    // The tail posted by stop() runs only now, when the outcome has already replaced the streaming
    // model.
    deliverUpdates();
    EXPECT_EQ(state.model().title, QStringLiteral("Cancelled"));
    EXPECT_FALSE(state.model().streaming.has_value());
}

TEST(StreamThrottleTimer, TicksPostTheTailOnTheirOwn)
{
    HUDState state;
    HUDModel streaming;
    streaming.streaming = QString();
    state.setModel(streaming);
    StreamThrottle throttle(10ms, state);
    throttle.append(QStringLiteral("from the stream"));
    EXPECT_TRUE(waitFor([&] { return state.model().streaming == QStringLiteral("from the stream"); }));
}

} // namespace
