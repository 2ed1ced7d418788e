/*
 * Runs ProviderRunner over chains of rows that a fake server answers, and checks when it moves on
 * to the next row, when it stops and how failures read. A row that fails before giving any text
 * hands over to the next; once a piece has been delivered, a failure ends the run. Callbacks store
 * the pieces and the final result in the fixture, and tests wait for them while the event loop
 * runs. The result must be reset before another run in the same test.
 */
#include "fakeaiserver.h"
#include "model/language.h"
#include "platform/fake/fakemachinecrypto.h"
#include "providers/providerrunner.h"
#include "providers/secrets.h"
#include "support/temphome.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Longer than the 5 s first-piece deadline used by default, so a row that stays silent is reported
// by the runner before the wait gives up.
constexpr int waitMs = 20000;
const QString offline = QStringLiteral("can't reach the Internet — check your connection and try again");

class ProviderRunnerTest : public TempHomeTest {
protected:
    void TearDown() override
    {
        Language::setResolved(Language::english);
        TempHomeTest::TearDown();
    }

    /// An OpenAI-style row served by the fake server under /<id>/chat/completions.
    ProviderConfig row(const QString &id, const QString &name = {}) const
    {
        ProviderConfig r;
        r.id = id;
        r.name = name;
        r.kind = ProviderKind::openaiCompatible;
        // The id is part of the path, so the server can answer and count requests for each row
        // separately.
        r.baseURL = server.baseUrl() + QLatin1Char('/') + id;
        // The model name contains the id, so an outcome shows which row's model was used.
        r.model = QStringLiteral("model-") + id;
        return r;
    }
    // Must match what row() and the runner build together: row("local") is requested at
    // /local/chat/completions.
    static QByteArray path(const QString &id) { return '/' + id.toUtf8() + "/chat/completions"; }

    RewriteRequest request() const
    {
        RewriteRequest request;
        request.userText = QStringLiteral("<text>x</text>");
        request.maxTokens = 100;
        // Read when the request is made, so a test has to set modelOverride before calling run().
        request.modelOverride = modelOverride;
        return request;
    }
    void run(std::vector<ProviderConfig> chain, StreamDeadlines deadlines = {5s, 60s})
    {
        // The runner is a temporary that is gone after this statement, so the run has to live on
        // without it; m_run keeps it alive. Assigning a new run destroys the one before it.
        m_run = ProviderRunner(network, secrets, deadlines)
                    .run(request(), std::move(chain), [this](const QString &piece) { pieces.append(piece); },
                         [this](RunResult r) { result = std::move(r); });
    }
    void runToEnd(std::vector<ProviderConfig> chain, StreamDeadlines deadlines = {5s, 60s})
    {
        // Does not clear an earlier result. If one were left over, the wait below would end at
        // once and the test would read the previous run's outcome.
        run(std::move(chain), deadlines);
        ASSERT_TRUE(QTest::qWaitFor([this] { return result.has_value(); }, waitMs));
    }
    QString errorText() const
    {
        // Needs a finished run, since it dereferences the result. A success or a cancellation
        // gives a placeholder text, so a wrong outcome shows up as a readable mismatch.
        const auto *error = std::get_if<ProviderError>(&*result);
        return error ? error->errorDescription() : QStringLiteral("(no error)");
    }

    FakeAiServer server;
    QNetworkAccessManager network;
    platform::FakeMachineCrypto crypto;
    Secrets secrets{crypto};
    std::optional<QString> modelOverride;
    // Never cleared between runs, so a test with several runs sees the pieces of all of them
    // together.
    QStringList pieces;
    std::optional<RunResult> result;

private:
    // Declared after the members its callbacks write to and the services it uses, so it is
    // destroyed first and can't touch them once they are gone.
    std::unique_ptr<ProviderRun> m_run;

protected:
    ProviderRun &currentRun() { return *m_run; }
};

TEST_F(ProviderRunnerTest, AnswerArrivesPieceByPiece)
{
    // The second piece is held until server.release(), which lets the test look at the run while
    // its answer is still open.
    server.route(path("local"), FakeResponse()
                                    .then(fakeai::openAIDelta("Hel"))
                                    .thenWhenReleased(fakeai::openAIDelta("lo"))
                                    .then(fakeai::openAIFinish("stop")));
    modelOverride = QStringLiteral("override");
    run({row("local")});
    ASSERT_TRUE(QTest::qWaitFor([this] { return !pieces.isEmpty(); }, waitMs));
    EXPECT_EQ(pieces, QStringList({"Hel"}));
    EXPECT_FALSE(result); // the first piece reached us while the answer was still open
    server.release();
    ASSERT_TRUE(QTest::qWaitFor([this] { return result.has_value(); }, waitMs));
    const auto &outcome = std::get<RewriteOutcome>(*result);
    EXPECT_EQ(outcome.text, QStringLiteral("Hello"));
    EXPECT_EQ(outcome.providerID, QStringLiteral("local")); // the name is empty
    EXPECT_EQ(outcome.model, QStringLiteral("override"));
    EXPECT_TRUE(outcome.failures.isEmpty());
    EXPECT_EQ(pieces, QStringList({"Hel", "lo"}));
}

