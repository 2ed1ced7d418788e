/*
 * Checks ModelCatalog against a fake HTTP server: what it requests for a provider row, how the
 * answer becomes ModelInfo entries, and what it reports on failure. A test routes an answer, calls
 * reloadAndWait, then reads models, error and isLoaded for the row. State belongs to a row's id,
 * so tests rebuild an equal row with row() instead of keeping one. The locale tests change
 * process-wide settings that have to be put back.
 */
#include "fakeaiserver.h"
#include "platform/fake/fakemachinecrypto.h"
#include "providers/modelcatalog.h"
#include "providers/secrets.h"
#include "support/temphome.h"

#include <QDir>
#include <QFile>
#include <QJsonValue>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTest>

#include <clocale>
#include <cstdio>
#include <string>

namespace {

// An upper bound, not a delay: qWaitFor returns as soon as its condition holds, so only a failing
// test takes this long.
constexpr int waitMs = 20000;

class ModelCatalogTest : public TempHomeTest {
protected:
    void TearDown() override
    {
        // The default locale belongs to the process, so a test that changes it would affect later
        // ones. TearDown also runs after a fatal assertion, which a reset at the end of the test
        // body would not.
        QLocale::setDefault(QLocale::c());
        TempHomeTest::TearDown();
    }

    // The base URL ends in a slash on purpose: joining it with the list path must still give
    // "/v1/models", not "/v1//models".
    ProviderConfig row(ProviderKind kind, std::optional<QString> account = std::nullopt, const QString &id = "row") const
    {
        ProviderConfig r;
        r.id = id;
        r.kind = kind;
        r.baseURL = server.baseUrl() + QStringLiteral("/v1/");
        r.model = QStringLiteral("m");
        r.keychainAccount = std::move(account);
        return r;
    }
    /// Reloads and waits until the row is no longer loading.
    void reloadAndWait(const ProviderConfig &provider)
    {
        catalog.reload(provider);
        // Runs the event loop, which the network replies need. A failed ASSERT here leaves only
        // this helper; the calling test carries on with its next line.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !catalog.isLoading(provider); }, waitMs));
    }

