// The real application on a private display: a real Qt text field, keys pressed with xdotool, answers
// streamed from a loopback AI server, configuration in a temporary home.
#include "design/appearancecontroller.h"
#include "design/buttons.h"
#include "design/motion.h"
#include "input/childprocess.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "platform/fake/fakedesktopappearance.h"
#include "platform/linux/opensslmachinecrypto.h"
#include "platform/userdefaults.h"
#include "providers/fakeaiserver.h"
#include "providers/loopbackprovider.h"
#include "providers/providererror.h"
#include "providers/providersconfig.h"
#include "providers/secrets.h"
#include "providers/subscription.h"
#include "settings/providers/keybuttons.h"
#include "settings/providers/providerdetail.h"
#include "settings/providers/providerssection.h"
#include "settings/settingswindow.h"
#include "support/hudlog.h"
#include "support/temphome.h"
#include "support/waitfor.h"
#include "support/xdotool.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <functional>
// GLib names a member "signals", which Qt defines away.
#undef signals
#include <atspi/atspi.h>

namespace {

constexpr int deadlineMs = 60000;
constexpr std::chrono::milliseconds deadline{deadlineMs};
const QByteArray completions = "/v1/chat/completions";

/// Polls for a visible window with this name, keeping the event loop (and the loopback server) running.
bool windowAppears(const QString &name)
{
    return waitFor([&] { return xdotool({"search", "--onlyvisible", "--name", name}) == 0; }, deadline);
}

/// Polls until no visible window has this name.
bool windowGoes(const QString &name)
{
    return waitFor([&] { return xdotool({"search", "--onlyvisible", "--name", name}) != 0; }, deadline);
}

/// The centre of the first visible window found by these search arguments, as xdotool coordinates.
std::optional<QStringList> centreOf(const QStringList &search)
{
    QProcess find;
    find.start(QStringLiteral("xdotool"), QStringList{"search", "--onlyvisible"} + search + QStringList{"getwindowgeometry", "--shell"});
    find.waitForFinished(10000);
    QMap<QString, int> values;
    for (const QString &line : QString::fromUtf8(find.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        if (!values.contains(key)) // the first window's values
            values[key] = line.section(QLatin1Char('='), 1).toInt();
    }
    if (!values.contains(QStringLiteral("WIDTH")))
        return std::nullopt;
    return QStringList{QString::number(values[QStringLiteral("X")] + values[QStringLiteral("WIDTH")] / 2),
                       QString::number(values[QStringLiteral("Y")] + values[QStringLiteral("HEIGHT")] / 2)};
}

const QString settingsTitle = QStringLiteral("Tavrenix — Settings");

/// Brings the window with this name to the front and waits until it stays there (a window that was just
/// shown may still take the focus).
bool bringToFront(const QString &name)
{
    int settled = 0;
    return waitFor([&] {
        QProcess active;
        active.start(QStringLiteral("xdotool"), {"getactivewindow", "getwindowname"});
        active.waitForFinished(10000);
        if (QString::fromUtf8(active.readAllStandardOutput()).trimmed() == name)
            return ++settled >= 3;
        settled = 0;
        xdotool({"search", "--onlyvisible", "--name", name, "windowactivate", "--sync"});
        return false;
    }, deadline);
}

bool isNamed(AtspiAccessible *node, const QString &name)
{
    gchar *own = atspi_accessible_get_name(node, nullptr);
    const bool same = own && QString::fromUtf8(own) == name;
    g_free(own);
    return same;
}

/// True when `test` holds for one of the windows of the application with this process id, as its
/// accessibility tree shows them now.
bool anyWindowOf(qint64 pid, const std::function<bool(AtspiAccessible *)> &test)
{
    atspi_init();
    AtspiAccessible *desktop = atspi_get_desktop(0);
    atspi_accessible_clear_cache(desktop);
    bool found = false;
    for (gint i = 0; !found && i < atspi_accessible_get_child_count(desktop, nullptr); ++i) {
        AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app)
            continue;
        const bool ours = qint64(atspi_accessible_get_process_id(app, nullptr)) == pid;
        for (gint j = 0; ours && !found && j < atspi_accessible_get_child_count(app, nullptr); ++j) {
            if (AtspiAccessible *window = atspi_accessible_get_child_at_index(app, j, nullptr)) {
                found = test(window);
                g_object_unref(window);
            }
        }
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return found;
}

/// True when the application with this process id has a window named `title` that is active as the
/// application itself sees it. It sees that only after it has handled the window's mapping, which is when
/// it asks the window manager to activate the window: from then on no late request of its own can take the
/// focus back from a window brought to the front after it.
bool activeInItsOwnTree(qint64 pid, const QString &title)
{
    return anyWindowOf(pid, [&](AtspiAccessible *window) {
        if (!isNamed(window, title))
            return false;
        AtspiStateSet *states = atspi_accessible_get_state_set(window);
        const bool active = states && atspi_state_set_contains(states, ATSPI_STATE_ACTIVE);
        if (states)
            g_object_unref(states);
        return active;
    });
}

/// Presses the button named `button` in the window named `window` of the application with this process id,
/// through its accessibility tree as a screen reader would; false while there is no such button.
bool pressInItsOwnTree(qint64 pid, const QString &window, const QString &button)
{
    const std::function<bool(AtspiAccessible *)> press = [&](AtspiAccessible *node) {
        bool pressed = false;
        if (isNamed(node, button) && atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_PUSH_BUTTON) {
            if (AtspiAction *action = atspi_accessible_get_action_iface(node)) {
                pressed = atspi_action_do_action(action, 0, nullptr);
                g_object_unref(action);
            }
        }
        for (gint i = 0; !pressed && i < atspi_accessible_get_child_count(node, nullptr); ++i) {
            if (AtspiAccessible *child = atspi_accessible_get_child_at_index(node, i, nullptr)) {
                pressed = press(child);
                g_object_unref(child);
            }
        }
        return pressed;
    };
    return anyWindowOf(pid, [&](AtspiAccessible *top) { return isNamed(top, window) && press(top); });
}

/// The processes that `pid` started itself, by the name of their executable.
QList<qint64> childrenNamed(qint64 pid, const QString &name)
{
    QList<qint64> found;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &child : children.readAll().split(' ')) {
            const qint64 id = child.trimmed().toLongLong();
            if (id > 0 && QFileInfo(QStringLiteral("/proc/%1/exe").arg(id)).symLinkTarget().endsWith(QLatin1Char('/') + name))
                found << id;
        }
    }
    return found;
}