TEST_F(ProviderRunnerTest, SilentFirstRowFallsBackToTheSecond)
{
    // The row does send an event, but with empty text. That must not count as the first piece, or
    // the hanging answer would escape the 1 s deadline.
    server.route(path("silent"), FakeResponse().then(fakeai::openAIDelta("")).ending(FakeResponse::End::hang));
    // No finish event follows: an answer that simply ends after some text counts as complete,
    // unlike a dropped connection.
    server.route(path("backup"), FakeResponse().then(fakeai::openAIDelta("ok")));
    runToEnd({row("silent"), row("backup", "Backup")}, {1s, 60s});
    const auto &outcome = std::get<RewriteOutcome>(*result);
    EXPECT_EQ(outcome.text, QStringLiteral("ok"));
    EXPECT_EQ(outcome.providerID, QStringLiteral("Backup"));
    EXPECT_EQ(outcome.model, QStringLiteral("model-backup"));
    // A run that succeeds still reports the rows that failed before it. This row has no name, so
    // its id stands in, while the second row is shown by its name.
    EXPECT_EQ(outcome.failures,
              QStringList({"silent: the AI didn't answer within 1 seconds — try again in a few minutes"}));
}

TEST_F(ProviderRunnerTest, FirstPieceInTimeLiftsTheDeadline)
{
    // "B" is held back for 1500 ms, three times the 500 ms deadline. The run only survives because
    // "A" arrived in time and ended that deadline.
    server.route(path("slow"), FakeResponse().then(fakeai::openAIDelta("A")).then(fakeai::openAIDelta("B"), 1500));
    server.route(path("backup"), FakeResponse().then(fakeai::openAIDelta("wrong")));
    runToEnd({row("slow"), row("backup")}, {500ms, 60s});
    EXPECT_EQ(std::get<RewriteOutcome>(*result).text, QStringLiteral("AB"));
    EXPECT_EQ(server.count(path("backup")), 0);
}

TEST_F(ProviderRunnerTest, RowThatBrokeMidStreamDoesNotFallBack)
{
    server.route(path("flaky"), FakeResponse().then(fakeai::openAIDelta("A")).ending(FakeResponse::End::drop));
    server.route(path("backup"), FakeResponse().then(fakeai::openAIDelta("B")));
    runToEnd({row("flaky"), row("backup")});
    // "A" has already been handed to the caller, and a second row's answer would be added after
    // it. So the run ends here, with the row named in the error.
    EXPECT_EQ(errorText(), QStringLiteral("flaky broke mid-stream — the connection closed before the answer ended"));
    EXPECT_EQ(pieces, QStringList({"A"}));
    EXPECT_EQ(server.count(path("backup")), 0);
}