    // Order matters: the catalog is built from network and secrets, and secrets from crypto.
    // Members are destroyed in reverse, so the catalog goes before what it was given.
    FakeAiServer server;
    QNetworkAccessManager network;
    platform::FakeMachineCrypto crypto;
    Secrets secrets{crypto};
    ModelCatalog catalog{network, secrets};
};

TEST_F(ModelCatalogTest, SubtitleAndPrices)
{
    // Vietnamese writes a decimal comma, so a price formatted with the default locale would read
    // "$0,15" and fail below.
    QLocale::setDefault(QLocale(QLocale::Vietnamese, QLocale::Vietnam));
    struct Case { std::optional<qint64> context; std::optional<double> in, out; QString subtitle; };
    // Context sizes are cut down, never rounded up: 999999 gives 999K, 2500000 gives 2M and 512
    // gives 0K. The unit changes to M at exactly 1000000. Prices appear only as a pair, so an
    // input price of 2 without an output price leaves the subtitle empty.
    const Case cases[] = {
        {8192, {}, {}, "8K ctx"},
        {999999, {}, {}, "999K ctx"},
        {1000000, {}, {}, "1M ctx"},
        {1048576, {}, {}, "1M ctx"},
        {2500000, {}, {}, "2M ctx"},
        {512, {}, {}, "0K ctx"},
        {200000, 3, 15, QStringLiteral("200K ctx  \u00b7  $3 / $15")},
        {{}, 0.15, 0.6, "$0.15 / $0.6"},
        {{}, 2, {}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ((ModelInfo{"m", {}, c.context, c.in, c.out}.subtitle()), c.subtitle);

    struct Price { QJsonValue perToken; std::optional<double> perMillion; };
    // A price per token, as a number or a numeric string, is multiplied by a million: "0.0000025"
    // becomes 2.5. Zero, negative and non-numeric values give no price. The comparison has no
    // tolerance, so a rounding remainder from the multiplication would fail.
    const Price prices[] = {
        {0.000003, 3}, {"0.0000025", 2.5}, {0.00000015, 0.15}, {1, 1000000}, {0, {}}, {"-0.1", {}},
        {"cheap", {}}, {true, {}}, {QJsonValue::Null, {}},
    };
    for (const Price &p : prices)
        EXPECT_EQ(ModelCatalog::perMillion(p.perToken), p.perMillion) << p.perToken.toVariant().toString().toStdString();
}

// The C library formats numbers by the process locale, which the application takes from the environment.
TEST_F(ModelCatalogTest, PricesReadTheSameUnderAVietnameseProcessLocale)
{
    // Built here: test machines seldom have it installed.
    const QString folder = path(QStringLiteral("locales"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QProcess localedef;
    // An output name containing a slash makes localedef write to that directory instead of the
    // system's locale archive, so no special rights are needed.
    localedef.start(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("vi_VN"), QStringLiteral("-f"),
                                                  QStringLiteral("UTF-8"), folder + QStringLiteral("/vi_VN.UTF-8")});
    // Compiling a locale takes seconds, and far longer on a busy machine.
    if (!localedef.waitForFinished(180000) || localedef.exitCode() != 0)
        GTEST_SKIP() << "localedef could not build vi_VN.UTF-8";
    // A null result means the variable was unset, an empty one that it was set to nothing; the
    // restore below depends on the difference.
    const QByteArray previousLocPath = qgetenv("LOCPATH");
    // Copied into a string because the buffer setlocale returns may be overwritten by the next
    // call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // Has to come before setlocale, which looks in LOCPATH while loading the locale.
    qputenv("LOCPATH", QFile::encodeName(folder));
    // The outcome is stored and asserted later: an ASSERT here would return before the locale and
    // LOCPATH are restored.
    const bool switched = std::setlocale(LC_ALL, "vi_VN.UTF-8") != nullptr;
    char decimal[16];
    std::snprintf(decimal, sizeof decimal, "%g", 0.5);
    const QString subtitle = ModelInfo{"m", {}, 128000, 0.15, 0.6}.subtitle();
    std::setlocale(LC_ALL, previous.c_str());
    if (previousLocPath.isNull())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", previousLocPath);
    ASSERT_TRUE(switched);
    ASSERT_STREQ(decimal, "0,5"); // the locale took effect
    EXPECT_EQ(subtitle, QStringLiteral("128K ctx  \u00b7  $0.15 / $0.6"));
}

TEST_F(ModelCatalogTest, RequestsPerKind)
{
    ASSERT_TRUE(secrets.setKey("k", "acct"));
    const QByteArray list = R"({"data":[]})";
    struct Case { ProviderKind kind; std::optional<QString> account; QByteArray target; QList<QPair<QByteArray, QByteArray>> headers; };
    // The base URL already ends in /v1/; the compatible kinds append "models", while the Anthropic
    // kind appends "v1/models?limit=100", hence the doubled v1. Without an account, neither
    // Anthropic header is expected to carry a value.
    const Case cases[] = {
        {ProviderKind::openaiCompatible, "acct", "/v1/models", {{"Authorization", "Bearer k"}}},
        {ProviderKind::subscription, "acct", "/v1/models", {{"Authorization", "Bearer k"}}},
        {ProviderKind::anthropic, "acct", "/v1/v1/models?limit=100", {{"x-api-key", "k"}, {"anthropic-version", "2023-06-01"}}},
        {ProviderKind::anthropic, std::nullopt, "/v1/v1/models?limit=100", {{"x-api-key", ""}, {"anthropic-version", ""}}},
    };
    for (const Case &c : cases) {
        server.route(c.target, FakeResponse::body(200, list));
        reloadAndWait(row(c.kind, c.account));
        ASSERT_EQ(server.requests().last().target, c.target);
        EXPECT_EQ(server.requests().last().method, "GET");
        for (const auto &[name, value] : c.headers)
            EXPECT_EQ(server.requests().last().header(name), value) << name.toStdString();
        // Asked with a row that has no account: the loaded state must not depend on which key was
        // used.
        EXPECT_TRUE(catalog.isLoaded(row(c.kind)));
    }
}

TEST_F(ModelCatalogTest, EntriesAreMappedInTheServersOrder)
{
    // The first "a" turns 0.000003 and 0.000015 per token into 3 and 15 per million. An id that
    // isn't a string drops its entry. In "b" the null name and the string context_length are
    // present but unusable, and the alternative fields are not consulted; "c" lacks both, so
    // display_name and max_input_tokens step in. The repeated "a" stays as an entry of its own.
    server.route("/v1/models", FakeResponse::body(200, R"({"data":[
        {"id":"a","name":"A","context_length":8192,"pricing":{"prompt":"0.000003","completion":0.000015}},
        {"id":5,"name":"skipped"},
        {"id":"b","name":null,"display_name":"B","context_length":"8192","max_input_tokens":100},
        {"id":"c","display_name":"C","max_input_tokens":200000,"pricing":{"prompt":0,"completion":"0.000002"}},
        {"id":"a"}]})"));
    reloadAndWait(row(ProviderKind::openaiCompatible));
    const QList<ModelInfo> expected = {
        {"a", "A", 8192, 3, 15}, {"b", {}, {}, {}, {}}, {"c", "C", 200000, {}, 2}, {"a", {}, {}, {}, {}}};
    EXPECT_EQ(catalog.models(row(ProviderKind::openaiCompatible)), expected);
    EXPECT_EQ(expected[2].subtitle(), QStringLiteral("200K ctx"));
}

TEST_F(ModelCatalogTest, FailuresBecomeTheRowsError)
{
    const QString noList = QStringLiteral("The endpoint returned no model list");
    struct Case { FakeResponse response; QString error; };
    // Only status 200 is read as a list; 201 and 204 are errors even with a valid body. One
    // element that isn't an object spoils the whole list, unlike an object with an unusable id,
    // which is merely skipped.
    const Case cases[] = {
        {FakeResponse::body(200, "[]"), noList},
        {FakeResponse::body(200, "{}"), noList},
        {FakeResponse::body(200, R"({"data":{}})"), noList},
        {FakeResponse::body(200, R"({"data":[{"id":"a"},1]})"), noList},
        {FakeResponse::body(200, "<html>"), noList},
        {FakeResponse::body(401, R"({"error":{"message":"bad"}})"),
         "the key is wrong or has expired — check it in Settings › Provider, or sign in again in Settings › Plan"},
        {FakeResponse::body(201, R"({"data":[]})"), R"(HTTP 201: {"data":[]})"},
        {FakeResponse::body(204, ""), "HTTP 204: "},
        // Past 64 KiB an error page is no longer read, so a server that never ends it still gets an answer.
        {FakeResponse::body(503, QByteArray(70 * 1024, 'x'), "text/html").ending(FakeResponse::End::hang),
         "the AI service is having trouble — try again in a few minutes"},
        // A list past 8 MiB is refused at that point, even when the server never ends it.
        {FakeResponse::body(200, QByteArray(8 * 1024 * 1024 + 1, ' ')).ending(FakeResponse::End::hang),
         "the server's answer is too large (over 8 MiB), so it was not read"},
    };
    for (const Case &c : cases) {
        server.route("/v1/models", c.response);
        reloadAndWait(row(ProviderKind::openaiCompatible));
        EXPECT_EQ(catalog.error(row(ProviderKind::openaiCompatible)), c.error);
        EXPECT_FALSE(catalog.isLoaded(row(ProviderKind::openaiCompatible)));
    }

    // A server that echoes the key it was sent has it masked.
    const QByteArray key = "sk-live-0123456789abcdef";
    ASSERT_TRUE(secrets.setKey(QString::fromLatin1(key), QStringLiteral("acct")));
    server.route("/v1/models", FakeResponse::body(400, R"({"error":{"message":"Incorrect API key provided: )" + key + R"("}})"));
    reloadAndWait(row(ProviderKind::openaiCompatible, QStringLiteral("acct")));
    EXPECT_EQ(catalog.error(row(ProviderKind::openaiCompatible)),
              QStringLiteral("HTTP 400: Incorrect API key provided: sk-…cdef"));

    // The next two failures, a missing key and an unusable base URL, must be found before anything
    // is sent, so this count may not change.
    const int sent = int(server.requests().size());
    reloadAndWait(row(ProviderKind::openaiCompatible, QStringLiteral("nokey")));
    EXPECT_EQ(catalog.error(row(ProviderKind::openaiCompatible)),
              QStringLiteral("no key for 'nokey' yet — paste one in Settings › Provider"));
    ProviderConfig invalid = row(ProviderKind::openaiCompatible);
    invalid.baseURL = QStringLiteral("::");
    reloadAndWait(invalid);
    EXPECT_EQ(catalog.error(invalid), QStringLiteral("Base URL is not valid"));
    EXPECT_EQ(server.requests().size(), sent);
}

TEST_F(ModelCatalogTest, StateAcrossLoads)
{
    const ProviderConfig first = row(ProviderKind::openaiCompatible);
    const ProviderConfig other = row(ProviderKind::openaiCompatible, std::nullopt, "other");
    server.route("/v1/models", FakeResponse::body(200, R"({"data":[]})"));
    reloadAndWait(first);
    catalog.loadIfNeeded(first); // an empty list counts as loaded
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(catalog.isLoaded(other)); // same address, another row

    server.route("/v1/models", FakeResponse::body(200, R"({"data":[{"id":"x"}]})"));
    reloadAndWait(first);
    server.route("/v1/models", FakeResponse::body(500, ""));
    reloadAndWait(first);
    // A failed reload keeps the list from the last good one and sets the error beside it.
    EXPECT_EQ(catalog.models(first), QList<ModelInfo>({{"x", {}, {}, {}, {}}}));
    EXPECT_EQ(catalog.error(first), QStringLiteral("the AI service is having trouble — try again in a few minutes"));

    reloadAndWait(other);
    EXPECT_TRUE(catalog.error(other));
    catalog.loadIfNeeded(other); // failed without a list: fetched again
    // Checked before the event loop runs again: loadIfNeeded itself must mark the row as loading
    // and clear the old error.
    EXPECT_TRUE(catalog.isLoading(other));
    EXPECT_FALSE(catalog.error(other));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !catalog.isLoading(other); }, waitMs));
    // Three reloads of the first row, one of the other, and its loadIfNeeded make five. The
    // earlier loadIfNeeded on the loaded row must have added none.
    EXPECT_EQ(server.requests().size(), 5);
}

} // namespace