/// The Qt text field client: reports its text after every change.
class TextField : public ChildProcess {
public:
    TextField(const QString &title, const QString &text, const QString &selected)
        : ChildProcess(QStringLiteral(TVX_QT_TEXT_CLIENT),
                {title, text, QString::number(text.indexOf(selected)), QString::number(text.indexOf(selected) + selected.size())},
                QProcessEnvironment::systemEnvironment())
        , m_title(title)
    {
    }
    bool activate()
    {
        if (!process().waitForStarted(deadlineMs))
            return false;
        xdotool({"search", "--sync", "--onlyvisible", "--name", m_title, "windowactivate", "--sync"});
        return waitFor([this] { return lines().contains(QStringLiteral("ready")); }, deadline);
    }
    std::optional<QString> text() const { return lastReportedText(lines()); }

private:
    QString m_title;
};

class EndToEndX11 : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        Language::setResolved(Language::english);
        platform::UserDefaults::setValue(QStringLiteral("language"), QStringLiteral("en"));

        ASSERT_TRUE(useAsOnlyProvider(server));

        const auto preset = [](const QString &name, const QString &chord, OutputMode::Value output,
                               std::optional<QString> script = std::nullopt) {
            Preset p;
            p.id = name.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
            p.name = name;
            p.chord = chord;
            p.systemPrompt = QStringLiteral("Fix the text.");
            p.output = output;
            p.script = std::move(script);
            return p;
        };
        const QString upper = QStringLiteral("function process(input) { return input.toUpperCase(); }");
        Preset pasted = preset(QStringLiteral("Paste it"), QStringLiteral("p"), OutputMode::replace, upper);
        pasted.forceClipboard = true;
        ASSERT_TRUE(PresetStore::save({preset(QStringLiteral("Fix it"), QStringLiteral("r"), OutputMode::replace),
                                       preset(QStringLiteral("To clipboard"), QStringLiteral("c"), OutputMode::clipboard),
                                       preset(QStringLiteral("In a window"), QStringLiteral("w"), OutputMode::window),
                                       preset(QStringLiteral("Shout"), QStringLiteral("s"), OutputMode::replace, upper),
                                       preset(QStringLiteral("Shout copy"), QStringLiteral("o"), OutputMode::clipboard,
                                              upper),
                                       pasted}));
        QGuiApplication::clipboard()->setText(sentinel);
    }

    /// Starts the application and waits until it listens.
    std::unique_ptr<ChildProcess> launchApp(const QMap<QString, QString> &extraEnvironment = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The update checks after launch go to a closed port.
        environment.insert(QStringLiteral("TAVRENIX_GATEWAY"), QStringLiteral("http://127.0.0.1:9"));
        for (auto it = extraEnvironment.begin(); it != extraEnvironment.end(); ++it)
            environment.insert(it.key(), it.value());
        environment.insert(QStringLiteral("TAVRENIX_HUD_LOG"), hudLog());
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        auto app = std::make_unique<ChildProcess>(QStringLiteral(TVX_APP), QStringList(), environment);
        EXPECT_TRUE(waitForHud(QStringLiteral("Tavrenix is running"))) << hudLines().join('\n').toStdString();
        return app;
    }

    QString hudLog() const { return path(QStringLiteral("hud.log")); }
    QStringList hudLines() const { return ::hudLines(hudLog()); }
    /// Waits for a HUD message with this title (and this subtitle, when given).
    bool waitForHud(const QString &title, const std::optional<QString> &subtitle = std::nullopt)
    {
        return ::waitForHud(hudLog(), title, subtitle, deadline);
    }
    /// Arms the leader with a double tap and waits for its hint, then presses the preset's key.
    bool runPreset(const QString &modifier, const QString &key, const QString &hint = QStringLiteral("Press one key · Esc to cancel"))
    {
        QFile::remove(hudLog());
        xdotool({"key", "--delay", "80", modifier, modifier});
        if (!waitForHud(QStringLiteral("Tavrenix"), hint))
            return false;
        return xdotool({"key", key}) == 0;
    }
    static QString clipboardText() { return QGuiApplication::clipboard()->text(); }

    const QString sentinel = QStringLiteral("the user's own clipboard");
    const QString document = QStringLiteral("Intro. Please fix this sentence. Outro.");
    const QString sentence = QStringLiteral("Please fix this sentence.");
    FakeAiServer server;
};

