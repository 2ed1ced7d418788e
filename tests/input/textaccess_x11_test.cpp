// Reading and replacing the selection of real GTK 3 and Qt 6 text fields on a private display with a window
// manager and the AT-SPI bus.
#include "input/capabilitystore.h"
#include "input/childprocess.h"
#include "input/clipboardrestore.h"
#include "input/textaccess.h"
#include "model/language.h"
#include "platform/linux/atspiaccessibility.h"
#include "platform/linux/qtclipboard.h"
#include "platform/linux/x11connection.h"
#include "platform/linux/x11frontmostapp.h"
#include "platform/linux/x11keysender.h"
#include "platform/linux/x11modifierstate.h"
#include "platform/syntheticeventmarker.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QClipboard>
#include <QImage>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <future>

#include <signal.h>

using input::AppCapabilities;
using input::AppCapability;
using input::CaptureMethod;
namespace TextAccess = input::TextAccess;
using namespace std::chrono_literals;

namespace {

constexpr int deadlineMs = 60000;
constexpr std::chrono::milliseconds deadline{deadlineMs};

/// Runs `work` on a thread of its own, as the pipeline does, while this (main) thread keeps serving the
/// clipboard and the event loop.
template <class F>
auto onPipeline(F work) -> decltype(work())
{
    auto done = std::async(std::launch::async, std::move(work));
    waitFor([&] { return done.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, deadline);
    return done.get();
}

/// Asks the window manager to activate the visible window named `title` until `isActive` holds. A window
/// found while it is still being mapped may miss the request, hence the repeats. The event loop keeps
/// running meanwhile: a starting application asks every accessible one, this one too, about itself.
bool activateWindow(const QString &title, const std::function<bool()> &isActive)
{
    QDeadlineTimer end(deadline);
    while (!isActive() && !end.hasExpired()) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                  QStringLiteral("--name"), title, QStringLiteral("windowactivate")});
        waitFor([&] { return xdotool.state() == QProcess::NotRunning || isActive(); }, 5s);
        xdotool.kill();
        xdotool.waitForFinished(5000);
        waitFor(isActive, 2s);
    }
    return isActive();
}

/// A text field in another process, which reports its text after every change.
class TextClient : public ChildProcess {
public:
    TextClient(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
        : ChildProcess(program, arguments, environment)
        , m_title(arguments.value(0))
    {
    }

    /// Brings the window to the front and waits until it has its selection.
    bool activate()
    {
        return process().waitForStarted(deadlineMs)
               && activateWindow(m_title, [this] { return lines().contains(QStringLiteral("ready")); });
    }
    bool waitForText(const QString &expected)
    {
        return waitFor([&] { return lastText() == expected; }, deadline);
    }
    std::optional<QString> lastText() const { return lastReportedText(lines()); }
    qint64 pid() const { return process().processId(); }

private:
    QString m_title;
};

/// Where the accessibility bus is, as the session says.
QString accessibilityBusAddress()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress")));
    return reply.arguments().value(0).toString();
}

/// Watches the accessibility bus for a toolkit passing a key press on to the registry, and for the calls
/// that make it do so: a client asking an application for its bus address or its tree cache, or
/// registering for events or keys.
class KeyForwardingMonitor : public ChildProcess {
public:
    explicit KeyForwardingMonitor(const QString &address)
        : ChildProcess(QStringLiteral("dbus-monitor"),
                       {QStringLiteral("--address"), address, QStringLiteral("member='NotifyListenersSync'"),
                        QStringLiteral("member='GetApplicationBusAddress'"), QStringLiteral("member='GetItems'"),
                        QStringLiteral("member='RegisterEvent'"), QStringLiteral("member='RegisterKeystrokeListener'"),
                        QStringLiteral("member='RegisterDeviceEventListener'"),
                        QStringLiteral("interface='org.tavrenix.Test'")},
                       QProcessEnvironment::systemEnvironment())
        , m_address(address)
    {
    }
    ~KeyForwardingMonitor() { QDBusConnection::disconnectFromBus(QStringLiteral("tvx-test-barrier")); }

    /// Whether the monitor has taken its place on the bus: it is told that it lost its own name then.
    bool started() const
    {
        return waitFor([&] { return lines().join('\n').contains(QLatin1String("member=NameLost")); }, deadline);
    }
    /// Waits until the monitor has printed everything the bus carried before this call: the bus passes a
    /// signal of ours on after all that came before it.
    bool caughtUp()
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("tvx-test-barrier"));
        bus.send(QDBusMessage::createSignal(QStringLiteral("/"), QStringLiteral("org.tavrenix.Test"), QStringLiteral("Barrier")));
        const qsizetype expected = ++m_barriers;
        return waitFor([&] { return lines().filter(QStringLiteral("member=Barrier")).size() == expected; }, deadline);
    }
    /// The methods called so far, in order.
    QStringList calls() const
    {
        QStringList members;
        static const QRegularExpression member(QStringLiteral("^method call .* member=(\\w+)"));
        for (const QString &line : lines()) {
            if (const auto match = member.match(line); match.hasMatch())
                members << match.captured(1);
        }
        return members;
    }