TEST_F(ProviderRunnerTest, HowAFailedChainReadsToTheUser)
{
    const QString wrongKey = QStringLiteral(
        "the key is wrong or has expired — check it in Settings › Provider, or sign in again in Settings › Plan");
    const QString credits = QStringLiteral("out of credits — open Settings › Plan to get a plan or see when credits renew");
    const QString trouble = QStringLiteral("the AI service is having trouble — try again in a few minutes");
    const QString busy = QStringLiteral("too many requests, or the AI service is busy — wait a minute and try again");
    const QString signedOut = QStringLiteral("this computer was signed out of your Tavrenix account (usually because another "
                                             "computer signed in) — sign in again in Settings › Plan");
    // This row and the next both answer 401 but must read differently: one as a wrong key, the
    // other as a signed-out account.
    server.route(path("r401"), FakeResponse::body(401, R"({"error":{"message":"invalid x-api-key"}})"));
    server.route(path("morvella"), FakeResponse::body(401, R"({"error":{"message":"signed out"}})"));
    server.route(path("r402"), FakeResponse::body(402, "{}"));
    server.route(path("r429"), FakeResponse::body(429, "{}"));
    server.route(path("r500"), FakeResponse::body(500, "<html>oops</html>", "text/html"));
    server.route(path("r404"), FakeResponse::body(404, R"({"message":"no model"})"));
    server.route(path("trunc"), FakeResponse().then(fakeai::openAIFinish("length")));
    // Storing an empty key succeeds, yet the account is then treated as having no key.
    ASSERT_TRUE(secrets.setKey("", "unset"));
    ProviderConfig keyless = row("keyless");
    keyless.keychainAccount = QStringLiteral("unset");

    struct Case { std::vector<ProviderConfig> chain; QString message; };
    // A single failed row shows its reason alone. With several, each reason follows its row's id,
    // in chain order, joined by " · ". A truncated answer without any text is an ordinary failure,
    // so it appears in that list too.
    const Case cases[] = {
        {{}, QStringLiteral("the provider chain is empty — check providers.json")},
        {{row("r401")}, wrongKey},
        {{row("morvella")}, signedOut},
        {{row("r429")}, busy},
        {{row("r404")}, QStringLiteral("HTTP 404: no model")},
        {{row("r402"), row("r500")},
         QStringLiteral("every provider failed — r402: ") + credits + QStringLiteral(" · r500: ") + trouble},
        {{keyless, row("trunc")},
         QStringLiteral("every provider failed — keyless: no key for 'unset' yet — paste one in Settings › Provider · trunc: "
                        "the text is too long, so the answer was cut off — select a shorter part and try again")},
    };
    for (const Case &c : cases) {
        result.reset();
        runToEnd(c.chain);
        EXPECT_EQ(errorText(), c.message);
        const auto *error = std::get_if<ProviderError>(&*result);
        ASSERT_TRUE(error);
        // The combined error also has kind http, even for the last chain, where one row lacked a
        // key and the other was cut off. Only an empty chain has its own kind.
        EXPECT_EQ(error->kind(), c.chain.empty() ? ProviderError::Kind::noProviders : ProviderError::Kind::http);
    }
    // Covers every run above, since the pieces are never cleared: a failed chain must not deliver
    // any text.
    EXPECT_TRUE(pieces.isEmpty());

    Language::setResolved(Language::vietnamese);
    result.reset();
    runToEnd({row("r402"), row("r429")});
    EXPECT_EQ(errorText(), QStringLiteral("mọi nguồn AI đều hỏng — r402: hết credit — mở Cài đặt › Gói để mua gói hoặc xem "
                                          "ngày được nạp lại · r429: đang gửi quá nhanh hoặc dịch vụ AI đang quá tải — đợi "
                                          "một phút rồi thử lại"));
}

TEST_F(ProviderRunnerTest, TruncationAndRefusalAfterTextEndTheRunAsThemselves)
{
    server.route(path("cut"), FakeResponse().then(fakeai::openAIDelta("A")).then(fakeai::openAIFinish("length")));
    server.route(path("refused"), FakeResponse().then(fakeai::openAIDelta("A")).then(fakeai::openAIFinish("content_filter")));
    server.route(path("early"), FakeResponse().then(fakeai::openAIFinish("content_filter")));
    server.route(path("backup"), FakeResponse().then(fakeai::openAIDelta("B")));

    // Text came before the cut, so the backup row is not tried. The error stays plain truncated(),
    // without the "broke mid-stream" wording that a lost connection gets.
    runToEnd({row("cut"), row("backup")});
    EXPECT_EQ(std::get<ProviderError>(*result), ProviderError::truncated());
    result.reset();
    runToEnd({row("refused"), row("backup")});
    EXPECT_EQ(std::get<ProviderError>(*result), ProviderError::refusal(QStringLiteral("content_filter")));
    // Has to be checked before the next run, which does reach the backup row.
    EXPECT_EQ(server.count(path("backup")), 0);

    // Before any text a refusal is an ordinary failure: the next row answers.
    result.reset();
    runToEnd({row("early"), row("backup")});
    EXPECT_EQ(std::get<RewriteOutcome>(*result).failures,
              QStringList({"early: the model refused the request (content_filter)"}));
}

TEST_F(ProviderRunnerTest, AKeyThatTheServerEchoesIsShownMasked)
{
    const QString key = QStringLiteral("sk-test-0123456789abcdef");
    ASSERT_TRUE(secrets.setKey(key, "acct"));
    // The key sits in the middle of the message, so masking must replace just the key: "sk-…cdef"
    // keeps its first three and last four characters, and the sentence after it stays whole.
    server.route(path("echo"), FakeResponse::body(400, R"({"error":{"message":"Incorrect API key provided: )" + key.toUtf8()
                                                            + R"(. Find yours at the dashboard."}})"));
    server.route(path("echo2"), FakeResponse::body(400, R"({"error":{"message":"bad key )" + key.toUtf8() + R"("}})"));
    ProviderConfig first = row("echo");
    first.keychainAccount = QStringLiteral("acct");
    ProviderConfig second = row("echo2");
    second.keychainAccount = QStringLiteral("acct");
    runToEnd({first});
    EXPECT_EQ(errorText(), QStringLiteral("HTTP 400: Incorrect API key provided: sk-…cdef. Find yours at the dashboard."));
    result.reset();
    // With two rows the reasons are joined into one text, and the key must be masked in both
    // parts.
    runToEnd({first, second});
    EXPECT_FALSE(errorText().contains(key)) << errorText().toStdString();
    EXPECT_TRUE(errorText().contains(QStringLiteral("echo2: HTTP 400: bad key sk-…cdef"))) << errorText().toStdString();
}

