#include "appfixture.h"

#include "model/config.h"
#include "onboarding/onboardingstate.h"
#include "onboarding/onboardingwindow.h"
#include "platform/userdefaults.h"
#include "providers/secrets.h"

#include <QMenu>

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
        OnboardingWindow::isTerminating = false;
        OnboardingWindow::isTryStepShowing = false;
    }
    void TearDown() override
    {
        qunsetenv("TAVRENIX_OPEN_ONBOARDING");
        OnboardingWindow::isTerminating = false;
        AppTest::TearDown();
    }
    bool onboardingShown() const
    {
        const QWidget *window = controller->onboarding().window();
        return window && window->isVisible();
    }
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
    ASSERT_TRUE(waitFor([&] { return onboardingShown(); }));
    // Closing it refreshes the menu.
    controller->onboarding().window()->close();
    EXPECT_FALSE(onboardingShown());
    controller->reopen();
    EXPECT_TRUE(onboardingShown());
    controller->onboarding().window()->close();

    makeReady();
    controller->reloadConfig();
    controller->reopen();
    EXPECT_FALSE(onboardingShown());
    ASSERT_NE(controller->settings().window(), nullptr);
    EXPECT_TRUE(controller->settings().window()->isVisible());
}

TEST_F(OnboardingWiringTest, APresetWithoutAnAIOpensTheConnectPage)
{
    UserDefaults::setValue(Key::onboardingSnoozed, true);
    ASSERT_TRUE(PresetStore::save({preset(QStringLiteral("fix"), QStringLiteral("f"))}));
    launch();
    ASSERT_FALSE(onboardingShown());
    focusEditor(QStringLiteral("hello world"), QStringLiteral("world"));
    controller->run(*controller->presets().byID(QStringLiteral("fix")), TextSource::selection);
    EXPECT_TRUE(onboardingShown());
    EXPECT_EQ(OnboardingState::shared().page(), OnboardingState::source);
    EXPECT_EQ(OnboardingWindow::resumeStep(), 2);
}

TEST_F(OnboardingWiringTest, OwnKeyEventsCountOnlyWhileTheTryStepShows)
{
    makeReady();
    launch();
    ASSERT_TRUE(controller->engine().acceptsSelfEvents);
    EXPECT_FALSE(controller->engine().acceptsSelfEvents());
    UserDefaults::setValue(Key::onboardingResumeStep, OnboardingState::tryIt);
    controller->presentOnboarding();
    EXPECT_TRUE(controller->engine().acceptsSelfEvents());
    controller->onboarding().window()->close();
    EXPECT_FALSE(controller->engine().acceptsSelfEvents());
}

TEST_F(OnboardingWiringTest, QuittingWithTheOnboardingOpenKeepsItsPage)
{
    launch();
    ASSERT_TRUE(onboardingShown());
    OnboardingState::shared().setPage(OnboardingState::permission);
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
    controller->signIn().confirmUnasked = [](const QString &) { return false; };
    controller->openLink(QStringLiteral("tavrenix://activate?token=tok-1"));
    EXPECT_TRUE(onboardingShown());
    const QWidget *settings = controller->settings().window();
    EXPECT_FALSE(settings && settings->isVisible());
    qunsetenv("TAVRENIX_GATEWAY");
}

} // namespace