private:
    QString m_address;
    qsizetype m_barriers = 0;
};

class TextAccessX11Test : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        Language::setResolved(Language::english);
    }

    QProcessEnvironment environment() const { return QProcessEnvironment::systemEnvironment(); }
    TextClient gtkClient(const QString &title, const QString &text, int start, int end,
                         QProcessEnvironment env = QProcessEnvironment::systemEnvironment(), int maxLength = 0)
    {
        return {QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(TVX_GTK_TEXT_CLIENT), title, text, QString::number(start), QString::number(end),
                 QString::number(maxLength)},
                env};
    }
    /// What the capability file (read afresh) holds for the application of process `pid`, in front.
    std::optional<AppCapabilities> learned(qint64 pid)
    {
        const auto app = frontmost.frontmost();
        return app && app->pid == pid ? input::CapabilityStore(store.url()).get(app->bundleID) : std::nullopt;
    }

    /// Waits until a focus snapshot finds the field in front: a starting application shows its accessible
    /// tree a while after its window, and on a busy machine answers slower than the snapshot waits at first.
    bool waitForAccessibleField()
    {
        return waitFor([&] { return TextAccess::snapshotFocus(services).element != nullptr; }, deadline);
    }

    /// Reads the selection of the window in front and writes `result` over it, as a request does.
    std::pair<std::optional<CaptureMethod>, std::optional<CaptureMethod>> readAndReplace(const QString &expected,
                                                                                          const QString &result)
    {
        const auto focus = TextAccess::snapshotFocus(services);
        const auto capture = onPipeline([&] { return TextAccess::readSelection(services, focus, false, diagnostics); });
        EXPECT_TRUE(capture) << diagnostics.ax.toStdString() << " / " << diagnostics.clipboard.toStdString();
        if (!capture)
            return {};
        EXPECT_EQ(capture->text, expected);
        QString note;
        const auto written = onPipeline([&] { return TextAccess::replaceSelection(services, *capture, result, note); });
        EXPECT_TRUE(written) << note.toStdString();
        return {capture->method, written};
    }

    platform::AtspiAccessibility ax;
    platform::QtClipboard clipboard;
    input::ClipboardRestore restore{clipboard};
    platform::SyntheticEventMarker marker;
    platform::X11Connection display;
    platform::X11KeySender keys{marker, display};
    platform::X11ModifierState modifiers{display};
    platform::X11FrontmostApp frontmost{display};
    input::CapabilityStore store{path(QStringLiteral("app-capabilities.json"))};
    input::TextAccessServices services{ax, clipboard, restore, keys, modifiers, frontmost, store};
    input::CaptureDiagnostics diagnostics;
};

TEST_F(TextAccessX11Test, Gtk3FieldIsReadAndReplacedThroughAccessibility)
{
    auto client = gtkClient(QStringLiteral("tvx gtk field"), QStringLiteral("Grüße 👍 from GTK"), 8, 12);
    ASSERT_TRUE(client.activate());
    ASSERT_TRUE(waitForAccessibleField());
    const auto [read, written] = readAndReplace(QStringLiteral("from"), QStringLiteral("aus 🌍"));
    EXPECT_EQ(read, CaptureMethod::accessibility);
    EXPECT_EQ(written, CaptureMethod::accessibility);
    EXPECT_TRUE(client.waitForText(QStringLiteral("Grüße 👍 aus 🌍 GTK"))) << client.lastText().value_or("-").toStdString();
    EXPECT_EQ(learned(client.pid()), (AppCapabilities{AppCapability::accessibility, AppCapability::accessibility}));

    const auto app = frontmost.frontmost();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->bundleID, QStringLiteral("Tvx-gtk-client"));
    EXPECT_EQ(app->name, QStringLiteral("Tvx-gtk-client"));
    EXPECT_FALSE(platform::isOwnApplication(*app));
}