TEST_F(ProviderRunnerTest, UnreachableRow)
{
    QTcpServer closed;
    // Port 0 lets the system choose a free port. Closing the listener afterwards leaves an address
    // where nothing answers, so the connection is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    ProviderConfig gone = row("gone");
    // The port has to be read before close(), after which the server no longer reports one.
    gone.baseURL = QStringLiteral("http://127.0.0.1:%1/v1").arg(closed.serverPort());
    closed.close();
    runToEnd({gone});
    EXPECT_EQ(errorText(), offline);
}

TEST_F(ProviderRunnerTest, CancellationEndsTheRunAtOnce)
{
    server.route(path("first"), FakeResponse().then(fakeai::openAIDelta("A")).ending(FakeResponse::End::hang));
    server.route(path("second"), FakeResponse().then(fakeai::openAIDelta("B")));
    run({row("first"), row("second")}, {300ms, 60s});
    ASSERT_TRUE(QTest::qWaitFor([this] { return !pieces.isEmpty(); }, waitMs));
    currentRun().cancel();
    // No event loop runs between cancel() and this check, so cancel() must deliver the result
    // before it returns.
    ASSERT_TRUE(result);
    EXPECT_TRUE(std::holds_alternative<Cancelled>(*result));
    EXPECT_FALSE(currentRun().isRunning());

    // Nothing more happens: not the first row's deadline, not the second row.
    result.reset();
    // Well past the 300 ms deadline. With the result reset, a second call of the result callback
    // would show up here.
    QTest::qWait(800);
    EXPECT_FALSE(result);
    EXPECT_EQ(server.count(path("second")), 0);
    EXPECT_EQ(pieces, QStringList({"A"}));
}

TEST_F(ProviderRunnerTest, RunsAreIndependentOfOneAnother)
{
    server.route(path("slow"), FakeResponse().then(fakeai::openAIDelta("S")).thenWhenReleased(fakeai::openAIDelta("low")));
    server.route(path("quick"), FakeResponse().then(fakeai::openAIDelta("Q")));
    server.route(path("third"), FakeResponse().then(fakeai::openAIDelta("T")));
    // One runner starts several runs, and its own deadlines, network and secrets serve them all;
    // what differs is held by the run each call returns.
    const ProviderRunner runner(network, secrets, {5s, 60s});
    // Declared before the runs whose callbacks refer to them, so they are destroyed after those
    // runs.
    std::optional<RunResult> slow, quick, third;
    QStringList slowPieces;
    auto slowRun = runner.run(request(), {row("slow")}, [&](const QString &piece) { slowPieces.append(piece); },
                              [&](RunResult r) { slow = std::move(r); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !slowPieces.isEmpty(); }, waitMs));

    // A second run starts and ends while the first one streams; the first goes on to its own end.
    auto quickRun = runner.run(request(), {row("quick")}, {}, [&](RunResult r) { quick = std::move(r); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return quick.has_value(); }, waitMs));
    EXPECT_EQ(std::get<RewriteOutcome>(*quick).text, QStringLiteral("Q"));
    EXPECT_FALSE(slow);
    EXPECT_TRUE(slowRun->isRunning());

    // Cancelling one run touches no other.
    auto thirdRun = runner.run(request(), {row("third")}, {}, [&](RunResult r) { third = std::move(r); });
    // Cancelled before the event loop gets a turn, so its request must never reach the server; the
    // count at the end confirms it.
    thirdRun->cancel();
    EXPECT_TRUE(std::holds_alternative<Cancelled>(*third));
    EXPECT_TRUE(slowRun->isRunning());

    server.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow.has_value(); }, waitMs));
    // "Slow" joins the piece from before the other two runs with the one released after them, so
    // neither run disturbed this one's text.
    EXPECT_EQ(std::get<RewriteOutcome>(*slow).text, QStringLiteral("Slow"));
    EXPECT_EQ(slowPieces, QStringList({"S", "low"}));
    EXPECT_EQ(server.count(path("third")), 0);
}

} // namespace
