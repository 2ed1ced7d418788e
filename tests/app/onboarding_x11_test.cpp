// The real application on a private display and a fresh home: the onboarding opens by itself and walks on; its
// permission and connect pages are walked with the keyboard alone.
#include "appfixture.h"
#include "input/childprocess.h"
#include "onboarding/connectpage.h"
#include "onboarding/onboardingstate.h"
#include "onboarding/onboardingview.h"
#include "onboarding/permissionpage.h"
#include "onboarding/onboardingwindow.h"
#include "providers/providersconfig.h"
#include "support/keyboarduser.h"
#include "platform/userdefaults.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

namespace {

// The longest a wait in this file may take, from an application start to a page change. It exceeds
// the 40 seconds a single run() can block, so one stuck xdotool call does not use up a whole wait.
constexpr std::chrono::milliseconds deadline{60000};

// Runs one xdotool command to its end and returns its trimmed output. The exit code is not looked
// at: a search without a match simply gives an empty string, which waitForWindow takes as "not
// yet". The timeout tool ends a hanging xdotool after 30 seconds, ahead of the 40 seconds waited
// here.
QString run(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("timeout"), QStringList{QStringLiteral("30"), QStringLiteral("xdotool")} + arguments);
    process.waitForFinished(40000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class OnboardingX11 : public TempHomeTest {
protected:
    // The caller owns the process and must hold the pointer for as long as the application is
    // needed. The child inherits the test's environment, display included. The removed variable
    // can open the onboarding by request, which would hide a failure to open by itself.
    std::unique_ptr<ChildProcess> launchApp()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("TAVRENIX_OPEN_ONBOARDING"));
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        return std::make_unique<ChildProcess>(QStringLiteral(TVX_APP), QStringList(), environment);
    }
    /// The id of the visible onboarding window, once it shows.
    QString waitForWindow(const QString &title)
    {
        // xdotool prints one id per line and the first is taken. After a timeout the id is still
        // empty, so the caller has to check it before using it.
        QString id;
        waitFor([&] {
            id = run({"search", "--onlyvisible", "--name", title}).section(QLatin1Char('\n'), 0, 0);
            return !id.isEmpty();
        }, deadline);
        return id;
    }
    // Follows the other process through the step it stores. The isValid() check matters for step
    // 0: a missing value also converts to 0 and would pass before the application had written
    // anything.
    static bool waitForStep(int step)
    {
        return waitFor([&] {
            const QVariant stored = platform::UserDefaults::value(platform::DefaultsKey::onboardingResumeStep);
            return stored.isValid() && stored.toInt() == step;
        }, deadline);
    }
    /// Presses Return in the window: its default button, Next.
    static void pressNext(const QString &window)
    {
        // The key command names no window and goes to whichever has the focus, so --sync holds
        // back until this window is active. Without it Return could land elsewhere.
        run({"windowactivate", "--sync", window});
        run({"key", "Return"});
    }
    static void screenshot(const QString &window, const QString &name)
    {
        // Lets the slide and the entrances come to rest first.
        QTest::qWait(1500);
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(window.toULongLong());
        const QDir folder(QStringLiteral(TVX_SCREENSHOTS));
        QDir().mkpath(folder.path());
        // A failed save is reported, but the walk goes on to the remaining pages.
        EXPECT_TRUE(shot.save(folder.filePath(name)));
    }
};

TEST_F(OnboardingX11, AFreshHomeOpensTheOnboardingAndThePermissionPageLetsTheUserOn)
{
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("vi")}) {
        for (const QString &look : {QStringLiteral("light"), QStringLiteral("dark")}) {
            SCOPED_TRACE((language + QLatin1Char(' ') + look).toStdString());
            // Each of the four rounds needs an empty home: the step stored by the round before
            // would make the walkthrough resume at its end instead of on page 0. Language and
            // appearance are written before the launch, so that the application starts with them.
            QDir(home()).removeRecursively();
            QDir().mkpath(home());
            platform::UserDefaults::setValue(platform::DefaultsKey::language, language);
            platform::UserDefaults::setValue(platform::DefaultsKey::appearance, look);
            auto app = launchApp();
            const QString title = language == QStringLiteral("en") ? QStringLiteral("Welcome to Tavrenix")
                                                                   : QStringLiteral("Chào mừng đến Tavrenix");
            const QString window = waitForWindow(title);
            ASSERT_FALSE(window.isEmpty()) << "the onboarding did not open by itself";
            ASSERT_TRUE(waitForStep(0));
            // The look comes before the language: the dark Vietnamese round names its first
            // picture x11-onboarding-0-dark-vi.png.
            const QString suffix = QStringLiteral("-%1-%2.png").arg(look, language);
            screenshot(window, QStringLiteral("x11-onboarding-0") + suffix);
            pressNext(window);
            ASSERT_TRUE(waitForStep(1));
            screenshot(window, QStringLiteral("x11-onboarding-1") + suffix);
            // Next stays disabled unless the permission shows as granted.
            pressNext(window);
            ASSERT_TRUE(waitForStep(2)) << "Next stayed disabled on the permission page";
            // Starts at the page already reached. The last page is pictured too, but Next is not
            // pressed there, as no further step would follow.
            for (int step = 2; step <= onboarding::OnboardingState::lastPage; ++step) {
                screenshot(window, QStringLiteral("x11-onboarding-%1").arg(step) + suffix);
                if (step < onboarding::OnboardingState::lastPage) {
                    pressNext(window);
                    ASSERT_TRUE(waitForStep(step + 1));
                }
            }
        }
    }
}