TEST_F(EndToEndX11, ReplaceModeWritesTheStreamedAnswerOverTheSelection)
{
    server.route(completions, FakeResponse()
                                  .then(fakeai::openAIDelta("Fixed"))
                                  .then(fakeai::openAIDelta(" sentence."), 300)
                                  .then(fakeai::openAIFinish("stop")));
    auto app = launchApp();
    TextField field(QStringLiteral("tvx e2e field"), document, sentence);
    ASSERT_TRUE(field.activate());
    ASSERT_TRUE(runPreset(QStringLiteral("Alt_L"), QStringLiteral("r")));
    EXPECT_TRUE(waitFor([&] { return field.text() == QStringLiteral("Intro. Fixed sentence. Outro."); }, deadline))
        << field.text().value_or("-").toStdString() << "\n" << hudLines().join('\n').toStdString();
    EXPECT_TRUE(waitForHud(QStringLiteral("Fix it"), QStringLiteral("Fixed sentence.")));
    const QJsonArray history = QJsonDocument::fromJson(readFile(configFolder() + "/history.json")).array();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0][QStringLiteral("original")].toString(), sentence);
    EXPECT_EQ(clipboardText(), sentinel);

    // A second launch hands over to the running one and leaves.
    ChildProcess second(QStringLiteral(TVX_APP), {}, QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(second.process().waitForFinished(deadlineMs));
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_EQ(app->process().state(), QProcess::Running);
}

TEST_F(EndToEndX11, EscapeWhileStreamingLeavesDocumentAndClipboardAlone)
{
    server.route(completions,
                 FakeResponse().then(fakeai::openAIDelta("Half an")).thenWhenReleased(fakeai::openAIFinish("stop")));
    auto app = launchApp();
    TextField field(QStringLiteral("tvx e2e field"), document, sentence);
    ASSERT_TRUE(field.activate());
    ASSERT_TRUE(runPreset(QStringLiteral("Alt_L"), QStringLiteral("r")));
    ASSERT_TRUE(waitForHud(QStringLiteral("Fix it"), QStringLiteral("Writing… · Esc to cancel")));
    ASSERT_TRUE(waitFor([&] { return server.count(completions) == 1; }, deadline));
    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitForHud(QStringLiteral("Fix it"), QStringLiteral("Cancelled — your document is unchanged")))
        << hudLines().join('\n').toStdString();
    server.release();
    QTest::qWait(500); // a late answer would show up in the field by now
    EXPECT_EQ(field.text().value_or(document), document);
    EXPECT_EQ(clipboardText(), sentinel);
    EXPECT_FALSE(QFile::exists(configFolder() + "/history.json"));
}

