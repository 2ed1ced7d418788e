/*
 * Runs the application's controller inside the test process and checks when the walkthrough opens,
 * which page it resumes on and how it ties in with the tray menu, the settings window, the notice
 * and the AI requests. Tests that need an earlier state write defaults, providers, keys or presets
 * before launch(), because the start decides from them whether a window opens. When providers
 * change behind a running controller, reloadConfig() has to follow. Destroying the controller and
 * launching again stands for a restart, with the saved state carried over. An environment variable
 * and static window flags outlive any controller, so the fixture resets them around the tests.
 */
#include "appfixture.h"

#include "design/buttons.h"
#include "design/containers.h"
#include "design/motion.h"
#include "model/config.h"
#include "model/presetstore.h"
#include "onboarding/connectpage.h"
#include "onboarding/onboardingview.h"
#include "onboarding/onboardingstate.h"
#include "onboarding/onboardingwindow.h"
#include "platform/userdefaults.h"
#include "providers/fakeaiserver.h"
#include "providers/providersconfig.h"
#include "presentation/hud.h"
#include "providers/secrets.h"

#include <QLabel>
#include <QMenu>
#include <QShortcut>

using onboarding::OnboardingState;
using onboarding::OnboardingWindow;
namespace UserDefaults = platform::UserDefaults;
namespace Key = platform::DefaultsKey;

namespace {

class OnboardingWiringTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        qunsetenv("TAVRENIX_OPEN_ONBOARDING");
        // Static members keep their values between tests in one process, and the tests that quit
        // leave this one true.
        OnboardingWindow::isTerminating = false;
        OnboardingWindow::isTryStepShowing = false;
    }
    void TearDown() override
    {
        qunsetenv("TAVRENIX_OPEN_ONBOARDING");
        // Cleared before the base class tears down, so its cleanup does not run under the quitting
        // flag.
        OnboardingWindow::isTerminating = false;
        AppTest::TearDown();
    }
    // The window may not have been created yet; that counts as not shown.
    bool onboardingShown() const
    {
        const QWidget *window = controller->onboarding().window();
        return window && window->isVisible();
    }
    // Writes both parts of a working setup, a provider and its key, to storage only. A controller
    // already running learns of it through reloadConfig(). A failed ASSERT here leaves just this
    // helper, and the calling test carries on.
    void makeReady()
    {
        ASSERT_TRUE(ProvidersConfig::save({{serverRow()}}));
        storeKey(QStringLiteral("test"), QStringLiteral("sk-1"));
    }
};

TEST_F(OnboardingWiringTest, AFreshHomeOpensTheOnboardingOnItsFirstPage)
{
    launch();
    EXPECT_TRUE(onboardingShown());
    EXPECT_EQ(OnboardingState::shared().page(), OnboardingState::start);
    EXPECT_EQ(OnboardingWindow::resumeStep(), 0);
}

TEST_F(OnboardingWiringTest, APostponedOnboardingDoesNotOpenByItself)
{
    UserDefaults::setValue(Key::onboardingSnoozed, true);
    launch();
    EXPECT_FALSE(onboardingShown());
    EXPECT_TRUE(AppTest::find(controller->statusMenu(), QStringLiteral("Finish setting up")));
}

TEST_F(OnboardingWiringTest, AReadySetupOpensNoWindowUnlessAsked)
{
    makeReady();
    launch();
    EXPECT_FALSE(onboardingShown());
    // The first controller goes before the second start. The ready setup stays saved, so the
    // variable is the only difference between the two launches.
    controller.reset();
    qputenv("TAVRENIX_OPEN_ONBOARDING", "1");
    launch();
    EXPECT_TRUE(onboardingShown());
}

TEST_F(OnboardingWiringTest, TheMenuEntryAndReopenPresentTheOnboardingUntilReady)
{
    UserDefaults::setValue(Key::onboardingSnoozed, true);
    launch();
    QAction *entry = AppTest::find(controller->statusMenu(), QStringLiteral("Finish setting up"));
    ASSERT_TRUE(entry);
    entry->trigger();
    // The menu entry is given time to open the window, whereas reopen() below must have shown it
    // by the time it returns.
    ASSERT_TRUE(waitFor([&] { return onboardingShown(); }));
    // Closing it refreshes the menu.
    controller->onboarding().window()->close();
    EXPECT_FALSE(onboardingShown());
    controller->reopen();
    EXPECT_TRUE(onboardingShown());
    controller->onboarding().window()->close();

    makeReady();
    controller->reloadConfig();
    // The same call that brought up the walkthrough a few lines earlier now has to choose the
    // settings, because the setup has become ready.
    controller->reopen();
    EXPECT_FALSE(onboardingShown());
    ASSERT_NE(controller->settings().window(), nullptr);
    EXPECT_TRUE(controller->settings().window()->isVisible());
}

