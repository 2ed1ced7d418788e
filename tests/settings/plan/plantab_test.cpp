/*
 * Shows the subscription tab against a fake gateway and checks what it offers for each state of
 * the account. A test sets the gateway's answer with signInAs, or stays signed out, then calls
 * open(), which builds the tab and waits for the replies; after that piece, button and shows look
 * into the widget tree. Pages the tab wants to open are recorded in opened instead of reaching a
 * browser. Store, subscription and sign-in come from the rig and last for the whole test, so a
 * test that opens the tab again carries on with what was loaded before.
 */
#include "design/appearancecontroller.h"
#include "design/motion.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "platform/fake/fakedesktopappearance.h"
#include "settings/plan/subscriptionsection.h"
#include "support/signinrig.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>

using settings::SubscriptionSection;

namespace {

// Tests change this text by replacing pieces of it, so "active", "tiers" and 120 must each keep
// appearing once and in this form.
const QByteArray account = R"({"email":"an@example.com","name":"An","avatar_url":"","plan":"Pro","status":"active",
    "remaining":120,"monthly_credits":500,"period_end":"2026-12-31T23:59:59Z","cancel_at_period_end":false,
    "tiers":[{"code":"fast","name":"Fast","description":"Quick answers","credit_cost":1},
             {"code":"deep","name":"Deep","description":"Careful answers","credit_cost":5}]})";
// The second code holds an ampersand and a space to check how it is encoded in the buy link.
const QByteArray plans = R"([{"code":"basic","name":"Basic","price_cents":900,"monthly_credits":1},
    {"code":"a&b c","name":"Pro","price_cents":1999,"monthly_credits":2000}])";

QByteArray with(QByteArray json, const QByteArray &from, const QByteArray &to)
{
    // Replaces every match in its own copy, so the shared text stays as it was. Without a match
    // the text comes back unchanged, with no error.
    return json.replace(from, to);
}

class PlanTabTest : public TempHomeTest, protected SignInRig {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        Language::setResolved(Language::english);
        design::Motion::setReduceMotion(true);
        server.route("/v1/plans", FakeResponse::body(200, plans));
        loadSettings();
    }
    void TearDown() override
    {
        // The tab uses the store, subscription and sign-in, so it goes first, while they and the
        // home folder are still there.
        tab.reset();
        design::Motion::setReduceMotion(false);
        appearance.apply(Appearance::light);
        Language::setResolved(Language::english);
        TempHomeTest::TearDown();
    }

    void signInAs(const QByteArray &json)
    {
        // Stores the token and sets the reply; the tab asks for it when it is shown. A failed
        // ASSERT leaves this helper, not the calling test.
        ASSERT_TRUE(storeToken());
        server.route("/v1/me", FakeResponse::body(200, json));
    }
    /// Shows the tab and waits until both of its questions to the gateway have been answered.
    SubscriptionSection &open()
    {
        tab = std::make_unique<SubscriptionSection>(store, subscription, signIn);
        tab->openUrl = [this](const QUrl &url) { opened << url; };
        tab->resize(640, 720);
        // Works out, before showing, how many account requests there should be: one more than so
        // far if a token is stored, otherwise no more. After one earlier request with a token that
        // is 2. Waiting on loading() alone could succeed before the request has started.
        const int asked = server.count("/v1/me") + (secrets.key(Subscription::managedID) ? 1 : 0);
        tab->show();
        EXPECT_TRUE(waitFor([&] { return server.count("/v1/me") >= asked && !subscription.loading() && !subscription.plans().isEmpty(); }));
        QCoreApplication::processEvents();
        return *tab;
    }
    QWidget *piece(const char *name) const { return tab->findChild<QWidget *>(QLatin1String(name)); }
    QAbstractButton *button(const QString &title) const
    {
        for (QAbstractButton *b : tab->findChildren<QAbstractButton *>()) {
            if (b->accessibleName() == title)
                return b;
        }
        return nullptr;
    }
    bool shows(const QString &text) const
    {
        for (QLabel *label : tab->findChildren<QLabel *>()) {
            if (label->text() == text)
                return true;
        }
        return false;
    }

    platform::FakeDesktopAppearance desktop;
    design::AppearanceController appearance{desktop};
    std::unique_ptr<SubscriptionSection> tab;
};

} // namespace