TEST_F(EndToEndX11, FocusMovedBeforeDeliveryPutsTheResultOnTheClipboard)
{
    server.route(completions,
                 FakeResponse().then(fakeai::openAIDelta("Moved")).thenWhenReleased(fakeai::openAIDelta(" answer")));
    auto app = launchApp();
    TextField field(QStringLiteral("tvx e2e field"), document, sentence);
    ASSERT_TRUE(field.activate());
    ASSERT_TRUE(runPreset(QStringLiteral("Alt_L"), QStringLiteral("r")));
    ASSERT_TRUE(waitForHud(QStringLiteral("Fix it"), QStringLiteral("Writing… · Esc to cancel")));

    TextField other(QStringLiteral("tvx other app"), QStringLiteral("elsewhere"), QStringLiteral("else"));
    ASSERT_TRUE(other.activate());
    server.release();
    EXPECT_TRUE(waitForHud(QStringLiteral("Fix it — copied"), QStringLiteral("Moved answer")))
        << hudLines().join('\n').toStdString();
    EXPECT_TRUE(waitFor([] { return clipboardText() == QStringLiteral("Moved answer"); }, deadline));
    EXPECT_EQ(field.text().value_or(document), document);
    EXPECT_EQ(other.text().value_or(QStringLiteral("elsewhere")), QStringLiteral("elsewhere"));
}

TEST_F(EndToEndX11, ARefusedKeyShowsTheFailureWithItsReason)
{
    server.route(completions, FakeResponse::body(401, R"({"error":{"message":"invalid api key"}})"));
    auto app = launchApp();
    TextField field(QStringLiteral("tvx e2e field"), document, sentence);
    ASSERT_TRUE(field.activate());
    ASSERT_TRUE(runPreset(QStringLiteral("Alt_L"), QStringLiteral("r")));
    const QString reason = ProviderError::http(401, QStringLiteral("invalid api key")).errorDescription();
    EXPECT_TRUE(waitForHud(QStringLiteral("The AI couldn't do that"), reason)) << hudLines().join('\n').toStdString();
    EXPECT_EQ(field.text().value_or(document), document);

    // The failure offers its settings tab: a click on the HUD opens the window.
    const auto hud = centreOf({"--name", "^Tavrenix$"});
    ASSERT_TRUE(hud.has_value());
    xdotool(QStringList{"mousemove"} + *hud + QStringList{"click", "1"});
    EXPECT_TRUE(windowAppears(settingsTitle));
}