TEST_F(OnboardingWiringTest, APresetWithoutAnAIOpensTheConnectPage)
{
    // Postponed, so that the start opens nothing and the window seen later can only come from
    // running the preset.
    UserDefaults::setValue(Key::onboardingSnoozed, true);
    ASSERT_TRUE(PresetStore::save({preset(QStringLiteral("fix"), QStringLiteral("f"))}));
    launch();
    ASSERT_FALSE(onboardingShown());
    focusEditor(QStringLiteral("hello world"), QStringLiteral("world"));
    // The preset exists but no provider was saved, so the run has nowhere to send the selected
    // word and leads to the connect page, step 2.
    controller->run(*controller->presets().byID(QStringLiteral("fix")), TextSource::selection);
    EXPECT_TRUE(onboardingShown());
    EXPECT_EQ(OnboardingState::shared().page(), OnboardingState::source);
    EXPECT_EQ(OnboardingWindow::resumeStep(), 2);
}

TEST_F(OnboardingWiringTest, OwnKeyEventsCountOnlyWhileTheTryStepShows)
{
    makeReady();
    launch();
    // The callback must be set before it can be called. It answers anew at each call: false with
    // no window, true on the try step, false again after closing.
    ASSERT_TRUE(controller->engine().acceptsSelfEvents);
    EXPECT_FALSE(controller->engine().acceptsSelfEvents());
    UserDefaults::setValue(Key::onboardingResumeStep, OnboardingState::tryIt);
    // Presents the window although the setup is ready, on the page given by the step stored just
    // before.
    controller->presentOnboarding();
    EXPECT_TRUE(controller->engine().acceptsSelfEvents());
    controller->onboarding().window()->close();
    EXPECT_FALSE(controller->engine().acceptsSelfEvents());
}

TEST_F(OnboardingWiringTest, AKeylessServerGivenByAddressCompletesTheSetupAndServesThePresets)
{
    launch();
    ASSERT_TRUE(onboardingShown());
    onboarding::OnboardingView &view = *controller->onboarding().view();
    // Clicks Next once the animations have come to rest, then waits for the expected page. An
    // ASSERT that fails inside the lambda ends only the lambda, not the test.
    const auto next = [&](int to) {
        ASSERT_TRUE(waitFor([&] { return design::Motion::isSettled(); }));
        view.nextButton()->click();
        ASSERT_TRUE(waitFor([&] { return OnboardingState::shared().page() == to; }));
    };
    next(OnboardingState::permission);
    next(OnboardingState::source);
    auto *connect = qobject_cast<onboarding::ConnectPage *>(view.currentPage());
    ASSERT_TRUE(connect);
    connect->pick(ProviderTemplate::custom);
    // The address ends in /v1 and the application adds the rest, which gives the
    // /v1/chat/completions route served further down.
    connect->serverForm()->address()->setText(server->baseUrl() + QStringLiteral("/v1"));
    connect->serverForm()->model()->setText(QStringLiteral("local-model"));
    connect->serverForm()->useButton()->click();
    next(OnboardingState::role);
    next(OnboardingState::tryIt);
    ASSERT_TRUE(waitFor([&] { return design::Motion::isSettled(); }));
    view.doneButton()->click();
    EXPECT_FALSE(onboardingShown());
    ASSERT_EQ(ProvidersConfig::load().providers.size(), 1u);
    // No account is recorded for a server without a key, so there is none to look up when a
    // request is made.
    EXPECT_FALSE(ProvidersConfig::load().providers[0].keychainAccount);

    // The next start: set up, so no walkthrough, and opening the app again brings the settings.
    controller.reset();
    // Saved between the two controllers, so the second start loads it along with the server from
    // the walkthrough.
    ASSERT_TRUE(PresetStore::save({preset(QStringLiteral("fix"), QStringLiteral("f"))}));
    launch();
    EXPECT_TRUE(controller->isSetupComplete());
    EXPECT_FALSE(onboardingShown());
    EXPECT_FALSE(AppTest::find(controller->statusMenu(), QStringLiteral("Finish setting up")));
    controller->reopen();
    EXPECT_FALSE(onboardingShown());
    ASSERT_NE(controller->settings().window(), nullptr);
    EXPECT_TRUE(controller->settings().window()->isVisible());

    // The main road runs through the server, which is sent no key.
    server->route("/v1/chat/completions",
                  FakeResponse().then(fakeai::openAIDelta("Hello")).then(fakeai::openAIFinish("stop")));
    auto field = focusEditor(QStringLiteral("a draft"), QStringLiteral("draft"));
    controller->run(*controller->presets().byID(QStringLiteral("fix")), TextSource::selection);
    ASSERT_TRUE(waitFor([&] { return !controller->isRequestRunning(); }));
    // Only the selected word is replaced: "a draft" with "draft" selected becomes "a Hello".
    EXPECT_EQ(field->text, QStringLiteral("a Hello"));
    ASSERT_EQ(server->count("/v1/chat/completions"), 1);
    EXPECT_TRUE(server->requests().last().header("Authorization").isEmpty());
}