TEST_F(PlanTabTest, SignedOutInvitesToSignInAndListsThePlans)
{
    open();
    EXPECT_TRUE(piece("pitchCard"));
    EXPECT_TRUE(piece("plansCard"));
    EXPECT_FALSE(piece("accountCard"));
    EXPECT_EQ(server.count("/v1/me"), 0); // nothing to ask without a token
    EXPECT_TRUE(shows(QStringLiteral("$9.00")));
    EXPECT_TRUE(shows(QStringLiteral("$19.99")));
    EXPECT_TRUE(shows(QStringLiteral("1 credits / month")));

    button(QStringLiteral("Sign in"))->click();
    EXPECT_EQ(opened, QList<QUrl>{Subscription::connectURL()});
    EXPECT_TRUE(signIn.startedRecently());

    // Drops the sign-in address so that opened[0] and opened[1] are the two plans in order.
    opened.clear();
    const QList<QAbstractButton *> buy = tab->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buy) {
        if (b->accessibleName() == QStringLiteral("Get a plan"))
            b->click();
    }
    ASSERT_EQ(opened.size(), 2);
    // The code "a&b c" becomes a%26b%20c. A bare ampersand would end the plan item and begin
    // another.
    EXPECT_EQ(opened[1].toString(QUrl::FullyEncoded), server.baseUrl() + QStringLiteral("/buy?plan=a%26b%20c"));
}

TEST_F(PlanTabTest, SignedInShowsTheAccountItsTiersAndActions)
{
    signInAs(account);
    open();
    EXPECT_TRUE(piece("accountCard"));
    EXPECT_TRUE(piece("tiersCard"));
    EXPECT_TRUE(piece("footer"));
    EXPECT_TRUE(piece("currentDot"));
    EXPECT_FALSE(piece("plansCard")); // a current plan needs no offer
    EXPECT_TRUE(shows(QStringLiteral("120 of 500 credits left")));
    EXPECT_TRUE(shows(QStringLiteral("5 credits per run")));
    EXPECT_TRUE(shows(QStringLiteral("Careful answers")));
    const auto *bar = tab->findChild<settings::CreditsBar *>();
    ASSERT_TRUE(bar);
    // 120 of 500 credits is 0.24.
    EXPECT_DOUBLE_EQ(bar->fraction(), 0.24);
    EXPECT_EQ(server.requests().last().header("Authorization").isEmpty(), true); // the plans go unsigned
}

TEST_F(PlanTabTest, StatusAndPaymentDecideTheDotAndThePlanOffer)
{
    // Status is matched with its capitals, so "Active" isn't current, while "trialing" is. A
    // past-due account gets the plan offer unless payment_failed is true, which brings the card
    // update instead.
    const struct {
        QByteArray status;
        const char *payment;
        bool current, offer, updateCard;
    } cases[] = {
        {"trialing", "", true, false, false},
        {"Active", "", false, true, false},
        {"past_due", "", false, true, false},
        {"past_due", R"("payment_failed":false,)", false, true, false},
        {"past_due", R"("payment_failed":true,)", false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status.toStdString() + c.payment);
        // Puts in the status, then slips the payment fragment in before "tiers". The fragment
        // carries its own comma, so an empty one leaves valid JSON, and the last case gives
        // "payment_failed":true,"tiers".
        signInAs(with(with(account, "\"active\"", "\"" + c.status + "\""), "\"tiers\"", QByteArray(c.payment) + "\"tiers\""));
        open();
        EXPECT_EQ(piece("currentDot") != nullptr, c.current);
        EXPECT_EQ(piece("plansCard") != nullptr, c.offer);
        EXPECT_EQ(button(QStringLiteral("Update card")) != nullptr, c.updateCard);
    }
}

TEST_F(PlanTabTest, ARefusedOrUnpaidAccountShowsTheSignedOutStateAndKeepsTheToken)
{
    for (const int status : {401, 402}) {
        SCOPED_TRACE(status);
        signInAs(account);
        // Replaces the good reply that signInAs just set. The refusal changes what is shown, but
        // the token stays stored.
        server.route("/v1/me", FakeResponse::body(status, R"({"error":{"message":"no"}})"));
        open();
        EXPECT_TRUE(piece("pitchCard"));
        EXPECT_FALSE(piece("accountCard"));
        EXPECT_EQ(secrets.key(Subscription::managedID), QStringLiteral("tok-1"));
    }
}