TEST_F(EndToEndX11, SettingsOpenFromTheTrayMenuAndASecondLaunchAndCtrlQQuits)
{
    auto app = launchApp();
    const auto tray = centreOf({"--class", "trayer"});
    ASSERT_TRUE(tray.has_value());
    // Right-click the status item once the start-up HUD has gone (the item's own window is left), wait for the
    // menu, choose its second item.
    const auto appWindows = [] {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--classname", "^tavrenix$"});
        search.waitForFinished(10000);
        return QString::fromUtf8(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
    };
    ASSERT_TRUE(waitFor([&] { return appWindows() == 1; }, deadline));
    xdotool(QStringList{"mousemove"} + *tray + QStringList{"click", "3"});
    ASSERT_TRUE(waitFor([&] { return appWindows() > 1; }, deadline));
    xdotool({"key", "Down", "Down", "Return"});
    EXPECT_TRUE(windowAppears(settingsTitle));

    // Ctrl+W closes the window (nothing to save); a second launch of the application brings it back.
    ASSERT_TRUE(bringToFront(settingsTitle));
    xdotool({"key", "ctrl+w"});
    EXPECT_TRUE(windowGoes(settingsTitle));
    ChildProcess second(QStringLiteral(TVX_APP), {}, QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(second.process().waitForFinished(deadlineMs));
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_TRUE(windowAppears(settingsTitle));

    // Ctrl+Q in the window quits at once when nothing is unsaved.
    ASSERT_TRUE(bringToFront(settingsTitle));
    xdotool({"key", "ctrl+q"});
    ASSERT_TRUE(app->process().waitForFinished(deadlineMs));
    EXPECT_EQ(app->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->process().exitCode(), 0);
}

TEST_F(EndToEndX11, TheEnvironmentOpensTheSettingsAtLaunch)
{
    auto app = launchApp({{QStringLiteral("TAVRENIX_OPEN_SETTINGS"), QStringLiteral("1")}});
    EXPECT_TRUE(windowAppears(settingsTitle));
}

TEST_F(EndToEndX11, ClipboardWindowAndScriptPresetsDeliver)
{
    server.route(completions, FakeResponse().then(fakeai::openAIDelta("Answer text")).then(fakeai::openAIFinish("stop")));
    auto app = launchApp();
    TextField field(QStringLiteral("tvx e2e field"), document, sentence);
    ASSERT_TRUE(field.activate());

    ASSERT_TRUE(runPreset(QStringLiteral("Alt_L"), QStringLiteral("c")));
    EXPECT_TRUE(waitForHud(QStringLiteral("To clipboard — copied"), QStringLiteral("Answer text")))
        << hudLines().join('\n').toStdString();
    EXPECT_TRUE(waitFor([] { return clipboardText() == QStringLiteral("Answer text"); }, deadline));

    ASSERT_TRUE(runPreset(QStringLiteral("Alt_L"), QStringLiteral("w")));
    EXPECT_TRUE(windowAppears(QStringLiteral("In a window"))) << hudLines().join('\n').toStdString();
    // A window shows on the display before a busy viewer has handled it and asked for its activation; the
    // field is brought back only once that request is out, or it would take the focus from the field.
    ASSERT_TRUE(waitFor([&] {
        const QList<qint64> viewers = childrenNamed(app->process().processId(), QStringLiteral("tavrenix-viewer"));
        return std::any_of(viewers.begin(), viewers.end(),
                           [](qint64 pid) { return activeInItsOwnTree(pid, QStringLiteral("In a window")); });
    }, deadline));
    ASSERT_TRUE(bringToFront(QStringLiteral("tvx e2e field")));

    // The script runs without the server.
    const int asked = server.count(completions);
    ASSERT_TRUE(runPreset(QStringLiteral("Alt_L"), QStringLiteral("s")));
    EXPECT_TRUE(waitFor([&] { return field.text() == QStringLiteral("Intro. PLEASE FIX THIS SENTENCE. Outro."); }, deadline))
        << field.text().value_or("-").toStdString() << "\n" << hudLines().join('\n').toStdString();
    EXPECT_EQ(server.count(completions), asked);
    EXPECT_EQ(field.text().value_or(document).count(QStringLiteral("Answer")), 0);
}


TEST_F(EndToEndX11, ResultWindowLivesInAViewerWhoseCrashIsReportedWhileTheAppRunsOn)
{
    server.route(completions, FakeResponse().then(fakeai::openAIDelta("Answer text")).then(fakeai::openAIFinish("stop")));
    auto app = launchApp();
    TextField field(QStringLiteral("tvx e2e field"), document, sentence);
    ASSERT_TRUE(field.activate());
    const qint64 appPid = app->process().processId();

    ASSERT_TRUE(runPreset(QStringLiteral("Alt_L"), QStringLiteral("w")));
    ASSERT_TRUE(windowAppears(QStringLiteral("In a window"))) << hudLines().join('\n').toStdString();
    const QList<qint64> viewers = childrenNamed(appPid, QStringLiteral("tavrenix-viewer"));
    ASSERT_EQ(viewers.size(), 1);
    // The web engine is loaded by the viewer only.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(appPid));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("WebEngine"));

    ASSERT_EQ(::kill(pid_t(viewers.first()), SIGKILL), 0);
    EXPECT_TRUE(waitForHud(QStringLiteral("Couldn't show the result window"),
                           QStringLiteral("The result viewer stopped unexpectedly.")))
        << hudLines().join('\n').toStdString();
    EXPECT_EQ(app->process().state(), QProcess::Running);

    // The next result opens in a new viewer.
    ASSERT_TRUE(bringToFront(QStringLiteral("tvx e2e field")));
    ASSERT_TRUE(runPreset(QStringLiteral("Alt_L"), QStringLiteral("w")));
    EXPECT_TRUE(windowAppears(QStringLiteral("In a window"))) << hudLines().join('\n').toStdString();
    const QList<qint64> next = childrenNamed(appPid, QStringLiteral("tavrenix-viewer"));
    ASSERT_EQ(next.size(), 1);
    EXPECT_NE(next.first(), viewers.first());
}

TEST_F(EndToEndX11, OcrLeaderReadsADraggedRegionIntoTheModeOrACard)
{
    auto app = launchApp();
    QLabel target(QStringLiteral("Screen words"));
    target.setWindowTitle(QStringLiteral("ocr target"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    target.setFont(font);
    target.setStyleSheet(QStringLiteral("background: white; color: black; padding: 24px;"));
    target.move(200, 200);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target, deadlineMs));
    /// Reads the label's region with the preset on `key`; empty when it went through, else the step that failed.
    const auto readRegion = [&](const QString &key) -> QString {
        if (!bringToFront(QStringLiteral("ocr target")))
            return QStringLiteral("the target did not come to the front");
        if (!runPreset(QStringLiteral("Shift_L"), key,
                       QStringLiteral("OCR · press one key, then drag a region · Esc to cancel")))
            return QStringLiteral("the OCR leader did not arm");
        if (!windowAppears(QStringLiteral("Tavrenix OCR")))
            return QStringLiteral("no region selection appeared");
        const QRect area = target.geometry().adjusted(4, 4, -4, -4);
        const auto n = [](int value) { return QString::number(value); };
        const int dragged = xdotool({"mousemove", n(area.left()), n(area.top()), "mousedown", "1", "mousemove",
                                     n(area.center().x()), n(area.center().y()), "mousemove", n(area.right()),
                                     n(area.bottom()), "mouseup", "1"});
        return dragged == 0 ? QString() : QStringLiteral("the drag failed: %1").arg(dragged);
    };

    // A clipboard preset follows its mode.
    QString failed = readRegion(QStringLiteral("o"));
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString() << "\n" << hudLines().join('\n').toStdString();
    EXPECT_TRUE(waitFor([] { return clipboardText() == QStringLiteral("SCREEN WORDS"); }, deadline))
        << clipboardText().toStdString() << "\n" << hudLines().join('\n').toStdString();
    EXPECT_TRUE(waitForHud(QStringLiteral("Shout copy — copied"), QStringLiteral("SCREEN WORDS")));

    // A replace preset cannot write into a screen region: its result comes up as a card, in the lower corner.
    QGuiApplication::clipboard()->setText(sentinel);
    failed = readRegion(QStringLiteral("s"));
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString() << "\n" << hudLines().join('\n').toStdString();
    EXPECT_TRUE(waitFor([] {
        // Each visible window of ours prints "Position: x,y (screen: 0)" and then "Geometry: WxH".
        QProcess search;
        search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Tavrenix$", "getwindowgeometry", "%@"});
        search.waitForFinished(10000);
        int top = 0;
        for (const QString &line : QString::fromUtf8(search.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QString field = line.trimmed();
            if (field.startsWith(QLatin1String("Position:")))
                top = field.section(QLatin1Char(','), 1).section(QLatin1Char(' '), 0, 0).toInt();
            else if (field.startsWith(QLatin1String("Geometry:"))
                     && top + field.section(QLatin1Char('x'), 1).toInt() > 600) // the HUD sits at the top
                return true;
        }
        return false;
    }, deadline)) << hudLines().join('\n').toStdString();
    EXPECT_EQ(clipboardText(), sentinel);
}

/// Clicks the centre of `widget` with the real pointer.
void clickOn(const QWidget *widget, const QRect &area = {})
{
    const QRect box = area.isNull() ? widget->rect() : area;
    const QPoint centre = widget->mapToGlobal(box.center());
    xdotool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
}

/// Clicks into `field`, replaces its text by typing, and waits until the field shows it.
bool typeInto(QLineEdit *field, const QString &text)
{
    // Clicked once the field has settled where the layout puts it.
    QPoint last;
    int still = 0;
    waitFor([&] {
        const QPoint now = field->mapToGlobal(QPoint(0, 0));
        still = field->isVisible() && now == last ? still + 1 : 0;
        last = now;
        return still >= 5;
    }, deadline);
    clickOn(field);
    if (!waitFor([&] { return field->hasFocus(); }, deadline))
        return false;
    xdotool({"key", "ctrl+a", "BackSpace"});
    xdotool({"type", "--delay", "20", text});
    return waitFor([&] { return field->text() == text; }, deadline);
}

TEST_F(EndToEndX11, AProviderAddedInTheSettingsServesAReplacePreset)
{
    // Nothing connected yet.
    ASSERT_TRUE(ProvidersConfig::save({}));
    platform::OpenSslMachineCrypto crypto;
    Secrets secrets(crypto);
    ASSERT_TRUE(secrets.setKey(QString(), QStringLiteral("local")));
    platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    design::Motion::setReduceMotion(true); // fields stay where they are clicked
    const auto motionBack = qScopeGuard([] { design::Motion::setReduceMotion(false); });

    PresetStore presets;
    presets.load();
    platform::FakeDesktopAppearance desktop;
    design::AppearanceController appearance(desktop);
    auto settings = std::make_unique<settings::SettingsWindow>(presets, appearance);
    settings->nav().secrets = &secrets;
    settings->show(settings::SettingsNav::provider);
    ASSERT_TRUE(windowAppears(settingsTitle));
    ASSERT_TRUE(bringToFront(settingsTitle));
    auto *section = settings->window()->findChild<settings::ProvidersSection *>();
    ASSERT_NE(section, nullptr);

    // + › Other (enter the address)…
    clickOn(section->addButton());
    ASSERT_TRUE(waitFor([&] { return section->addMenu()->isVisible(); }, deadline));
    QAction *custom = section->addMenu()->actions().last();
    ASSERT_EQ(custom->text(), ProviderTemplate::label(ProviderTemplate::custom));
    clickOn(section->addMenu(), section->addMenu()->actionGeometry(custom));
    ASSERT_TRUE(waitFor([&] { return section->detail() != nullptr; }, deadline));
    settings::ProviderDetail *detail = section->detail();
    const QString id = detail->id();

    ASSERT_TRUE(typeInto(detail->nameField(), QStringLiteral("Loopback")));
    ASSERT_TRUE(typeInto(detail->baseURLField(), server.baseUrl() + QStringLiteral("/v1")));
    ASSERT_TRUE(typeInto(detail->modelField(), QStringLiteral("test-model")));
    const QString key = QStringLiteral("sk-typed-by-hand-42");
    ASSERT_TRUE(typeInto(detail->keyField(), key));
    clickOn(detail->keyButtons()->saveButton());
    ASSERT_TRUE(waitFor([&] { return secrets.key(id) == key; }, deadline));
    EXPECT_TRUE(detail->keyField()->text().isEmpty());

    QAbstractButton *save = nullptr;
    for (QAbstractButton *button : settings->window()->findChildren<QAbstractButton *>())
        if ((button->text() == QStringLiteral("Save") || button->accessibleName() == QStringLiteral("Save")) && button->isVisible())
            save = button;
    ASSERT_NE(save, nullptr);
    clickOn(save);
    ASSERT_TRUE(waitFor([&] { return !settings->store().isDirty(); }, deadline));
    const ProvidersConfig saved = ProvidersConfig::load();
    ASSERT_EQ(saved.providers.size(), 1u);
    EXPECT_EQ(saved.providers[0].name, QStringLiteral("Loopback"));
    EXPECT_EQ(saved.providers[0].keychainAccount, id);
    settings.reset();
    ASSERT_TRUE(windowGoes(settingsTitle));

    // The application picks the new row for a replace preset in a real text field.
    server.route(completions, FakeResponse().then(fakeai::openAIDelta("Fixed sentence.")).then(fakeai::openAIFinish("stop")));
    auto app = launchApp();
    TextField field(QStringLiteral("tvx e2e field"), document, sentence);
    ASSERT_TRUE(field.activate());
    ASSERT_TRUE(runPreset(QStringLiteral("Alt_L"), QStringLiteral("r")));
    EXPECT_TRUE(waitFor([&] { return field.text() == QStringLiteral("Intro. Fixed sentence. Outro."); }, deadline))
        << field.text().value_or("-").toStdString() << "\n" << hudLines().join('\n').toStdString();
    ASSERT_EQ(server.count(completions), 1);
    EXPECT_EQ(server.requests().last().header("Authorization"), "Bearer " + key.toUtf8());
    EXPECT_EQ(server.requests().last().json()[QStringLiteral("model")].toString(), QStringLiteral("test-model"));
}


// The browser hands the sign-in link to a second launch; the running copy takes it, asks (nobody started a
// sign-in from it) and, once agreed, keeps the token.
TEST_F(EndToEndX11, ASignInLinkGivenToASecondLaunchSignsTheRunningCopyIn)
{
    server.route("/v1/me", FakeResponse::body(200, R"({"email":"an@example.com","name":"An","avatar_url":"",
        "plan":"Pro","status":"active","remaining":120,"monthly_credits":500,"period_end":"2026-12-31T23:59:59Z",
        "cancel_at_period_end":false,"payment_failed":false,"manage_url":"https://billing.example/x","tiers":[]})"));
    const QString gateway = server.baseUrl() + QStringLiteral("/");
    auto app = launchApp({{QStringLiteral("TAVRENIX_GATEWAY"), gateway}});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAVRENIX_GATEWAY"), gateway);
    // A link that cannot sign in is not taken: the launch that brought it fails.
    for (const char *link : {"tavrenix://elsewhere?token=tok-e2e", "tavrenix://activate?other=1", "tavrenix://activate?token=",
                             "tavrenix://activate?token=%zz"}) {
        SCOPED_TRACE(link);
        ChildProcess ignored(QStringLiteral(TVX_APP), {QString::fromUtf8(link)}, environment);
        ASSERT_TRUE(ignored.process().waitForFinished(deadlineMs));
        EXPECT_EQ(ignored.process().exitCode(), 1);
    }
    EXPECT_EQ(server.count("/v1/me"), 0);
    ChildProcess second(QStringLiteral(TVX_APP), {QStringLiteral("tavrenix://activate?token=tok-e2e")}, environment);
    ASSERT_TRUE(second.process().waitForFinished(deadlineMs));
    EXPECT_EQ(second.process().exitCode(), 0);

    EXPECT_TRUE(windowAppears(settingsTitle));
    ASSERT_TRUE(waitFor([&] { return pressInItsOwnTree(app->process().processId(), QStringLiteral("Tavrenix"), QStringLiteral("Sign in")); }, deadline));
    EXPECT_TRUE(waitForHud(QStringLiteral("Plan"), QStringLiteral("Activated"))) << hudLines().join('\n').toStdString();
    platform::OpenSslMachineCrypto crypto;
    EXPECT_EQ(Secrets(crypto).key(Subscription::managedID), QStringLiteral("tok-e2e"));
    ASSERT_GE(server.count("/v1/me"), 1);
    EXPECT_EQ(server.requests().last().header("Authorization"), "Bearer tok-e2e");
}

// Quit, and the end of a session (SIGTERM) alike: the user's clipboard, put back after a synthetic copy and
// paste, goes to the clipboard manager, and the single-instance lock and socket are free for the next start.
TEST_F(EndToEndX11, QuitAndTheSessionEndingLeaveTheClipboardToTheManagerAndFreeTheLock)
{
    for (const bool bySignal : {true, false}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "Quit");
        QFile::remove(hudLog());
        QGuiApplication::clipboard()->setText(sentinel);
        ChildProcess manager(QStringLiteral(TVX_X11_SELECTION), {"manager"}, QProcessEnvironment::systemEnvironment());
        ASSERT_TRUE(waitFor([&] { return manager.lines().contains("managing"); }, deadline));
        auto app = launchApp();
        {
            TextField field(QStringLiteral("tvx e2e field"), document, sentence);
            ASSERT_TRUE(field.activate());
            ASSERT_TRUE(runPreset(QStringLiteral("Alt_L"), QStringLiteral("p")));
            ASSERT_TRUE(waitFor([&] { return field.text() == QStringLiteral("Intro. PLEASE FIX THIS SENTENCE. Outro."); }, deadline))
                << field.text().value_or("-").toStdString() << "\n" << hudLines().join('\n').toStdString();
        }
        if (bySignal) {
            ::kill(pid_t(app->process().processId()), SIGTERM);
        } else {
            ChildProcess second(QStringLiteral(TVX_APP), {}, QProcessEnvironment::systemEnvironment());
            ASSERT_TRUE(second.process().waitForFinished(deadlineMs));
            ASSERT_TRUE(windowAppears(settingsTitle));
            ASSERT_TRUE(bringToFront(settingsTitle));
            xdotool({"key", "ctrl+q"});
        }
        ASSERT_TRUE(app->process().waitForFinished(deadlineMs));
        EXPECT_EQ(app->process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app->process().exitCode(), 0);

        ASSERT_TRUE(waitFor([&] { return manager.lines().contains("done"); }, deadline)) << manager.lines().join('\n').toStdString();
        EXPECT_TRUE(manager.lines().contains(QStringLiteral("saved UTF8_STRING ") + QString::fromLatin1(sentinel.toUtf8().toBase64())))
            << manager.lines().join('\n').toStdString();
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        EXPECT_FALSE(QFile::exists(runtime + QStringLiteral("/tavrenix.socket")));
        const int lock = ::open(QFile::encodeName(runtime + QStringLiteral("/tavrenix.lock")).constData(), O_RDWR);
        EXPECT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        ::close(lock);
    }
}

} // namespace

// The X server going away under the running application (the session ended) ends it cleanly: exit code 0,
// its keyboard watchdog gone with it.
TEST_F(EndToEndX11, TheDisplayGoingAwayEndsTheApplicationCleanly)
{
    QProcess display;
    display.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
    QByteArray number;
    ASSERT_TRUE(waitFor([&] {
        number += display.readAllStandardOutput();
        return number.contains('\n');
    }, deadline));
    const auto app = launchApp({{QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(number.trimmed())}});
    const qint64 appPid = app->process().processId();
    QList<qint64> watchdogs;
    ASSERT_TRUE(waitFor([&] {
        watchdogs = childrenNamed(appPid, QStringLiteral("tavrenix-keyboard-watchdog"));
        return !watchdogs.isEmpty();
    }, deadline));

    display.terminate();
    ASSERT_TRUE(waitFor([&] { return app->process().state() == QProcess::NotRunning; }, deadline));
    EXPECT_EQ(app->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->process().exitCode(), 0);
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(watchdogs.first())); }, deadline));
    EXPECT_TRUE(waitFor([&] { return display.state() == QProcess::NotRunning; }, deadline));
}
