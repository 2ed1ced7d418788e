// The real application on a private display: a new user's first preset runs on the try-it page's own text box.
#include "input/childprocess.h"
#include "model/presetstore.h"
#include "onboarding/onboardingstate.h"
#include "onboarding/trypage.h"
#include "platform/userdefaults.h"
#include "providers/fakeaiserver.h"
#include "providers/loopbackprovider.h"
#include "settings/settingsstore.h"
#include "support/hudlog.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace {

// Runs the built application as a child process against a fake AI server and drives it with real
// key and mouse events, as a user would. The test talks to it by three routes: defaults written
// beforehand, requests the server counts, and a HUD log whose path goes through the environment.
// Defaults and the server's answer are set up before the child starts. Each later step waits for a
// visible result of the one before, up to the deadline, before it sends more input.
constexpr std::chrono::milliseconds deadline{60000};
const QByteArray completions = "/v1/chat/completions";

// Returns what xdotool printed, trimmed; a search without matches gives an empty string, which
// callers poll on. The exit code is dropped. The inner limit of 30 s ends a stuck command before
// the 40 s wait runs out.
QString xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("timeout"), QStringList{QStringLiteral("30"), QStringLiteral("xdotool")} + arguments);
    process.waitForFinished(40000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class TryItX11 : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Window titles and HUD texts are matched in English below.
        platform::UserDefaults::setValue(QStringLiteral("language"), QStringLiteral("en"));
        ASSERT_TRUE(useAsOnlyProvider(server));
    }
    // Keeps "nothing stored" apart from a stored 0, since toInt() alone would give 0 for both.
    static std::optional<int> storedStep()
    {
        const QVariant stored = platform::UserDefaults::value(platform::DefaultsKey::onboardingResumeStep);
        return stored.isValid() ? std::optional<int>(stored.toInt()) : std::nullopt;
    }

    QString hudLog() const { return path(QStringLiteral("hud.log")); }

    FakeAiServer server;
};

TEST_F(TryItX11, TheShownKeysRunAPresetOnTheBoxAndDoneFinishes)
{
    // The keys the page shows for a fresh install.
    PresetStore inUse;
    inUse.load();
    SettingsStore store(inUse);
    store.reload();
    const std::optional<onboarding::TryRoute> route = onboarding::TryPage::route(store);
    ASSERT_TRUE(route);
    // Lower case, because xdotool would hold Shift for a capital: a chord starting with "K" is
    // sent as "k".
    const QString presetKey = route->preset.chord.left(1).toLower();
    const QString sample = onboarding::TryPage::sample(Profession::office);

    // The answer comes in two pieces, the second with its leading space, so the HUD text expected
    // below also proves that they are joined in order.
    server.route(completions, FakeResponse()
                                  .then(fakeai::openAIDelta("Hey, please send me the file"))
                                  .then(fakeai::openAIDelta(" when you're done."))
                                  .then(fakeai::openAIFinish("stop")));
    // Must be stored before the child starts, so that onboarding resumes at the try-it page.
    platform::UserDefaults::setValue(platform::DefaultsKey::onboardingResumeStep, int(onboarding::OnboardingState::tryIt));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    environment.insert(QStringLiteral("TAVRENIX_HUD_LOG"), hudLog());
    ChildProcess app(QStringLiteral(TVX_APP), {}, environment);
    QString window;
    ASSERT_TRUE(waitFor([&] {
        // xdotool prints one window id per line; "123\n456" gives "123".
        window = xdotool({"search", "--onlyvisible", "--name", "Welcome to Tavrenix"}).section(QLatin1Char('\n'), 0, 0);
        return !window.isEmpty();
    }, deadline)) << "the onboarding did not open";
    xdotool({"windowactivate", "--sync", window});
    // Let the page's entrance end, then select the sentence in the box, which has the keys.
    QTest::qWait(1500);
    xdotool({"key", "ctrl+a"});
    xdotool({"key", "--delay", "80", "Alt_L", "Alt_L"});
    ASSERT_TRUE(waitForHud(hudLog(), QStringLiteral("Tavrenix"), QStringLiteral("Press one key · Esc to cancel"), deadline))
        << hudLines(hudLog()).join('\n').toStdString();
    xdotool({"key", presetKey});
    ASSERT_TRUE(waitFor([&] { return server.count(completions) == 1; }, deadline)) << "the preset did not run";
    const QJsonArray messages = server.requests().last().json().value("messages").toArray();
    // The prompt may wrap the sample in other text, so it is searched for, not compared whole.
    EXPECT_TRUE(messages.last().toObject().value("content").toString().contains(sample));

    // The answer replaces the sentence and the page shows its proof; its motion comes to rest before the shot.
    ASSERT_TRUE(waitForHud(hudLog(), route->preset.name, QStringLiteral("Hey, please send me the file when you're done."),
                           deadline))
        << hudLines(hudLog()).join('\n').toStdString();
    QTest::qWait(1500);
    const QDir folder(QStringLiteral(TVX_SCREENSHOTS));
    QDir().mkpath(folder.path());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(window.toULongLong()).save(folder.filePath("x11-tryit-proved.png")));

    // Done, at the footer's right end.
    xdotool({"mousemove", "--window", window, "655", "511", "click", "1"});
    EXPECT_TRUE(waitFor([&] { return xdotool({"search", "--onlyvisible", "--name", "Welcome to Tavrenix"}).isEmpty(); },
                        deadline));
    // Finishing has to remove the stored step; even a stored 0 would fail here.
    EXPECT_FALSE(storedStep());
}

} // namespace
