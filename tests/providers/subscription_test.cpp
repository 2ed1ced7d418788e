/*
 * Drives the subscription client against a loopback gateway, from decoding accounts and plans to
 * signing in and out. A token moves in steps that the tests keep apart: verify asks the gateway
 * and hands back an account without publishing it, adopt stores the token and publishes the
 * account, refresh replaces the account or sets an error while the token stays, and signOut drops
 * the token. Answers arrive through the event loop, so the tests wait for a callback or a request
 * before they check.
 */
#include "model/language.h"
#include "providers/subscription.h"
#include "support/loopbackgateway.h"
#include "support/temphome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {

constexpr int waitMs = 20000;

// Most account cases below are made by changing this text; its extra member shows that unknown
// names are ignored.
const QByteArray fullAccount = R"({"email":"an@example.com","name":"An","avatar_url":"","plan":"Pro","status":"active",
    "remaining":120,"monthly_credits":500,"period_end":"2026-12-31T23:59:59Z","cancel_at_period_end":false,
    "payment_failed":true,"manage_url":"https://billing.example/x","extra":1,
    "tiers":[{"code":"fast","name":"Fast","description":"Quick","credit_cost":1}]})";

class SubscriptionTest : public TempHomeTest, protected LoopbackGateway {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The address as a user may write it, with a trailing slash.
        qputenv("TAVRENIX_GATEWAY", server.baseUrl().toUtf8() + "/");
    }
    // The error texts and plan names are compared in English, so a test that switched the language
    // must not leave it behind.
    void TearDown() override
    {
        Language::setResolved(Language::english);
        TempHomeTest::TearDown();
    }
    // A failed ASSERT here returns from this helper only; the calling test goes on to its own
    // checks.
    void refreshAndWait()
    {
        bool done = false;
        subscription.refresh([&] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, waitMs));
    }
    void loadPlansAndWait()
    {
        bool done = false;
        subscription.loadPlans([&] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, waitMs));
    }
};

TEST_F(SubscriptionTest, AccountDecoding)
{
    // The result has two layers: the outer one is empty when the text cannot be decoded, the inner
    // one when the gateway answered null, meaning no account.
    const auto account = Subscription::decodeAccount(fullAccount);
    ASSERT_TRUE(account && *account);
    const Account &a = **account;
    EXPECT_EQ(a.email, QStringLiteral("an@example.com"));
    EXPECT_EQ(a.monthlyCredits, 500);
    EXPECT_EQ(a.periodEnd, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59), Qt::UTC));
    EXPECT_EQ(a.paymentFailed, true);
    EXPECT_EQ(a.manageUrl, QStringLiteral("https://billing.example/x"));
    EXPECT_EQ(a.tiers, QList<Tier>({{"fast", "Fast", "Quick", 1}}));

    const auto without = [](const char *member) {
        QJsonObject object = QJsonDocument::fromJson(fullAccount).object();
        object.remove(QLatin1String(member));
        return QJsonDocument(object).toJson();
    };
    const auto with = [](const char *member, const QJsonValue &value) {
        QJsonObject object = QJsonDocument::fromJson(fullAccount).object();
        object.insert(QLatin1String(member), value);
        return QJsonDocument(object).toJson();
    };
    struct Case { const char *name; QByteArray json; bool decodes; };
    // The first case removes one member and renames two, so period_end, payment_failed and
    // manage_url are all missing at once. Times need a zone and whole seconds: an offset of +07:00
    // passes, 59.5 seconds does not.
    const Case cases[] = {
        {"optional members missing", without("period_end").replace("\"payment_failed\"", "\"x1\"").replace("\"manage_url\"", "\"x2\""), true},
        {"optional member null", with("manage_url", QJsonValue::Null), true},
        {"camel-case names", QByteArray(fullAccount).replace("monthly_credits", "monthlyCredits"), true},
        {"zone offset", with("period_end", "2026-12-31T23:59:59+07:00"), true},
        {"no tiers", without("tiers"), false},
        {"tier without cost", with("tiers", QJsonArray{QJsonObject{{"code", "a"}, {"name", "b"}, {"description", "c"}}}), false},
        {"required member null", with("name", QJsonValue::Null), false},
        {"fractional seconds", with("period_end", "2026-12-31T23:59:59.5Z"), false},
        {"date without zone", with("period_end", "2026-12-31T23:59:59"), false},
        {"credits as text", with("remaining", "120"), false},
        {"fractional credits", with("remaining", 1.5), false},
        {"array", "[]", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Subscription::decodeAccount(c.json).has_value(), c.decodes) << c.name;
    const auto null = Subscription::decodeAccount("null");
    EXPECT_TRUE(null && !*null);
}

TEST_F(SubscriptionTest, PlanNameAndInitial)
{
    struct Case { QString name, email, plan, initial, planName; };
    // The initial comes from the name, then the email, then falls back to a question mark, and is
    // upper-cased beyond ASCII: é gives É.
    const Case cases[] = {
        {"an", "x@y", "Pro", "A", "Pro"},
        {"", "ét@y", "", "É", "No plan yet"},
        {"", "", "", "?", "No plan yet"},
    };
    for (const Case &c : cases) {
        Account account;
        account.name = c.name;
        account.email = c.email;
        account.plan = c.plan;
        EXPECT_EQ(account.initial(), c.initial);
        EXPECT_EQ(account.planName(), c.planName);
    }
    Language::setResolved(Language::vietnamese);
    EXPECT_EQ(Account().planName(), QStringLiteral("Chưa có gói"));
}