TEST_F(TextAccessX11Test, ReplacingAWholeGtkFieldGoesStraightFromTheOldTextToTheNew)
{
    auto client = gtkClient(QStringLiteral("tvx gtk whole field"), QStringLiteral("draft"), 0, 5);
    ASSERT_TRUE(client.activate());
    ASSERT_TRUE(waitForAccessibleField());
    const qsizetype before = client.lines().size();
    const auto [read, written] = readAndReplace(QStringLiteral("draft"), QStringLiteral("final text"));
    EXPECT_EQ(written, CaptureMethod::accessibility);
    ASSERT_TRUE(client.waitForText(QStringLiteral("final text")));
    // The field is empty only between the delete and the insert that follows it: nothing else in between,
    // and nothing written twice.
    QStringList trace;
    for (const QString &line : client.lines().mid(before)) {
        if (line.startsWith(QLatin1String("text:")))
            trace << lastReportedText({line}).value_or(QStringLiteral("?"));
    }
    EXPECT_EQ(trace, QStringList({QString(), QStringLiteral("final text")}));
}

TEST_F(TextAccessX11Test, AGtkFieldThatKeepsOnlyTheStartOfTheResultIsToldSoAndNothingIsPasted)
{
    auto client = gtkClient(QStringLiteral("tvx gtk short field"), QStringLiteral("👍 a draft"), 4, 9, environment(), 12);
    ASSERT_TRUE(client.activate());
    ASSERT_TRUE(waitForAccessibleField());
    const auto focus = TextAccess::snapshotFocus(services);
    const auto capture = onPipeline([&] { return TextAccess::readSelection(services, focus, false, diagnostics); });
    ASSERT_TRUE(capture);
    ASSERT_EQ(capture->text, QStringLiteral("draft"));
    QString note;
    std::optional<TextAccess::PartialWrite> partial;
    const auto written = onPipeline(
        [&] { return TextAccess::replaceSelection(services, *capture, QStringLiteral("🌍 much longer"), note, &partial); });
    EXPECT_EQ(written, std::nullopt);
    EXPECT_EQ(note, QStringLiteral("the field kept 8 of 13 characters"));
    EXPECT_EQ(partial, (TextAccess::PartialWrite{8, 13}));
    EXPECT_TRUE(client.waitForText(QStringLiteral("👍 a 🌍 much l"))) << client.lastText().value_or("-").toStdString();
    EXPECT_FALSE(learned(client.pid()).value_or(AppCapabilities{}).write);
}

TEST_F(TextAccessX11Test, Qt6FieldWithAnEmojiBeforeTheSelectionIsReadAndReplacedThroughAccessibility)
{
    // "👍" takes two UTF-16 units: the selection "world" starts at 9.
    TextClient client(QStringLiteral(TVX_QT_TEXT_CLIENT),
                      {QStringLiteral("tvx qt field"), QStringLiteral("👍 hello world!"), QStringLiteral("9"),
                       QStringLiteral("14")},
                      environment());
    ASSERT_TRUE(client.activate());
    ASSERT_TRUE(waitForAccessibleField());
    const auto [read, written] = readAndReplace(QStringLiteral("world"), QStringLiteral("wide 🌍"));
    EXPECT_EQ(read, CaptureMethod::accessibility);
    EXPECT_EQ(written, CaptureMethod::accessibility);
    EXPECT_TRUE(client.waitForText(QStringLiteral("👍 hello wide 🌍!"))) << client.lastText().value_or("-").toStdString();
    EXPECT_EQ(learned(client.pid()), (AppCapabilities{AppCapability::accessibility, AppCapability::accessibility}));
}

TEST_F(TextAccessX11Test, ApplicationWithoutAccessibilityGetsCopyAndPasteAndTheClipboardComesBack)
{
    const QByteArray png = [] {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }();
    auto *users = new QMimeData;
    users->setText(QStringLiteral("the user's text"));
    users->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(users);
    const auto usersClipboard = clipboard.snapshot();
    const auto isUsersClipboard = [&] {
        const QMimeData *now = QGuiApplication::clipboard()->mimeData();
        return now && now->text() == QLatin1String("the user's text") && now->data(QStringLiteral("image/png")) == png;
    };

    QProcessEnvironment noAccessibility = environment();
    noAccessibility.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    auto client = gtkClient(QStringLiteral("tvx plain field"), QStringLiteral("copy me, paste there"), 0, 7,
                            noAccessibility);
    ASSERT_TRUE(client.activate());
    const auto [read, written] = readAndReplace(QStringLiteral("copy me"), QStringLiteral("pasted"));
    EXPECT_EQ(read, CaptureMethod::clipboard);
    EXPECT_EQ(written, CaptureMethod::clipboard);
    EXPECT_TRUE(client.waitForText(QStringLiteral("pasted, paste there")))
        << client.lastText().value_or("-").toStdString();
    EXPECT_TRUE(waitFor(isUsersClipboard, deadline));
    EXPECT_EQ(clipboard.snapshot(), usersClipboard);
    EXPECT_EQ(learned(client.pid()), (AppCapabilities{AppCapability::clipboard, AppCapability::clipboard}));

    // Learned: the next read goes straight to the copy.
    diagnostics = {};
    const auto focus = TextAccess::snapshotFocus(services);
    const auto again = onPipeline([&] { return TextAccess::readSelection(services, focus, false, diagnostics); });
    EXPECT_EQ(diagnostics.ax, QStringLiteral("skipped (this app is known to be clipboard-only)"));
    EXPECT_FALSE(again); // the paste left no selection
    EXPECT_EQ(diagnostics.clipboard, QStringLiteral("Ctrl+C copied nothing — no text is selected"));
    EXPECT_TRUE(waitFor(isUsersClipboard, deadline));
}

