// The real application on a private display and a fresh home: the onboarding opens by itself and walks on.
#include "input/childprocess.h"
#include "onboarding/onboardingstate.h"
#include "platform/userdefaults.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

namespace {

constexpr std::chrono::milliseconds deadline{60000};

QString run(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("timeout"), QStringList{QStringLiteral("30"), QStringLiteral("xdotool")} + arguments);
    process.waitForFinished(40000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class OnboardingX11 : public TempHomeTest {
protected:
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
        QString id;
        waitFor([&] {
            id = run({"search", "--onlyvisible", "--name", title}).section(QLatin1Char('\n'), 0, 0);
            return !id.isEmpty();
        }, deadline);
        return id;
    }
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
        EXPECT_TRUE(shot.save(folder.filePath(name)));
    }
};

TEST_F(OnboardingX11, AFreshHomeOpensTheOnboardingAndThePermissionPageLetsTheUserOn)
{
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("vi")}) {
        for (const QString &look : {QStringLiteral("light"), QStringLiteral("dark")}) {
            SCOPED_TRACE((language + QLatin1Char(' ') + look).toStdString());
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
            const QString suffix = QStringLiteral("-%1-%2.png").arg(look, language);
            screenshot(window, QStringLiteral("x11-onboarding-0") + suffix);
            pressNext(window);
            ASSERT_TRUE(waitForStep(1));
            screenshot(window, QStringLiteral("x11-onboarding-1") + suffix);
            // Next stays disabled unless the permission shows as granted.
            pressNext(window);
            ASSERT_TRUE(waitForStep(2)) << "Next stayed disabled on the permission page";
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

} // namespace
