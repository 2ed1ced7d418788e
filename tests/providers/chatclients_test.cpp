#include "fakeaiserver.h"
#include "platform/fake/fakemachinecrypto.h"
#include "providers/anthropicprovider.h"
#include "providers/chatstream.h"
#include "providers/openaicompatibleprovider.h"
#include "providers/secrets.h"
#include "support/temphome.h"

#include <QJsonArray>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

constexpr int waitMs = 20000;

/// What a client made of one scripted response.
struct Streamed {
    QStringList pieces;
    std::optional<StreamResult> result;

    QString answer() const { return std::get<QString>(*result); }
    // An answer and a transport failure both give nullopt, so nullopt alone doesn't mean success.
    // The stream must have finished, as the result is dereferenced.
    std::optional<ProviderError> providerError() const
    {
        const auto *failure = std::get_if<RequestFailure>(&*result);
        return failure && std::holds_alternative<ProviderError>(*failure) ? std::optional(std::get<ProviderError>(*failure))
                                                                         : std::nullopt;
    }
};

class ChatClientTest : public TempHomeTest {
protected:
    // The default locale is process-wide. Resetting it here also covers a test that changed it and
    // then left early through a failed ASSERT.
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        TempHomeTest::TearDown();
    }

    ProviderConfig row(ProviderKind kind, std::optional<QString> account = std::nullopt) const
    {
        ProviderConfig r;
        r.id = QStringLiteral("row");
        r.kind = kind;
        // Anthropic's path begins with its version; OpenAI-style bases carry it.
        r.baseURL = server.baseUrl() + (kind == ProviderKind::anthropic ? QStringLiteral("/") : QStringLiteral("/v1/"));
        r.model = QStringLiteral("model-a");
        r.keychainAccount = std::move(account);
        return r;
    }

    // The byte comparisons show how the user text is escaped: its quotes are, its slash and angle
    // brackets aren't. Only the Anthropic body carries the effort.
    RewriteRequest request() const
    {
        RewriteRequest r;
        r.systemPrompt = QStringLiteral("Fix it.");
        r.userText = QStringLiteral("<text>a/b \"q\"</text>");
        r.maxTokens = 1024;
        r.effort = QStringLiteral("low");
        return r;
    }

    // The 60 s idle limit is longer than the 20 s wait, so by default a client that just sits
    // until its timeout fails the wait. The timeout test passes a shorter idle time.
    Streamed stream(const ChatProvider &provider, const ProviderConfig &config, std::chrono::milliseconds idle = 60s,
                    int wait = waitMs)
    {
        Streamed out;
        std::variant<ChatPost, ProviderError> post = provider.prepare(request(), config, secrets);
        if (const auto *error = std::get_if<ProviderError>(&post)) {
            out.result = RequestFailure(*error);
            return out;
        }
        // Declared after out, so it is destroyed first: its callbacks hold references to out.
        ChatStream chat(network, idle);
        chat.start(std::get<ChatPost>(std::move(post)), provider.newReader(),
                   [&](const QString &piece) { out.pieces.append(piece); },
                   [&](StreamResult result) { out.result = std::move(result); });
        // qWaitFor runs the event loop that client and server both need. ASSERT can't be used
        // here, since this function returns a value.
        EXPECT_TRUE(QTest::qWaitFor([&] { return out.result.has_value(); }, wait));
        return out;
    }

    FakeAiServer server;
    QNetworkAccessManager network;
    platform::FakeMachineCrypto crypto;
    // Built from crypto, so it has to be declared after it.
    Secrets secrets{crypto};
    const AnthropicProvider anthropic;
    const OpenAICompatibleProvider openAI;
};

