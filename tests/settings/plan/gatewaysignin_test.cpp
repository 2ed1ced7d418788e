/*
 * Takes sign-in links through the whole path, from picking the token out of the link to the
 * account being adopted. A token is checked against a fake gateway, and the user may be asked
 * before it replaces another account or when it arrives without a recent start. An activated
 * sign-in then shows in the stored secret, the saved provider row, the HUD and the sound. Each
 * case gets a new Rig, which holds a clock the test moves by hand and records the questions put to
 * the user. The HUD is shared by the process, so cases that read it clear it first.
 */
#include "model/language.h"
#include "model/presetstore.h"
#include "presentation/hud.h"
#include "providers/providersconfig.h"
#include "support/signinrig.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QDir>

using settings::GatewaySignIn;
using Outcome = GatewaySignIn::Outcome;
using namespace std::chrono_literals;

namespace {

QByteArray accountJson(const QString &email)
{
    return QStringLiteral(R"({"email":"%1","name":"","avatar_url":"","plan":"Pro","status":"active","remaining":1,
        "monthly_credits":10,"cancel_at_period_end":false,"tiers":[]})").arg(email).toUtf8();
}

const QString ownEmail = QStringLiteral("me@example.com");
const QString otherEmail = QStringLiteral("mallory@example.com");

/// Everything a sign-in touches, fresh for each case.
struct Rig : SignInRig {
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    QStringList asked;

    Rig(bool switchAnswer, bool unaskedAnswer)
    {
        loadSettings();
        // The callbacks hold this, so a Rig must stay where it was built and not be copied or
        // moved.
        signIn.now = [this] { return now; };
        signIn.confirmSwitch = [this, switchAnswer](const QString &current, const QString &incoming) {
            asked << QStringLiteral("switch %1 -> %2").arg(current, incoming);
            return switchAnswer;
        };
        signIn.confirmUnasked = [this, unaskedAnswer](const QString &incoming) {
            asked << QStringLiteral("unasked ") + incoming;
            return unaskedAnswer;
        };
    }

    std::optional<Outcome> run(const QString &token)
    {
        std::optional<Outcome> outcome;
        // Connected before signIn is called, so an outcome reported during that call is caught
        // too. The connection lasts as long as signIn and writes to this call's local, so use one
        // run per Rig.
        QObject::connect(&signIn, &GatewaySignIn::finished, &signIn, [&](Outcome o) { outcome = o; });
        signIn.signIn(token);
        waitFor([&] { return outcome.has_value(); });
        return outcome;
    }
    bool managedRowSaved() const
    {
        // Loads the file anew instead of asking the store, so a row that was added but not saved
        // doesn't count.
        for (const ProviderConfig &row : ProvidersConfig::load().providers) {
            if (row.id == Subscription::managedID)
                return true;
        }
        return false;
    }
};

class GatewaySignInTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        Language::setResolved(Language::english);
    }
    QString hudSubtitle() const { return presentation::HUD::shared().state().model().subtitle; }
    void clearHud() const
    {
        // An empty model wipes the subtitle left by an earlier case, which could otherwise pass
        // for this one's.
        presentation::HUD::shared().show(presentation::HUDModel{});
    }
};

} // namespace