TEST_F(TextAccessX11Test, ClipboardOfAnotherApplicationIsKeptWithItsFormats)
{
    auto client = gtkClient(QStringLiteral("tvx owner field"), QStringLiteral("owned by GTK"), 0, 12);
    ASSERT_TRUE(client.activate());
    const quint64 count = clipboard.changeCount();
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+c")}), 0);
    ASSERT_TRUE(waitFor([&] { return clipboard.changeCount() != count; }, deadline));
    ASSERT_EQ(clipboard.text(), QStringLiteral("owned by GTK"));

    const auto snapshot = clipboard.snapshot();
    QStringList formats;
    for (const auto &[format, data] : snapshot.formats)
        formats << format;
    EXPECT_TRUE(formats.contains(QStringLiteral("text/plain"))) << formats.join(' ').toStdString();
    EXPECT_TRUE(formats.filter(QRegularExpression(QStringLiteral("^[^/]*$"))).isEmpty()) << formats.join(' ').toStdString();

    clipboard.setText(QStringLiteral("ours for a moment"));
    ASSERT_EQ(clipboard.text(), QStringLiteral("ours for a moment"));
    clipboard.restore(snapshot);
    EXPECT_EQ(clipboard.text(), QStringLiteral("owned by GTK"));
}

// A toolkit passes every key press through the registry, and waits for its answer, while a client that asked
// it for its bus address or its tree cache stays on the bus. Reading one application's text switches that on
// neither there nor in any other application.
TEST_F(TextAccessX11Test, ReadingAnApplicationLeavesTheKeysOfEveryApplicationAlone)
{
    KeyForwardingMonitor monitor(accessibilityBusAddress());
    ASSERT_TRUE(monitor.started());
    auto other = gtkClient(QStringLiteral("tvx untouched field"), QStringLiteral("typed:"), 6, 6);
    ASSERT_TRUE(other.activate());
    auto read = gtkClient(QStringLiteral("tvx field read from"), QStringLiteral("read me"), 0, 4);
    ASSERT_TRUE(read.activate());
    ASSERT_TRUE(waitForAccessibleField());
    {
        const auto focus = TextAccess::snapshotFocus(services);
        const auto capture = onPipeline([&] { return TextAccess::readSelection(services, focus, false, diagnostics); });
        ASSERT_TRUE(capture);
        EXPECT_EQ(capture->method, CaptureMethod::accessibility);
        EXPECT_EQ(capture->text, QStringLiteral("read"));
    }
    // Each window selects its text again when it becomes active.
    const auto typeInto = [&](TextClient &client, const QString &title, const QString &expected) {
        ASSERT_TRUE(activateWindow(title, [&] {
            return frontmost.frontmost().value_or(platform::RunningApp{}).pid == client.pid();
        }));
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("abc")}), 0);
        ASSERT_TRUE(client.waitForText(expected)) << client.lastText().value_or("-").toStdString();
    };
    typeInto(other, QStringLiteral("tvx untouched field"), QStringLiteral("typed:abc"));
    typeInto(read, QStringLiteral("tvx field read from"), QStringLiteral("abc me"));
    ASSERT_TRUE(monitor.caughtUp());
    EXPECT_TRUE(monitor.calls().isEmpty()) << monitor.calls().join(' ').toStdString();

    // The monitor does see an application that passes its keys on.
    ChildProcess asker(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(TVX_BUS_ADDRESS_CLIENT), QString::number(other.pid())}, environment());
    ASSERT_TRUE(waitFor([&] { return asker.lines().contains(QStringLiteral("asked")); }, deadline));
    typeInto(other, QStringLiteral("tvx untouched field"), QStringLiteral("typed:abcabc"));
    EXPECT_TRUE(waitFor([&] { return monitor.calls().contains(QStringLiteral("NotifyListenersSync")); }, deadline))
        << monitor.calls().join(' ').toStdString();
}