TEST_F(ChatClientTest, OpenAIRequestOnTheWire)
{
    ASSERT_TRUE(secrets.setKey("sk-1", "openai"));
    server.route("/v1/chat/completions", FakeResponse().then(fakeai::openAIDelta("ok")));
    // Vietnamese writes decimals with a comma; the 0.15 expected in the body below shows that
    // numbers are written without regard to the default locale.
    QLocale::setDefault(QLocale(QLocale::Vietnamese, QLocale::Vietnam));

    ProviderConfig config = row(ProviderKind::openaiCompatible, QStringLiteral("openai"));
    config.extraBody = std::map<QString, JSONValue>{{"temperature", JSONValue::number(0.15)}};
    EXPECT_EQ(stream(openAI, config).answer(), QStringLiteral("ok"));
    ASSERT_EQ(server.requests().size(), 1);
    // A copy, because the server's list grows with the next request and a reference into it could
    // dangle.
    const FakeRequest sent = server.requests().last();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("Authorization"), "Bearer sk-1");
    // Compared as bytes, so the order of the members counts too: the extra temperature has no
    // counterpart among the built-in members and lands at the end.
    EXPECT_EQ(sent.body, R"({"model":"model-a","max_tokens":1024,"stream":true,"messages":[)"
                         R"({"role":"system","content":"Fix it."},{"role":"user","content":"<text>a/b \"q\"</text>"}],)"
                         R"("temperature":0.15})");

    // Extra headers replace in any letter case; extra body members replace where they stand.
    config.extraHeaders = std::map<QString, QString>{{"AUTHORIZATION", "Token t"}, {"X-Org", "7"}};
    config.extraBody = std::map<QString, JSONValue>{{"stream", JSONValue::boolean(false)}, {"model", JSONValue::string("m2")}};
    stream(openAI, config);
    const FakeRequest replaced = server.requests().last();
    EXPECT_EQ(replaced.header("Authorization"), "Token t");
    EXPECT_EQ(replaced.header("X-Org"), "7");
    // QJsonObject sorts its keys, so this only shows which members exist; the prefix check after
    // it covers their order.
    EXPECT_EQ(replaced.json().keys(), QStringList({"max_tokens", "messages", "model", "stream"}));
    EXPECT_TRUE(replaced.body.startsWith(R"({"model":"m2","max_tokens":1024,"stream":false,)"));
}

TEST_F(ChatClientTest, OpenAIAddressKeyAndTokenLimitRules)
{
    struct Case { QString base; std::optional<QString> account; QString url; QString tokenKey; std::optional<QString> error; };
    ASSERT_TRUE(secrets.setKey("sk", "stored"));
    const QString invalid = QStringLiteral("Base URL is not valid");
    // The token limit's name depends on the whole host: api.openai.com gets max_completion_tokens,
    // a longer host that merely starts with it gets max_tokens. One trailing slash or none gives
    // the same join, but of two slashes one stays, so /v1// becomes /v1//chat/completions. A host
    // with a space is refused.
    const Case cases[] = {
        {"https://api.openai.com/v1/", "stored", "https://api.openai.com/v1/chat/completions", "max_completion_tokens", {}},
        {"https://api.openai.com.example/v1", "stored", "https://api.openai.com.example/v1/chat/completions", "max_tokens", {}},
        {"http://127.0.0.1:8080/v1//", std::nullopt, "http://127.0.0.1:8080/v1//chat/completions", "max_tokens", {}},
        {"http://local host/v1", std::nullopt, {}, {}, invalid},
        {"", std::nullopt, {}, {}, invalid},
        {"http://127.0.0.1/v1", "absent", {}, {}, QStringLiteral("no key for 'absent' yet — paste one in Settings › Provider")},
    };
    for (const Case &c : cases) {
        ProviderConfig config = row(ProviderKind::openaiCompatible, c.account);
        config.baseURL = c.base;
        // Calls prepare() directly, so the public addresses in the table are never contacted.
        const std::variant<ChatPost, ProviderError> post = openAI.prepare(request(), config, secrets);
        if (c.error) {
            ASSERT_TRUE(std::holds_alternative<ProviderError>(post)) << c.base.toStdString();
            EXPECT_EQ(std::get<ProviderError>(post).errorDescription(), *c.error);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<ChatPost>(post)) << c.base.toStdString();
        const ChatPost &ready = std::get<ChatPost>(post);
        EXPECT_EQ(ready.request.url().toString(), c.url);
        EXPECT_TRUE(ready.body.contains("\"" + c.tokenKey.toUtf8() + "\":1024,")) << ready.body.toStdString();
        EXPECT_EQ(ready.request.hasRawHeader("Authorization"), c.account.has_value());
    }
}