TEST_F(PlanTabTest, EachShowingAsksAgain)
{
    signInAs(account);
    open();
    EXPECT_EQ(server.count("/v1/me"), 1);
    tab->hide();
    server.route("/v1/me", FakeResponse::body(200, with(account, "120", "7")));
    tab->show();
    ASSERT_TRUE(waitFor([&] { return server.count("/v1/me") == 2 && !subscription.loading(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows(QStringLiteral("7 of 500 credits left")));
    EXPECT_EQ(server.count("/v1/plans"), 1); // the plans, once loaded, stay
}

TEST_F(PlanTabTest, OnlyWebAddressesFromTheGatewayAreOpenedOrLoaded)
{
    // The http and https addresses are used as given; the others fall back to the account page, as
    // does an account with no address at all.
    const struct {
        const char *manage;
        bool own;
    } cases[] = {
        {"https://billing.example/manage", true},
        {"http://billing.example/manage", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"tavrenix://activate?token=x", false},
        {"not an address", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.manage);
        Account a;
        a.manageUrl = QString::fromLatin1(c.manage);
        EXPECT_EQ(SubscriptionSection::manageAddress(a), c.own ? QUrl(a.manageUrl.value()) : Subscription::accountURL());
    }
    Account none;
    EXPECT_EQ(SubscriptionSection::manageAddress(none), Subscription::accountURL());

    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    server.route("/pic.png", FakeResponse::body(200, png, "image/png"));
    settings::Avatar loaded(server.baseUrl() + QStringLiteral("/pic.png"), QStringLiteral("A"), network);
    EXPECT_TRUE(waitFor([&] { return loaded.hasPicture(); }));
    for (const char *url : {"file:///etc/hostname", "", "ftp://127.0.0.1/pic.png"}) {
        settings::Avatar initial(QString::fromLatin1(url), QStringLiteral("A"), network);
        EXPECT_FALSE(initial.hasPicture());
    }
    EXPECT_EQ(server.count("/pic.png"), 1);
}

TEST_F(PlanTabTest, RemovalSignsOutAndSavesOnlyTheRemovalKeepingUnsavedEdits)
{
    signInAs(account);
    // Saved before the edit below, so the file has a provider row to remove and the preset change
    // is still unsaved.
    store.saveChange([](SettingsStore &s) { s.ensureSubscriptionProvider(); });
    QList<Preset> presets = store.presets();
    presets[0].name = QStringLiteral("Edited, not saved");
    store.setPresets(presets);
    open();

    button(QStringLiteral("Remove from this computer"))->click();
    EXPECT_FALSE(secrets.key(Subscription::managedID));
    // The secret is gone when click() returns, but the tab may redraw later, so the pitch card is
    // waited for.
    EXPECT_TRUE(waitFor([&] { return piece("pitchCard") != nullptr; }));
    for (const ProviderConfig &row : ProvidersConfig::load().providers)
        EXPECT_NE(row.id, Subscription::managedID);
    PresetStore onDisk;
    onDisk.load();
    EXPECT_NE(onDisk.all().first().name, QStringLiteral("Edited, not saved"));
    EXPECT_TRUE(store.isDirty());
    EXPECT_EQ(store.presets().first().name, QStringLiteral("Edited, not saved"));
    // The row must be gone from the store in memory too, or the next save would bring it back.
    for (const ProviderConfig &row : store.providers().providers)
        EXPECT_NE(row.id, Subscription::managedID);
}

TEST_F(PlanTabTest, EveryControlIsNamed)
{
    signInAs(with(with(account, "\"active\"", "\"past_due\""), "\"tiers\"", "\"payment_failed\":true,\"tiers\""));
    open();
    for (QAbstractButton *b : tab->findChildren<QAbstractButton *>())
        EXPECT_FALSE(b->accessibleName().isEmpty()) << b->metaObject()->className();
}

TEST_F(PlanTabTest, Screenshots)
{
    const QDir folder(QStringLiteral(TVX_SCREENSHOTS));
    QDir().mkpath(folder.path());
    for (const Appearance::Value look : {Appearance::light, Appearance::dark}) {
        for (const Language::Value language : {Language::english, Language::vietnamese}) {
            appearance.apply(look);
            Language::setResolved(language);
            const QString suffix = QStringLiteral("%1-%2.png")
                                       .arg(look == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                            language == Language::english ? QStringLiteral("en") : QStringLiteral("vi"));
            // The round before left a token, so sign out to get the first picture. In the first
            // round there is none, and signing out must still succeed.
            ASSERT_TRUE(subscription.signOut());
            open();
            ASSERT_TRUE(waitFor([] { return design::Motion::isSettled(); }));
            EXPECT_TRUE(tab->grab().save(folder.filePath(QStringLiteral("plan-signed-out-") + suffix)));
            signInAs(with(with(account, "\"active\"", "\"past_due\""), "\"tiers\"", "\"payment_failed\":true,\"tiers\""));
            open();
            ASSERT_TRUE(waitFor([] { return design::Motion::isSettled(); }));
            EXPECT_TRUE(tab->grab().save(folder.filePath(QStringLiteral("plan-signed-in-") + suffix)));
        }
    }
}