// An application that stopped answering (stopped, or stuck in a debugger) holds the main thread no longer
// than the snapshot's time-out.
// As in the tray: the pipeline asks applications it has just met while the main thread waits in its event
// loop. Every question is answered; none waits out its time-out because the main thread took its answer off
// the application's own connection.
TEST_F(TextAccessX11Test, QuestionsFromThePipelineAreAllAnsweredWhileTheMainThreadWaitsForEvents)
{
    QStringList answers;
    for (int round = 0; round < 4; ++round) {
        const QString title = QStringLiteral("tvx fresh field %1").arg(round);
        auto client = gtkClient(title, QStringLiteral("read me"), 0, 4);
        ASSERT_TRUE(client.activate());
        QEventLoop loop;
        std::thread pipeline([&] {
            for (int question = 0; question < 6; ++question) {
                const auto element = ax.focusedElement(client.pid(), services.timing.appTimeoutMs);
                const auto *found = std::get_if<platform::ElementRef>(&element);
                const auto text = found && *found ? ax.selectedText(*found) : platform::Access<QString>(platform::AccessError::noValue);
                const QString answer = std::holds_alternative<QString>(text) ? std::get<QString>(text) : QStringLiteral("(none)");
                QMetaObject::invokeMethod(&loop, [&answers, answer] { answers.append(answer); }, Qt::BlockingQueuedConnection);
            }
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        pipeline.join();
    }
    EXPECT_EQ(answers.count(QStringLiteral("read")), 24) << answers.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(TextAccessX11Test, FocusSnapshotOfAStoppedApplicationReturnsWithinItsTimeout)
{
    auto client = gtkClient(QStringLiteral("tvx-stopped"), QStringLiteral("hello there"), 0, 5);
    ASSERT_TRUE(client.activate());
    ASSERT_TRUE(waitFor([&] { return frontmost.frontmost().value_or(platform::RunningApp{}).pid == client.pid(); }, deadline));
    ASSERT_TRUE(waitForAccessibleField());
    ASSERT_EQ(::kill(pid_t(client.pid()), SIGSTOP), 0);
    const auto resume = qScopeGuard([&] { ::kill(pid_t(client.pid()), SIGCONT); });
    QElapsedTimer timer;
    timer.start();
    const auto focus = TextAccess::snapshotFocus(services);
    const qint64 elapsed = timer.elapsed();
    EXPECT_FALSE(focus.element);
    EXPECT_EQ(focus.note, QStringLiteral("the app is not responding"));
    // A quarter second, and what a busy machine adds to waking up; never the second more the worker may take.
    EXPECT_LT(elapsed, services.timing.snapshotTimeoutMs + 700);
}

TEST_F(TextAccessX11Test, WaitsUntilHeldModifiersAreLetGo)
{
    const auto xdotool = [](const QStringList &args) { return QProcess::execute(QStringLiteral("xdotool"), args); };
    ASSERT_EQ(xdotool({QStringLiteral("keydown"), QStringLiteral("shift"), QStringLiteral("alt")}), 0);
    services.timing.modifierWaitMs = 200;
    EXPECT_EQ(onPipeline([&] { return TextAccess::waitForModifiersClear(services); }), QStringLiteral("Alt+Shift"));

    services.timing.modifierWaitMs = deadlineMs;
    auto waiting = std::async(std::launch::async, [&] { return TextAccess::waitForModifiersClear(services); });
    ASSERT_EQ(xdotool({QStringLiteral("keyup"), QStringLiteral("shift"), QStringLiteral("alt")}), 0);
    ASSERT_TRUE(waitFor([&] { return waiting.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, deadline));
    EXPECT_EQ(waiting.get(), std::nullopt);
}

TEST_F(TextAccessX11Test, ActiveWindowTitleLosesItsCounter)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("(3) Inbox — tvx"));
    window.show();
    const qint64 ownPid = QCoreApplication::applicationPid();
    ASSERT_TRUE(activateWindow(QStringLiteral("Inbox — tvx"), [&] {
        return frontmost.frontmost().value_or(platform::RunningApp{}).pid == ownPid;
    }));
    EXPECT_TRUE(platform::isOwnApplication(*frontmost.frontmost()));
    EXPECT_EQ(TextAccess::focusedWindowTitle(services, ownPid), QStringLiteral("Inbox — tvx"));
    EXPECT_EQ(TextAccess::focusedWindowTitle(services, ownPid + 1), std::nullopt);
}

} // namespace