TEST_F(ChatClientTest, AnthropicRequestOnTheWire)
{
    ASSERT_TRUE(secrets.setKey("sk-ant", "anthropic"));
    server.route("/v1/messages", FakeResponse().then(fakeai::anthropicBlockStart(0)).then(fakeai::anthropicDelta(0, "ok")));
    ProviderConfig config = row(ProviderKind::anthropic);
    EXPECT_EQ(stream(anthropic, config).answer(), QStringLiteral("ok"));
    const FakeRequest sent = server.requests().last();
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("x-api-key"), "sk-ant");
    EXPECT_EQ(sent.header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(sent.header("anthropic-beta"), "server-side-fallback-2026-07-01");
    EXPECT_EQ(sent.body, R"({"model":"model-a","max_tokens":1024,"stream":true,"server_side_fallback":"default",)"
                         R"("system":"Fix it.","output_config":{"effort":"low"},)"
                         R"("messages":[{"role":"user","content":"<text>a/b \"q\"</text>"}]})");

    config.extraHeaders = std::map<QString, QString>{{"Anthropic-Beta", "other"}};
    // An extra member replaces the built-in one whole instead of merging into it: the effort is
    // gone and only the null format is left.
    config.extraBody = std::map<QString, JSONValue>{{"output_config", JSONValue::object({{"format", JSONValue()}})}};
    stream(anthropic, config);
    EXPECT_EQ(server.requests().last().header("anthropic-beta"), "other");
    EXPECT_EQ(server.requests().last().json().value("output_config").toObject(), QJsonObject({{"format", QJsonValue::Null}}));

    // No stored key: nothing is sent, and a row without an account names "anthropic".
    config.keychainAccount = QStringLiteral("mine");
    EXPECT_EQ(stream(anthropic, config).providerError(), ProviderError::missingKey("mine"));
    ASSERT_TRUE(secrets.setKey("", "anthropic"));
    config.keychainAccount.reset();
    // The address is bad as well, yet the missing key is the error reported, so it takes
    // precedence.
    config.baseURL = QStringLiteral("not a url");
    EXPECT_EQ(stream(anthropic, config).providerError(), ProviderError::missingKey("anthropic"));
    EXPECT_EQ(server.requests().size(), 2);
}