TEST_F(SubscriptionTest, SignInRefreshAndSignOut)
{
    server.route("/v1/me", FakeResponse::body(200, fullAccount));
    // The outer layer tells whether the callback ran, the inner one what it brought.
    std::optional<std::optional<Account>> verified;
    subscription.verify(QStringLiteral(" \n "), [&](std::optional<Account> a) { verified = a; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return verified.has_value(); }, waitMs));
    // A blank token is answered through the callback without asking the gateway.
    EXPECT_FALSE(*verified);
    EXPECT_TRUE(server.requests().isEmpty());

    // Without the reset the next wait would end at once on the previous answer.
    verified.reset();
    subscription.verify(QStringLiteral("  tok-1\n"), [&](std::optional<Account> a) { verified = a; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return verified.has_value(); }, waitMs));
    ASSERT_TRUE(*verified);
    EXPECT_EQ(server.requests().last().header("Authorization"), "Bearer tok-1");
    EXPECT_FALSE(subscription.account()); // verifying publishes nothing
    EXPECT_FALSE(secrets.key(Subscription::managedID));

    subscription.adopt(QStringLiteral(" tok-1 "), **verified);
    EXPECT_EQ(secrets.key(Subscription::managedID), QStringLiteral("tok-1"));
    EXPECT_EQ(subscription.account(), **verified);

    struct Step { FakeResponse response; bool signedIn; std::optional<QString> error; };
    // The steps share one subscription, so each also shows what becomes of the state before it:
    // the 402 drops the adopted account, and the 200 after it brings the account back and clears
    // the error. A null answer means signed out without an error, while a 204 counts as a failure
    // although it is in the success range.
    const Step steps[] = {
        {FakeResponse::body(402, R"({"error":{"message":"no credits"}})"), false,
         "out of credits — open Settings › Plan to get a plan or see when credits renew"},
        {FakeResponse::body(200, fullAccount), true, std::nullopt},
        {FakeResponse::body(401, "{}"),  false,
         "the key is wrong or has expired — check it in Settings › Provider, or sign in again in Settings › Plan"},
        {FakeResponse::body(200, "null"), false, std::nullopt},
        {FakeResponse::body(204, ""), false, "HTTP 204: "},
        {FakeResponse::body(200, QByteArray(fullAccount).replace("59Z", "59.123Z")), false,
         "the gateway's answer could not be read"},
    };
    for (const Step &step : steps) {
        server.route("/v1/me", step.response);
        refreshAndWait();
        EXPECT_EQ(subscription.account().has_value(), step.signedIn);
        EXPECT_EQ(subscription.error(), step.error);
        EXPECT_FALSE(subscription.loading());
        EXPECT_EQ(server.requests().last().header("Authorization"), "Bearer tok-1");
        EXPECT_EQ(secrets.key(Subscription::managedID), QStringLiteral("tok-1")); // only signing out forgets it
    }

    EXPECT_TRUE(subscription.signOut());
    EXPECT_FALSE(secrets.key(Subscription::managedID));
    EXPECT_FALSE(subscription.error());
    // With no token stored, a refresh still calls back but sends nothing, so this count must not
    // move.
    const qsizetype sent = server.requests().size();
    refreshAndWait();
    EXPECT_FALSE(subscription.account());
    EXPECT_EQ(server.requests().size(), sent);
}

TEST_F(SubscriptionTest, ARefreshStillOnTheWayWhenTheSubscriptionGoesReportsNothing)
{
    // Without a token the refresh would finish without a request and nothing would be on the way.
    ASSERT_TRUE(storeToken());
    server.route("/v1/me", FakeResponse().ending(FakeResponse::End::hang));
    auto doomed = std::make_unique<Subscription>(network, secrets);
    bool reported = false;
    doomed->refresh([&] { reported = true; });
    // Waiting until the request has arrived makes sure the destruction falls in the middle of a
    // transfer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count("/v1/me") == 1; }, waitMs));
    doomed.reset(); // the transfer stops without calling into the half-destroyed owner
    // Gives queued events a chance to run, so a late callback would be seen.
    QTest::qWait(0);
    EXPECT_FALSE(reported);
}

TEST_F(SubscriptionTest, PlansLoadOnceFilled)
{
    server.route("/v1/plans", FakeResponse::body(500, ""));
    loadPlansAndWait();
    EXPECT_TRUE(subscription.plans().isEmpty());
    EXPECT_FALSE(subscription.error());

    // An empty list does not count as loaded, so the next call asks again.
    server.route("/v1/plans", FakeResponse::body(200, "[]"));
    loadPlansAndWait();
    EXPECT_TRUE(subscription.plans().isEmpty());

    server.route("/v1/plans", FakeResponse::body(200, R"([{"code":"pro","name":"Pro","price_cents":900,"monthly_credits":500}])"));
    loadPlansAndWait();
    EXPECT_EQ(subscription.plans(), QList<Plan>({{"pro", "Pro", 900, 500}}));
    EXPECT_FALSE(server.requests().last().header("Authorization").size());
    loadPlansAndWait();
    // Four calls, three requests: the last call finds the list filled and sends none.
    EXPECT_EQ(server.count("/v1/plans"), 3);

    EXPECT_FALSE(Subscription::decodePlans(R"([{"code":"pro","name":"Pro","price_cents":900}])"));
    EXPECT_FALSE(Subscription::decodePlans("null"));
}

} // namespace