TEST_F(OnboardingWiringTest, WithoutATrayTheStartSaysSoAndTheOtherWaysWork)
{
    // Set before the launch, as the notice is expected right after the start.
    trayAvailable = false;
    UserDefaults::setValue(Key::onboardingResumeStep, OnboardingState::tryIt);
    launch();
    EXPECT_EQ(hud().model().title, QStringLiteral("This desktop shows no tray icons"));
    EXPECT_TRUE(hud().model().subtitle.contains(QStringLiteral("Open Tavrenix again")));
    // The walkthrough says it as well.
    ASSERT_TRUE(onboardingShown());
    bool said = false;
    // Labels on pages that are currently hidden do not count: the sentence has to stand on the
    // page the user sees.
    for (const QLabel *label : controller->onboarding().window()->findChildren<QLabel *>())
        said = said || (label->isVisibleTo(controller->onboarding().window())
                        && label->text().contains(QStringLiteral("no tray icons")));
    EXPECT_TRUE(said);
    controller->onboarding().window()->close();

    // Set up: opening it again brings the settings; the rescue key pauses and resumes; Ctrl+Q there quits.
    makeReady();
    controller->reloadConfig();
    controller->reopen();
    QWidget *settings = controller->settings().window();
    ASSERT_TRUE(settings && settings->isVisible());
    ASSERT_TRUE(controller->engine().isRunning());
    // One key does both: the first press stops the running engine and the second starts it again.
    hotKey.press();
    EXPECT_FALSE(controller->engine().isRunning());
    hotKey.press();
    EXPECT_TRUE(controller->engine().isRunning());
    QShortcut *quitKey = nullptr;
    for (QShortcut *shortcut : settings->findChildren<QShortcut *>())
        if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::Key_Q))
            quitKey = shortcut;
    ASSERT_TRUE(quitKey);
    // The signal is emitted directly, so the check does not depend on which window has the focus.
    // The flag shows that quitting has begun.
    emit quitKey->activated();
    EXPECT_TRUE(OnboardingWindow::isTerminating);
}

TEST_F(OnboardingWiringTest, WithoutATrayAnUnfinishedSetupCanAlwaysBeReachedAndQuit)
{
    trayAvailable = false;
    launch();
    ASSERT_TRUE(onboardingShown()) << "setup is not finished";
    QShortcut *quitKey = nullptr;
    for (QShortcut *shortcut : controller->onboarding().window()->findChildren<QShortcut *>())
        if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::Key_Q))
            quitKey = shortcut;
    ASSERT_TRUE(quitKey) << "Ctrl+Q quits from the walkthrough";

    // Closed, by Later or by the window manager: the notice comes back, saying how to return and quit.
    for (const bool later : {true, false}) {
        SCOPED_TRACE(later ? "Later" : "closed");
        // Hidden first, so a notice seen at the end of the round can only come from this way of
        // closing. The second round also needs the window presented again, since the first one
        // closed it.
        presentation::HUD::shared().hide();
        controller->presentOnboarding();
        ASSERT_TRUE(onboardingShown());
        if (later)
            controller->onboarding().view()->laterButton()->click();
        else
            controller->onboarding().window()->close();
        EXPECT_TRUE(hud().shown());
        EXPECT_EQ(hud().model().title, QStringLiteral("This desktop shows no tray icons"));
        EXPECT_TRUE(hud().model().subtitle.contains(QStringLiteral("Open Tavrenix again")));
    }

    // Launching again opens the settings, where Ctrl+Q quits, though the setup is still not finished.
    controller->reopen();
    QWidget *settings = controller->settings().window();
    ASSERT_TRUE(settings && settings->isVisible());
    EXPECT_FALSE(onboardingShown());

    controller->presentOnboarding();
    for (QShortcut *shortcut : controller->onboarding().window()->findChildren<QShortcut *>())
        if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::Key_Q))
            emit shortcut->activated();
    EXPECT_TRUE(OnboardingWindow::isTerminating);
}

TEST_F(OnboardingWiringTest, QuittingWithTheOnboardingOpenKeepsItsPage)
{
    launch();
    ASSERT_TRUE(onboardingShown());
    OnboardingState::shared().setPage(OnboardingState::permission);
    // Quitting comes before the close: a window closed while the application terminates must leave
    // the stored step at 1, the permission page, for the next start.
    controller->quit();
    EXPECT_TRUE(OnboardingWindow::isTerminating);
    controller->onboarding().window()->close();
    EXPECT_EQ(OnboardingWindow::resumeStep(), 1);
}

} // namespace

namespace {

TEST_F(OnboardingWiringTest, ASignInLinkComesBackToTheOpenOnboarding)
{
    // An unreachable gateway: the link's token is only turned down.
    qputenv("TAVRENIX_GATEWAY", "http://127.0.0.1:9");
    launch();
    ASSERT_TRUE(onboardingShown());
    // The answer is fixed to no, so the test does not wait for anyone's reply.
    controller->signIn().confirmUnasked = [](const QString &) { return false; };
    controller->openLink(QStringLiteral("tavrenix://activate?token=tok-1"));
    EXPECT_TRUE(onboardingShown());
    // The settings may never have been created here, so a null window and a hidden one both pass.
    const QWidget *settings = controller->settings().window();
    EXPECT_FALSE(settings && settings->isVisible());
    // The fixture resets only its own variable, so this one is removed here to keep it from later
    // tests.
    qunsetenv("TAVRENIX_GATEWAY");
}

} // namespace