// Checks the text handed over along the way as well as the final result. A stop reason takes
// effect only at the end of the stream: max_tokens after "A" gives truncated, but a later null
// reason clears it and "A" becomes the answer.
TEST_F(ChatClientTest, StreamsAreReadLineByLine)
{
    ASSERT_TRUE(secrets.setKey("sk", "anthropic"));
    // Cutting one byte after the start of the three-byte character leaves e1 at the end of one
    // piece and bb 87 at the start of the next, so decoding piece by piece would garble it.
    const QByteArray viet = fakeai::openAIDelta(QStringLiteral("Việt"));
    const qsizetype inside = viet.indexOf("\xe1\xbb\x87") + 1; // inside the three bytes of "ệ"
    using E = ProviderError;
    struct Case {
        const char *name;
        const ChatProvider *provider;
        FakeResponse response;
        QStringList pieces;
        std::variant<QString, ProviderError> result;
    };
    // The split case also cuts a CRLF between two pieces. There mid(6) drops "data: " to leave no
    // space after the colon, and that line, like the two without a JSON object, adds nothing; the
    // stream has no finish event and still yields an answer. After a mid-stream error "B" never
    // comes out. Anthropic text counts only for a block announced as text: 0 is thinking and 2 was
    // never started, which leaves 1. An empty Anthropic delta is passed on as a piece, an empty
    // OpenAI one isn't.
    const Case cases[] = {
        {"openai pieces", &openAI,
         FakeResponse().then(fakeai::openAIDelta("Hel")).then(fakeai::openAIDelta("lo")).then(fakeai::openAIFinish("stop"))
             .then(fakeai::done()),
         {"Hel", "lo"}, QStringLiteral("Hello")},
        {"split character and CRLF", &openAI,
         FakeResponse().then(viet.left(inside)).then(viet.mid(inside).chopped(2) + "\r")
             .then("\n" + fakeai::openAIDelta(" Nam").replace("\n\n", "\r\n\r\n")).then("data:" + fakeai::openAIDelta("x").mid(6))
             .then("event: x\ndata: not json\ndata: [1]\n"),
         {"Việt", " Nam"}, QStringLiteral("Việt Nam")},
        {"openai error mid-stream", &openAI,
         FakeResponse().then(fakeai::openAIDelta("A")).then(R"(data: {"error":{"message":"overloaded"}})" "\n")
             .then(fakeai::openAIDelta("B")),
         {"A"}, E::http(0, "overloaded")},
        {"openai error without message", &openAI, FakeResponse().then(R"(data: {"error":{"code":1}})" "\n"), {},
         E::http(0, "stream error")},
        {"openai empty content", &openAI, FakeResponse().then(fakeai::openAIDelta("")).then(fakeai::done()), {}, E::empty()},
        {"openai truncated", &openAI, FakeResponse().then(fakeai::openAIDelta("A")).then(fakeai::openAIFinish("length")),
         {"A"}, E::truncated()},
        {"openai refusal", &openAI, FakeResponse().then(fakeai::openAIFinish("content_filter")), {},
         E::refusal(QStringLiteral("content_filter"))},
        {"anthropic blocks", &anthropic,
         FakeResponse().then(fakeai::anthropicBlockStart(0, "thinking")).then(fakeai::anthropicBlockStart(1))
             .then(fakeai::anthropicDelta(0, "hidden")).then(fakeai::anthropicDelta(1, "Hi")).then(fakeai::anthropicDelta(1, ""))
             .then(fakeai::anthropicDelta(2, "never announced")).then(fakeai::anthropicStop("end_turn")).then(fakeai::done()),
         {"Hi", ""}, QStringLiteral("Hi")},
        {"anthropic refusal with category", &anthropic,
         FakeResponse().then(fakeai::anthropicBlockStart(0)).then(fakeai::anthropicDelta(0, "I"))
             .then(R"(data: {"type":"message_delta","delta":{"stop_reason":"refusal"},"stop_details":{"category":"cyber"}})" "\n"),
         {"I"}, E::refusal(QStringLiteral("cyber"))},
        {"anthropic refusal without details", &anthropic, FakeResponse().then(fakeai::anthropicStop("refusal")), {},
         E::refusal(std::nullopt)},
        {"anthropic null stop reason clears", &anthropic,
         FakeResponse().then(fakeai::anthropicBlockStart(0)).then(fakeai::anthropicDelta(0, "A"))
             .then(fakeai::anthropicStop("max_tokens")).then(R"(data: {"type":"message_delta","delta":{"stop_reason":null}})" "\n"),
         {"A"}, QStringLiteral("A")},
        {"anthropic truncated", &anthropic,
         FakeResponse().then(fakeai::anthropicBlockStart(0)).then(fakeai::anthropicDelta(0, "A")).then(fakeai::anthropicStop("max_tokens")),
         {"A"}, E::truncated()},
        {"anthropic error event", &anthropic, FakeResponse().then(R"(data: {"type":"error"})" "\n"), {}, E::http(0, "stream error")},
        {"anthropic only other events", &anthropic,
         FakeResponse().then(R"(data: {"type":"ping"})" "\n").then(fakeai::done()), {}, E::empty()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool isAnthropic = c.provider == &anthropic;
        server.route(isAnthropic ? "/v1/messages" : "/v1/chat/completions", c.response);
        const Streamed got = stream(*c.provider, row(isAnthropic ? ProviderKind::anthropic : ProviderKind::openaiCompatible));
        EXPECT_EQ(got.pieces, c.pieces);
        if (const auto *answer = std::get_if<QString>(&c.result))
            EXPECT_EQ(got.answer(), *answer);
        else
            EXPECT_EQ(got.providerError(), std::get<ProviderError>(c.result));
    }
}

TEST_F(ChatClientTest, ErrorBodies)
{
    // 6 + 71680 = 71686 bytes, past the 65536 of the cap; the error keeps the first 200
    // characters, the tag and 194 x's.
    const QString page = QStringLiteral("<html>") + QString(70 * 1024, QLatin1Char('x'));
    struct Case { FakeResponse response; ProviderError error; };
    // The message comes from error.message, else from a top-level message, else from the body's
    // own text. The 400 body has to be put together from its lines before it parses. A 201 counts
    // as a failure too, with its event text, trimmed, as the message.
    const Case cases[] = {
        {FakeResponse::body(401, R"({"error":{"message":"bad key"}})"), ProviderError::http(401, "bad key")},
        {FakeResponse::body(402, R"({"message":"pay"})"), ProviderError::http(402, "pay")},
        {FakeResponse::body(429, "slow down"), ProviderError::http(429, "slow down")},
        {FakeResponse::body(500, ""), ProviderError::http(500, "")},
        {FakeResponse::body(201, fakeai::openAIDelta("not read")), ProviderError::http(201, fakeai::openAIDelta("not read").trimmed())},
        {FakeResponse::body(400, "{\r\n\"message\": \"joined\"\n}\n"), ProviderError::http(400, "joined")},
        // Past the 64 KiB cap the body is no longer read: the message comes without waiting for the end.
        {FakeResponse::body(503, page.toUtf8(), "text/html").ending(FakeResponse::End::hang), ProviderError::http(503, page.left(200))},
    };
    for (const Case &c : cases) {
        server.route("/v1/chat/completions", c.response);
        EXPECT_EQ(stream(openAI, row(ProviderKind::openaiCompatible)).providerError(), c.error) << c.error.text().toStdString();
    }
}

TEST_F(ChatClientTest, TransportFailures)
{
    // drop closes the connection without the final empty chunk, which is how the client can tell a
    // cut answer from a finished one.
    server.route("/v1/chat/completions", FakeResponse().then(fakeai::openAIDelta("A")).ending(FakeResponse::End::drop));
    Streamed dropped = stream(openAI, row(ProviderKind::openaiCompatible));
    EXPECT_EQ(dropped.pieces, QStringList({"A"}));
    ASSERT_TRUE(std::holds_alternative<RequestFailure>(*dropped.result));
    const RequestFailure failure = std::get<RequestFailure>(*dropped.result);
    EXPECT_EQ(describe(failure), QStringLiteral("the connection closed before the answer ended"));

    server.route("/v1/chat/completions", FakeResponse().ending(FakeResponse::End::hang));
    // Only the response head arrives, then nothing; 200 ms of silence ends the stream far inside
    // the wait.
    const Streamed idle = stream(openAI, row(ProviderKind::openaiCompatible), 200ms);
    const auto *timeout = std::get_if<TransportError>(&std::get<RequestFailure>(*idle.result));
    ASSERT_TRUE(timeout);
    EXPECT_EQ(timeout->code, QNetworkReply::TimeoutError);
}

TEST_F(ChatClientTest, OversizedStreamsStopAtTheirLimit)
{
    // A server that never ends a line, or never ends its body, gets an answer at the limit instead of
    // being read (and held) without bound while the connection stays open.
    const QByteArray endlessLine = "data: " + QByteArray(SSE::LineSplitter::defaultMaxLineBytes, 'x');
    QByteArray manyLines;
    // Each line is 1 MiB with its CRLF and stays within the line limit, so only the total can
    // trip: 65 MiB against 64. In the other case the six bytes of "data: " put the line just over
    // its limit.
    for (int i = 0; i < 65; ++i)
        manyLines += QByteArray(1024 * 1024 - 2, 'x') + "\r\n";
    struct Case { const char *name; QByteArray bytes; QString error; };
    const Case cases[] = {
        {"line without a break", endlessLine, "the server's answer is too large (over 1 MiB), so it was not read"},
        {"body without an end", manyLines, "the server's answer is too large (over 64 MiB), so it was not read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/v1/chat/completions",
                     FakeResponse().then(fakeai::openAIDelta("A")).then(c.bytes).ending(FakeResponse::End::hang));
        // Tens of megabytes through the loopback take a while on a busy machine.
        const Streamed got = stream(openAI, row(ProviderKind::openaiCompatible), 60s, 6 * waitMs);
        EXPECT_EQ(got.pieces, QStringList({"A"}));
        ASSERT_TRUE(got.providerError());
        EXPECT_EQ(got.providerError()->errorDescription(), c.error);
    }
}

// With a limit of 4, "abcd" just fits. "ab" is held until "cd\r\n" completes it, and the carriage
// return isn't counted, or the line would be 5. "abcde" overflows; after that "fg" in the same
// push and "hi" in the next are dropped, and finish() has no rest to return.
TEST(LineSplitter, StopsForGoodAtALineOverItsLimit)
{
    SSE::LineSplitter lines(4);
    QStringList seen;
    const auto collect = [&](const QString &line) { seen.append(line); return true; };
    lines.push("abcd\nab", collect);
    lines.push("cd\r\n", collect);
    EXPECT_FALSE(lines.overflowed());
    lines.push("abcde\nfg\n", collect);
    EXPECT_TRUE(lines.overflowed());
    lines.push("hi\n", collect);
    EXPECT_EQ(seen, QStringList({"abcd", "abcd"}));
    EXPECT_EQ(lines.finish(), QString());
}

} // namespace
