/*
 * Runs the whole application in the test process and checks how settings, the running
 * configuration, requests and sign-in links act on each other. A test first prepares what the
 * application starts from, such as saved files, stored keys or the gateway address, then calls
 * launch() and works through the controller. Results are read back from the HUD model, the
 * settings window's current section and the log. The resolved language, the gateway variable and
 * the terminating flag belong to the process, not to a test, so a change to one can reach the
 * tests that run after it.
 */
#include "app/request.h"
#include "model/presetstore.h"
#include "appfixture.h"
#include "model/language.h"
#include "model/messages.h"
#include "providers/providererror.h"
#include "providers/providerrunner.h"
#include "settings/settingsnav.h"
#include "providers/fakeaiserver.h"
#include "providers/subscription.h"

#include <QDir>
#include <QMenu>
#include <QTest>

#include <algorithm>

namespace {

using settings::SettingsNav;

class SettingsWiringTest : public AppTest {};

TEST(SettingsTabTest, OnlyTheExactMessagesOpenATab)
{
    // The messages are translated, so a comparison that works in one language could miss in the
    // other; the seven cases run in both, 14 checks in all.
    for (const Language::Value language : {Language::english, Language::vietnamese}) {
        Language::setResolved(language);
        struct Case {
            QString message;
            bool missingKey;
            std::optional<int> tab;
        };
        // Built inside the loop, after setResolved(), so that its text is in the language being
        // tested.
        const QString credits = ProviderError::http(402, {}).errorDescription();
        // The credits text appears twice: alone it opens the plan tab, but inside the message that
        // all providers failed it opens none. A search for part of the text would fail that row.
        const Case cases[] = {
            {credits, false, SettingsNav::plan},
            {ProviderRunner::signedOutMessage(), false, SettingsNav::plan},
            {ProviderError::http(401, {}).errorDescription(), false, SettingsNav::provider},
            {ProviderError::http(403, {}).errorDescription(), false, SettingsNav::provider},
            {L::missingKey(QStringLiteral("a")), true, SettingsNav::provider},
            {L::allProvidersFailed(QStringLiteral("a: ") + credits), false, std::nullopt},
            {ProviderError::http(500, {}).errorDescription(), false, std::nullopt},
        };
        for (const Case &c : cases)
            EXPECT_EQ(app::settingsTab(c.message, c.missingKey), c.tab) << c.message.toStdString();
    }
    // The loop ends in Vietnamese, and other tests in this process compare English text.
    Language::setResolved(Language::english);
}

TEST_F(SettingsWiringTest, SettingsItemOpensTheWindowAndSaveAppliesTheConfiguration)
{
    // The menu item and the HUD titles are looked up by their English words.
    Language::setResolved(Language::english);
    launch();
    QAction *item = find(controller->statusMenu(), QStringLiteral("Settings…"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    item->trigger();
    ASSERT_TRUE(waitFor([&] { return controller->settings().window() && controller->settings().window()->isVisible(); }));

    // The store holds the edits; controller->presets() is what the application runs with. The new
    // preset's id is looked up there after save() to show that the one follows the other.
    SettingsStore &store = controller->settings().store();
    const Preset added = store.addPreset();
    ASSERT_TRUE(store.save());
    EXPECT_TRUE(controller->presets().byID(added.id).has_value()) << "the running configuration follows the save";
    EXPECT_EQ(hud().model().title, QStringLiteral("Settings saved"));

    // A write that fails is reported, naming the file, and its edits stay unsaved.
    QFile::remove(ProvidersConfig::url());
    // A directory under the file's name makes the write fail. mkpath() would itself fail if a
    // plain file still stood there, so this also confirms the removal.
    ASSERT_TRUE(QDir().mkpath(ProvidersConfig::url()));
    store.addProvider(ProviderTemplate::openAI);
    EXPECT_FALSE(store.save());
    EXPECT_EQ(hud().model().title, QStringLiteral("Settings not saved"));
    EXPECT_TRUE(hud().model().subtitle.contains(QStringLiteral("providers.json")));
    EXPECT_TRUE(store.isDirty());

    // Some written, some not: the title says the save went part of the way.
    store.addPreset();
    // The provider edit is still pending and the directory still blocks its file, while the new
    // preset can be written. One success and one failure give "partly saved"; the save before had
    // only the failure and gave "not saved".
    EXPECT_FALSE(store.save());
    EXPECT_EQ(hud().model().title, QStringLiteral("Settings partly saved"));
    EXPECT_TRUE(hud().model().subtitle.contains(QStringLiteral("presets.json")));
}

TEST_F(SettingsWiringTest, ReopenShowsTheSettingsAtTheTabLastShown)
{
    // With setup complete; until then a reopen presents the onboarding.
    ASSERT_TRUE(ProvidersConfig::save({{serverRow()}}));
    storeKey(QStringLiteral("test"), QStringLiteral("sk-test"));
    launch();
    controller->settings().show(SettingsNav::shortcuts);
    // Hidden rather than closed, so the window object stays and reopen() has to bring it back with
    // its section.
    controller->settings().window()->hide();
    controller->reopen();
    ASSERT_NE(controller->settings().window(), nullptr);
    EXPECT_TRUE(controller->settings().window()->isVisible());
    EXPECT_EQ(controller->settings().nav().section(), SettingsNav::shortcuts);
}

// One preset is run against a server that answers with a different status each round. The HUD must
// offer its action just for the statuses that have a tab, and running the action must lead there.
TEST_F(SettingsWiringTest, AFailedRequestOffersTheTabThatHelps)
{
    struct Case {
        int status;
        std::optional<int> tab;
    };
    const Case cases[] = {{402, SettingsNav::plan}, {401, SettingsNav::provider}, {500, std::nullopt}};
    Preset fix = preset(QStringLiteral("fix"), QStringLiteral("f"));
    ASSERT_TRUE(PresetStore::save({fix}));
    ASSERT_TRUE(ProvidersConfig::save({{serverRow()}}));
    storeKey(QStringLiteral("test"), QStringLiteral("sk-test"));
    launch();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        // Replaces the answer of the round before, so the same preset and provider now fail with
        // this status.
        server->route("/v1/chat/completions", FakeResponse::body(c.status, R"({"error":{"message":"no"}})"));
        // Back to a section that no case expects, so that the section found at the end of the
        // round is the work of the action and not left from an earlier one.
        controller->settings().nav().setSection(SettingsNav::general);
        focusEditor(QStringLiteral("Some text."), QStringLiteral("Some text."));
        controller->run(fix, TextSource::selection);
        ASSERT_TRUE(waitFor([&] { return !controller->isRequestRunning(); }));
        EXPECT_EQ(hud().model().title, QStringLiteral("The AI couldn't do that"));
        // An assertion, not an expectation, because the action is dereferenced below; for 500 both
        // sides are false and the round ends.
        ASSERT_EQ(hud().model().action.has_value(), c.tab.has_value());
        if (!c.tab)
            continue;
        EXPECT_EQ(hud().model().action->title, QStringLiteral("Open Settings"));
        hud().model().action->run();
        EXPECT_TRUE(controller->settings().window()->isVisible());
        EXPECT_EQ(controller->settings().nav().section(), *c.tab);
    }
}

} // namespace

namespace {

// Links that must be ignored come first, then an empty token, then a real sign-in from start() to
// the new provider row.
TEST_F(SettingsWiringTest, ASignInLinkOpensThePlanTabAndSignsIn)
{
    FakeAiServer gateway;
    // Set before launch(), so that the application talks to the local server from its start.
    qputenv("TAVRENIX_GATEWAY", gateway.baseUrl().toUtf8());
    gateway.route("/v1/me", FakeResponse::body(200, R"({"email":"an@example.com","name":"An","avatar_url":"",
        "plan":"Pro","status":"active","remaining":1,"monthly_credits":10,"cancel_at_period_end":false,"tiers":[]})"));
    gateway.route("/v1/plans", FakeResponse::body(200, "[]"));
    launch();
    // A fresh home opens the onboarding, which would take the link; this is the case without it.
    if (QWidget *onboarding = controller->onboarding().window())
        onboarding->close();
    // Links that cannot sign in are not taken, so the launch that brought one fails; each is logged. Only the
    // empty token is a sign-in link, and its check fails as for any refused token.
    struct Ignored {
        const char *link;
        const char *logged;
        bool signInLink;
    };
    const char *notSignIn = "bỏ qua liên kết không phải liên kết đăng nhập";
    for (const Ignored &c : {Ignored{"tavrenix://elsewhere?token=t", notSignIn, false},
                             Ignored{"tavrenix://activate?other=t", notSignIn, false},
                             Ignored{"tavrenix://activate?token", notSignIn, false},
                             Ignored{"tavrenix://activate?token=", "liên kết đăng nhập có mã rỗng", true}}) {
        SCOPED_TRACE(c.link);
        // The log keeps growing over the loop; the lines from this index on are those of the
        // current link, and there must be exactly one.
        const qsizetype logged = logLines().size();
        EXPECT_FALSE(controller->openLink(QString::fromUtf8(c.link)));
        EXPECT_EQ(logLines().mid(logged), QStringList{QStringLiteral("Tavrenix: ") + QString::fromUtf8(c.logged)});
        // The window stays open once shown, so the one case that opens it has to be last in the
        // list.
        EXPECT_EQ(controller->settings().window() && controller->settings().window()->isVisible(), c.signInLink);
    }
    EXPECT_TRUE(waitFor([&] { return hud().model().subtitle == QStringLiteral("couldn't connect that account — try signing in again"); }));
    // The empty token is refused without asking the gateway.
    EXPECT_EQ(gateway.count("/v1/me"), 0);
    // Closed so that the wait after the real link cannot be met by the window the empty token
    // opened.
    if (QWidget *window = controller->settings().window())
        window->close();

    QList<QUrl> opened;
    // Replaced before start(), so the address is recorded instead of going to a browser.
    controller->signIn().openUrl = [&](const QUrl &url) { opened << url; };
    // Makes the link that follows the answer to a sign-in begun here; the links of the next test
    // come without one and have to be confirmed.
    controller->signIn().start();
    EXPECT_TRUE(controller->openLink(QStringLiteral("tavrenix://activate?token=tok-1")));
    ASSERT_TRUE(waitFor([&] { return controller->settings().window() && controller->settings().window()->isVisible(); }));
    EXPECT_EQ(controller->settings().nav().section(), SettingsNav::plan);
    EXPECT_TRUE(waitFor([&] { return hud().model().subtitle == QStringLiteral("Activated"); }));
    EXPECT_TRUE(std::any_of(controller->providers().providers.begin(), controller->providers().providers.end(),
                            [](const ProviderConfig &row) { return row.id == Subscription::managedID; }));
    // One address in the list: start() opened it, and handling the link opened no other.
    EXPECT_EQ(opened, QList<QUrl>{Subscription::connectURL()});
    qunsetenv("TAVRENIX_GATEWAY");
}

// A browser that sends the link again and again, or a flood of them, asks the user once and checks the
// account once; a link after that question is answered is handled again.
TEST_F(SettingsWiringTest, LinksArrivingTogetherAreMergedIntoOneQuestion)
{
    FakeAiServer gateway;
    qputenv("TAVRENIX_GATEWAY", gateway.baseUrl().toUtf8());
    gateway.route("/v1/me", FakeResponse::body(200, R"({"email":"an@example.com","name":"An","avatar_url":"",
        "plan":"Pro","status":"active","remaining":1,"monthly_credits":10,"cancel_at_period_end":false,"tiers":[]})"));
    launch();
    if (QWidget *onboarding = controller->onboarding().window())
        onboarding->close();
    int asked = 0, finished = 0;
    // The comma counts the question and then answers no. A declined link still emits finished,
    // which the waits below rely on.
    controller->signIn().confirmUnasked = [&](const QString &) { return ++asked, false; };
    QObject::connect(&controller->signIn(), &settings::GatewaySignIn::finished, [&] { ++finished; });

    // Twenty different tokens with no wait between them, so merging cannot depend on the links
    // being equal.
    for (int i = 0; i < 20; ++i)
        controller->openLink(QStringLiteral("tavrenix://activate?token=tok-%1").arg(i));
    ASSERT_TRUE(waitFor([&] { return finished >= 1; }));
    QTest::qWait(300); // time enough for any further check of the gateway to be under way
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(gateway.count("/v1/me"), 1);

    // Sent after the first question was answered, so it counts as new: asked and finished both go
    // from 1 to 2.
    controller->openLink(QStringLiteral("tavrenix://activate?token=later"));
    EXPECT_TRUE(waitFor([&] { return finished == 2; }));
    EXPECT_EQ(asked, 2);
    qunsetenv("TAVRENIX_GATEWAY");
}

// The session ending asks nothing, since nobody is there to answer, but says in the log what was not saved.
TEST_F(SettingsWiringTest, TheSessionEndingAsksNothingAndLogsUnsavedEdits)
{
    launch();
    controller->settings().show();
    controller->settings().store().addPreset();
    // A question would block here, in its own event loop.
    controller->terminate();
    EXPECT_FALSE(controller->engine().isRunning());
    EXPECT_TRUE(onboarding::OnboardingWindow::isTerminating);
    // The flag is static and terminate() has set it; left true, it would still be set for the
    // tests after this one.
    onboarding::OnboardingWindow::isTerminating = false;
    EXPECT_TRUE(std::any_of(logLines().begin(), logLines().end(),
                            [](const QString &line) { return line.contains(QStringLiteral("chưa lưu")); }))
        << logLines().join('\n').toStdString();
    EXPECT_TRUE(controller->settings().store().isDirty()) << "nothing was saved without the user";
}

} // namespace