TEST_F(GatewaySignInTest, OnlyTheActivateHostWithATokenItemIsASignInLink)
{
    // The result has three forms: a token, an empty token for "token=", and nothing when the link
    // is no sign-in link, as with "token" without an equals sign. The first token item wins and is
    // percent-decoded, so a%2Bb%20c gives "a+b c". The scheme isn't looked at, while the host must
    // match exactly, capitals included.
    const struct {
        const char *link;
        std::optional<QString> token;
    } cases[] = {
        {"tavrenix://activate?token=abc", QStringLiteral("abc")},
        {"tavrenix://activate/any/path?x=1&token=a%2Bb%20c&token=second", QStringLiteral("a+b c")},
        {"other-scheme://activate?token=abc", QStringLiteral("abc")},
        {"tavrenix://activate?token=", QString()},
        {"tavrenix://Activate?token=abc", std::nullopt},
        {"tavrenix://activated?token=abc", std::nullopt},
        {"tavrenix://open?token=abc", std::nullopt},
        {"tavrenix://activate", std::nullopt},
        {"tavrenix://activate?tokens=abc", std::nullopt},
        {"tavrenix://activate?token", std::nullopt},
        {"tavrenix:activate?token=abc", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(GatewaySignIn::tokenIn(QString::fromLatin1(c.link)), c.token);
    }
}

TEST_F(GatewaySignInTest, LinksAreCheckedAndAdoptedOnlyWhenTheyAreExpectedOrAgreedTo)
{
    // tokenOnly means a token is stored but its account hasn't been fetched, so the sign-in has to
    // find out whose it is before it can compare.
    enum class Before { nothing, signedIn, tokenOnly };
    const struct Case {
        const char *name;
        Before before;
        // The cases at 9 and 11 minutes lie either side of the limit for a recent start: at 9
        // nothing is asked, at 11 the unasked question comes up.
        std::optional<std::chrono::minutes> startedAgo; // absent: this application opened no sign-in page
        QString token;
        int status;          // the gateway's answer to the link's token
        QString incoming;    // whose account that is
        // A recent start doesn't excuse an account switch: with one minute gone and another
        // account signed in, the switch question is still asked.
        bool switchAnswer;
        bool unaskedAnswer;
        Outcome outcome;
        QStringList asked;
        QString storedAfter; // empty: none
    } cases[] = {
        {"token rejected", Before::nothing, 1min, QStringLiteral("tok-4f1c9"), 401, ownEmail, true, true, Outcome::rejected, {}, {}},
        {"empty token", Before::nothing, 1min, QString(), 200, ownEmail, true, true, Outcome::rejected, {}, {}},
        {"expected sign-in", Before::nothing, 9min, QStringLiteral(" tok-4f1c9\n"), 200, ownEmail, true, true,
         Outcome::activated, {}, QStringLiteral("tok-4f1c9")},
        {"same account again", Before::signedIn, std::nullopt, QStringLiteral("tok-4f1c9"), 200, ownEmail, false, false,
         Outcome::activated, {}, QStringLiteral("tok-4f1c9")},
        {"other account declined", Before::signedIn, 1min, QStringLiteral("tok-4f1c9"), 200, otherEmail, false, false,
         Outcome::declined, {QStringLiteral("switch me@example.com -> mallory@example.com")}, QStringLiteral("old")},
        {"other account accepted", Before::signedIn, 1min, QStringLiteral("tok-4f1c9"), 200, otherEmail, true, false,
         Outcome::activated, {QStringLiteral("switch me@example.com -> mallory@example.com")}, QStringLiteral("tok-4f1c9")},
        {"stored token, account fetched first", Before::tokenOnly, std::nullopt, QStringLiteral("tok-4f1c9"), 200, ownEmail,
         false, false, Outcome::activated, {}, QStringLiteral("tok-4f1c9")},
        {"no sign-in started, declined", Before::nothing, std::nullopt, QStringLiteral("tok-4f1c9"), 200, otherEmail, true, false,
         Outcome::declined, {QStringLiteral("unasked mallory@example.com")}, {}},
        {"sign-in started too long ago, declined", Before::nothing, 11min, QStringLiteral("tok-4f1c9"), 200, otherEmail, true,
         false, Outcome::declined, {QStringLiteral("unasked mallory@example.com")}, {}},
        {"no sign-in started, accepted", Before::nothing, std::nullopt, QStringLiteral("tok-4f1c9"), 200, ownEmail, false, true,
         Outcome::activated, {QStringLiteral("unasked me@example.com")}, QStringLiteral("tok-4f1c9")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before saved. It has to come before the Rig, whose constructor
        // loads the settings.
        QDir(configFolder()).removeRecursively();
        Rig rig(c.switchAnswer, c.unaskedAnswer);
        if (c.before != Before::nothing) {
            ASSERT_TRUE(rig.storeToken(QStringLiteral("old")));
            rig.server.route("/v1/me", FakeResponse::body(200, accountJson(ownEmail)));
            if (c.before == Before::signedIn) {
                bool done = false;
                rig.subscription.refresh([&] { done = true; });
                ASSERT_TRUE(waitFor([&] { return done; }));
                ASSERT_TRUE(rig.subscription.account());
            }
        }
        if (c.startedAgo) {
            rig.signIn.start();
            EXPECT_EQ(rig.opened, QList<QUrl>{Subscription::connectURL()});
            // start() has noted the time as now stood, so moving the clock on afterwards makes the
            // start that many minutes old.
            rig.now += *c.startedAgo;
        }
        // Swaps the answer to the incoming account, after the refresh above has had the old one.
        // For tokenOnly the first route stays, so both tokens lead to the same account.
        if (c.before != Before::tokenOnly)
            rig.server.route("/v1/me", FakeResponse::body(c.status, accountJson(c.incoming)));
        clearHud();

        EXPECT_EQ(rig.run(c.token), c.outcome);
        EXPECT_EQ(rig.asked, c.asked);
        EXPECT_EQ(rig.secrets.key(Subscription::managedID).value_or(QString()), c.storedAfter);
        switch (c.outcome) {
        case Outcome::activated:
            EXPECT_EQ(hudSubtitle(), QStringLiteral("Activated"));
            EXPECT_EQ(rig.subscription.account()->email, c.incoming);
            EXPECT_TRUE(rig.managedRowSaved());
            EXPECT_EQ(rig.sound.played.size(), 1);
            break;
        case Outcome::rejected:
            EXPECT_EQ(hudSubtitle(), QStringLiteral("couldn't connect that account — try signing in again"));
            EXPECT_FALSE(rig.managedRowSaved());
            break;
        // Declined: the HUD still has the empty subtitle from clearHud, and a signed-in account
        // stays as it was.
        default:
            EXPECT_EQ(hudSubtitle(), QString());
            EXPECT_FALSE(rig.managedRowSaved());
            if (c.before == Before::signedIn) {
                EXPECT_EQ(rig.subscription.account()->email, ownEmail);
            }
            break;
        }
        if (c.token.isEmpty()) {
            EXPECT_EQ(rig.server.count("/v1/me"), 0);
        }
        // Looks for part of the token, so a shortened form in the log is caught as well.
        for (const QString &line : logLines())
            EXPECT_FALSE(line.contains(QStringLiteral("4f1c9"))) << line.toStdString();
    }
}

TEST_F(GatewaySignInTest, ALinkTokenHoldingControlCharactersIsRefusedUnsent)
{
    // Decoding gives real control characters; the first link becomes a line break followed by
    // "X-Injected: 1", which would read as a header line of its own inside a request.
    for (const char *link : {"tavrenix://activate?token=tok%0D%0AX-Injected:%201", "tavrenix://activate?token=tok%0Ax",
                             "tavrenix://activate?token=tok%00x", "tavrenix://activate?token=tok%09x",
                             "tavrenix://activate?token=tok%7Fx"}) {
        SCOPED_TRACE(link);
        QDir(configFolder()).removeRecursively();
        Rig rig(true, true);
        rig.signIn.start();
        // The gateway would accept the token, so the refusal has to come from this side, before a
        // request is made.
        rig.server.route("/v1/me", FakeResponse::body(200, accountJson(ownEmail)));
        const std::optional<QString> token = GatewaySignIn::tokenIn(QString::fromLatin1(link));
        ASSERT_TRUE(token);

        EXPECT_EQ(rig.run(*token), Outcome::rejected);
        EXPECT_EQ(rig.server.count("/v1/me"), 0);
        EXPECT_FALSE(rig.secrets.key(Subscription::managedID));
        EXPECT_FALSE(rig.managedRowSaved());
    }
}

TEST_F(GatewaySignInTest, ATokenThatCannotBeStoredIsNotReportedAsActivated)
{
    Rig rig(true, true);
    rig.crypto.setMachineId(std::nullopt); // nothing can be sealed on this machine
    rig.signIn.start();
    // The gateway says yes here, so saving is the step that fails, and the account, the provider
    // row and the sound must all depend on it.
    rig.server.route("/v1/me", FakeResponse::body(200, accountJson(ownEmail)));
    clearHud();

    EXPECT_EQ(rig.run(QStringLiteral("tok-4f1c9")), Outcome::notStored);
    EXPECT_EQ(hudSubtitle(), QStringLiteral("couldn't save the sign-in on this computer — the secrets file could not be written"));
    EXPECT_EQ(presentation::HUD::shared().state().model().tone, presentation::HUDModel::Tone::failure);
    EXPECT_FALSE(rig.subscription.account());
    EXPECT_FALSE(rig.managedRowSaved());
    EXPECT_TRUE(rig.sound.played.isEmpty());
}

TEST_F(GatewaySignInTest, ASignInKeepsTheUnsavedEditsOfTheSettingsWindow)
{
    Rig rig(true, true);
    QList<Preset> presets = rig.store.presets();
    ASSERT_FALSE(presets.isEmpty());
    presets[0].name = QStringLiteral("Edited, not saved");
    rig.store.setPresets(presets);
    rig.signIn.start();
    rig.server.route("/v1/me", FakeResponse::body(200, accountJson(ownEmail)));

    EXPECT_EQ(rig.run(QStringLiteral("tok-4f1c9")), Outcome::activated);
    EXPECT_TRUE(rig.managedRowSaved());
    EXPECT_TRUE(rig.store.isDirty());
    EXPECT_EQ(rig.store.presets().first().name, QStringLiteral("Edited, not saved"));
    // A second store reads the file itself: the sign-in must write the provider row without taking
    // the preset edit to disk.
    PresetStore onDisk;
    onDisk.load();
    EXPECT_NE(onDisk.all().first().name, QStringLiteral("Edited, not saved"));
}