/// The application in this process on the private display, its walkthrough opened by a fresh home.
class OnboardingKeyboardX11 : public AppTest {
protected:
    // Two chained xdotool commands: the first finds the active window and the second prints the
    // name of the window just found.
    static QString activeWindowName()
    {
        return run({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
    }
};

TEST_F(OnboardingKeyboardX11, ThePermissionAndConnectPagesWorkWithTheKeyboardAloneAndKeepTheFocus)
{
    using User = KeyboardUser;
    using onboarding::OnboardingState;
    // One permission is already granted, which leaves a single switch for the keyboard to turn on.
    // Both are set before the launch, so the page starts out in that state.
    permissions.accessibility = true;
    permissions.assistiveText = false;
    // Resuming at this step opens the permission page directly, with no walk through the first
    // page.
    platform::UserDefaults::setValue(platform::DefaultsKey::onboardingResumeStep, int(OnboardingState::permission));
    launch();
    // Qt gives a widget the keyboard focus only in an active window, so the focus checks below
    // have to wait for this.
    ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Welcome to Tavrenix"); }, deadline));
    ASSERT_EQ(OnboardingState::shared().page(), OnboardingState::permission);

    // "Turn on" goes once the switch is on; the focus moves on to Next, not to Later.
    onboarding::PermissionPage *permissionPage = controller->onboarding().view()->permissionPage();
    ASSERT_TRUE(permissionPage);
    // The name is read from the button itself, which keeps the search independent of its wording.
    ASSERT_TRUE(User::tabTo(permissionPage->textCard()->actionButton()->accessibleName()));
    User::press({QStringLiteral("space")});
    ASSERT_TRUE(permissions.assistiveTextEnabled());
    EXPECT_EQ(User::focusName(), QStringLiteral("Next"));
    User::press({QStringLiteral("Return")});
    ASSERT_TRUE(waitFor([] { return OnboardingState::shared().page() == OnboardingState::source; }, deadline));

    // The own server: the arrows walk the choices to it, and Tab goes on to the form that appeared below.
    ASSERT_TRUE(User::tabTo(QStringLiteral("Provider")));
    // The count depends on the order of the choices: placing another one ahead of the own server
    // calls for a different number here.
    for (int choice = 0; choice < 5; ++choice)
        User::press({QStringLiteral("Right")});
    // Fetched after the arrows, since the form exists for the picked choice. The cast gives null
    // on any other page.
    auto *page = qobject_cast<onboarding::ConnectPage *>(controller->onboarding().view()->currentPage());
    ASSERT_TRUE(page && page->serverForm()) << "the own server is picked";
    EXPECT_EQ(User::focusName(), QStringLiteral("Provider"));
    User::press({QStringLiteral("Tab")});
    EXPECT_EQ(User::focusName(), QStringLiteral("Address"));
    User::type(QStringLiteral("http://127.0.0.1:11434/v1"));
    User::press({QStringLiteral("Tab")});
    EXPECT_EQ(User::focusName(), QStringLiteral("Model"));
    User::type(QStringLiteral("qwen3:8b"));
    User::press({QStringLiteral("Tab")});
    EXPECT_EQ(User::focusName(), QStringLiteral("Key"));
    // The key is left empty on purpose: the button must accept a server without one.
    User::press({QStringLiteral("Tab")});
    EXPECT_EQ(User::focusName(), QStringLiteral("Use this server"));
    User::press({QStringLiteral("space")});
    SettingsStore &store = controller->settings().store();
    ASSERT_EQ(store.providers().providers.size(), 1u);
    EXPECT_EQ(store.providers().providers[0].baseURL, QStringLiteral("http://127.0.0.1:11434/v1"));
    EXPECT_EQ(User::focusName(), QStringLiteral("Use this server")) << "the focus stays on the button that acted";

    // Next writes the server.
    ASSERT_TRUE(User::tabTo(QStringLiteral("Next")));
    User::press({QStringLiteral("space")});
    ASSERT_TRUE(waitFor([] { return OnboardingState::shared().page() == OnboardingState::role; }, deadline));
    // Read afresh from the file, so this proves the server was written and not merely held in the
    // settings' store as checked above.
    const std::vector<ProviderConfig> onDisk = ProvidersConfig::load().providers;
    ASSERT_EQ(onDisk.size(), 1u);
    EXPECT_EQ(onDisk[0].baseURL, QStringLiteral("http://127.0.0.1:11434/v1"));
    EXPECT_EQ(onDisk[0].model, QStringLiteral("qwen3:8b"));
}

} // namespace
