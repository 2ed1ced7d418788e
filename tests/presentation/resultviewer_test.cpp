/*
 * Tests ResultViewer, which runs a viewer program as a child process, sends it results and handles
 * its answers and its end. The text of each result tells the fake viewer how to behave: close,
 * crash, ignore, answer garbage or, for other texts, have the received message copied to the
 * clipboard. The tests observe this through the clipboard, the `failures` list, the `ended` count
 * and the process id. A short linger time keeps the waits brief. One test goes further and kills a
 * separate owner process to see that its viewer dies with it.
 */
#include "model/language.h"
#include "presentation/resultviewer.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace presentation;
using namespace std::chrono_literals;

namespace {

// The tray side against a stand-in viewer (see fakeviewer.cpp) that answers by the text it is shown.
class ResultViewerTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The language is global to the process, so each test starts from a known one.
        Language::setResolved(Language::english);
        viewer.onFailure = [this](const QString &reason) { failures << reason; };
        QObject::connect(&viewer, &ResultViewer::ended, [this] { ++ended; });
    }

    // The message as the viewer received it, read back from the clipboard. Text that is not a JSON
    // object, such as "before", gives an empty object, which lets callers wait for the real
    // answer.
    QJsonObject lastShown() const
    {
        return QJsonDocument::fromJson(QGuiApplication::clipboard()->text().toUtf8()).object();
    }

    // The second argument is the linger: how long the process is kept after its window closed.
    ResultViewer viewer{QStringLiteral(TVX_FAKE_VIEWER), 200ms};
    QStringList failures;
    int ended = 0;
};

TEST_F(ResultViewerTest, SendsTheResultWithLanguageAndAppearanceAndCopiesWhatComesBack)
{
    // Overwrites whatever an earlier test left, so that a stale message cannot satisfy the wait
    // below.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    viewer.show(QStringLiteral("Title"), QStringLiteral("Claude"), QStringLiteral("Xin chào 👋🏽"), 42);
    ASSERT_TRUE(waitFor([&] { return !lastShown().isEmpty(); }));
    const QJsonObject shown = lastShown();
    EXPECT_EQ(shown.value(QStringLiteral("title")).toString(), QStringLiteral("Title"));
    EXPECT_EQ(shown.value(QStringLiteral("provider")).toString(), QStringLiteral("Claude"));
    EXPECT_EQ(shown.value(QStringLiteral("text")).toString(), QStringLiteral("Xin chào 👋🏽"));
    EXPECT_EQ(shown.value(QStringLiteral("elapsedMs")).toInteger(), 42);
    EXPECT_EQ(shown.value(QStringLiteral("language")).toString(), QStringLiteral("en"));
    // The value depends on the desktop's appearance, so only its type is checked.
    EXPECT_TRUE(shown.value(QStringLiteral("dark")).isBool());
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->formats(), QStringList({QStringLiteral("text/plain")}));

    // Changed between two results, to show that the language is taken anew for each one.
    Language::setResolved(Language::vietnamese);
    viewer.show(QStringLiteral("T"), QStringLiteral("p"), QStringLiteral("again"), 1);
    ASSERT_TRUE(waitFor([&] { return lastShown().value(QStringLiteral("text")) == QStringLiteral("again"); }));
    EXPECT_EQ(lastShown().value(QStringLiteral("language")).toString(), QStringLiteral("vi"));
    Language::setResolved(Language::english);
}

TEST_F(ResultViewerTest, ViewerEndsAfterTheLingerAndTheNextResultStartsAnother)
{
    viewer.show(QStringLiteral("T"), QStringLiteral("p"), QStringLiteral("close"), 1);
    // Kept because the id is the only way to tell a new process from a reused one.
    const qint64 first = viewer.processId();
    EXPECT_NE(first, 0);
    ASSERT_TRUE(waitFor([&] { return ended == 1; }));
    EXPECT_FALSE(viewer.isRunning());
    EXPECT_TRUE(failures.isEmpty());

    viewer.show(QStringLiteral("T"), QStringLiteral("p"), QStringLiteral("ignore"), 1);
    EXPECT_TRUE(viewer.isRunning());
    EXPECT_NE(viewer.processId(), first);
}

TEST_F(ResultViewerTest, ViewerStaysWhileItsWindowIsOpen)
{
    QSignalSpy closed(&viewer, &ResultViewer::windowClosed);
    viewer.show(QStringLiteral("T"), QStringLiteral("p"), QStringLiteral("ignore"), 1);
    const qint64 pid = viewer.processId();
    // Longer than the linger time: nothing closed, so nothing ends.
    EXPECT_FALSE(waitFor([&] { return ended > 0; }, 1s));
    EXPECT_EQ(viewer.processId(), pid);

    // A new result while the window closed stops the countdown.
    viewer.show(QStringLiteral("T"), QStringLiteral("p"), QStringLiteral("close"), 1);
    // The close has arrived but the 200 ms linger has not run out, so the next result must cancel
    // the pending end. The second of waiting after it is five times the linger.
    ASSERT_TRUE(waitFor([&] { return closed.size() == 1; }));
    viewer.show(QStringLiteral("T"), QStringLiteral("p"), QStringLiteral("ignore"), 1);
    EXPECT_FALSE(waitFor([&] { return ended > 0; }, 1s));
    EXPECT_EQ(viewer.processId(), pid);
}

TEST_F(ResultViewerTest, CrashIsReportedOnceAndTheNextResultStartsAFreshViewer)
{
    viewer.show(QStringLiteral("T"), QStringLiteral("p"), QStringLiteral("crash"), 1);
    ASSERT_TRUE(waitFor([&] { return ended == 1; }));
    // The count is asserted first, since at(0) on an empty list would abort the test program.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.at(0), QStringLiteral("The result viewer stopped unexpectedly."));
    EXPECT_FALSE(viewer.isRunning());

    viewer.show(QStringLiteral("T"), QStringLiteral("p"), QStringLiteral("works"), 1);
    EXPECT_TRUE(waitFor([&] { return lastShown().value(QStringLiteral("text")) == QStringLiteral("works"); }));
    EXPECT_EQ(failures.size(), 1);
}

TEST_F(ResultViewerTest, ViewerKilledFromOutsideIsAFailure)
{
    viewer.show(QStringLiteral("T"), QStringLiteral("p"), QStringLiteral("ignore"), 1);
    ASSERT_NE(viewer.processId(), 0);
    ASSERT_TRUE(waitFor([&] { return ::kill(pid_t(viewer.processId()), SIGSEGV) == 0; }));
    ASSERT_TRUE(waitFor([&] { return ended == 1; }));
    // One death must give one report, even though a crash can surface as both a process error and
    // an exit.
    EXPECT_EQ(failures.size(), 1);
}

/// True while the process runs: neither gone nor a zombie that nobody reaps.
bool runs(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state letter follows the process name, which stands in parentheses and may itself
    // contain spaces or ")". Searching for the last ")" and skipping it and one space finds the
    // letter in any case.
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

TEST_F(ResultViewerTest, ViewerThatNoLongerReadsEndsWithAKilledTrayProcess)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child needs no display of its own this way.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess tray;
    tray.setProcessEnvironment(environment);
    // Errors go straight to the test's own output, while standard output stays readable for the
    // line with the process id.
    tray.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tray.start(QStringLiteral(TVX_VIEWER_OWNER), {QStringLiteral(TVX_FAKE_VIEWER)});
    // Waits for a complete line, as a partial read could cut the number short.
    ASSERT_TRUE(waitFor([&] { return tray.canReadLine(); }));
    const pid_t stuck = pid_t(tray.readLine().trimmed().toLongLong());
    ASSERT_GT(stuck, 0);
    // Also runs when an ASSERT below returns early, so a failed test leaves no stuck process
    // behind.
    const auto cleanup = qScopeGuard([&] {
        if (runs(stuck))
            ::kill(stuck, SIGKILL);
    });
    // The viewer has taken the result and closed its input: the end of the pipe can no longer end it.
    ASSERT_TRUE(waitFor([&] { return !QFile::exists(QStringLiteral("/proc/%1/fd/0").arg(stuck)); }));

    // This sends SIGKILL, so the tray process gets no chance to clean up. The viewer's end must
    // not depend on any code the tray runs at exit.
    tray.kill();
    ASSERT_TRUE(tray.waitForFinished(30000));
    EXPECT_TRUE(waitFor([&] { return !runs(stuck); }));
}

TEST_F(ResultViewerTest, UnreadableAnswerStopsTheViewerAsAFailure)
{
    viewer.show(QStringLiteral("T"), QStringLiteral("p"), QStringLiteral("garbage"), 1);
    ASSERT_TRUE(waitFor([&] { return ended == 1; }));
    EXPECT_EQ(failures.size(), 1);
    EXPECT_FALSE(viewer.isRunning());
}

TEST_F(ResultViewerTest, MissingViewerIsAFailureNotACrash)
{
    ResultViewer missing(path(QStringLiteral("no-such-viewer")));
    QStringList reasons;
    missing.onFailure = [&](const QString &reason) { reasons << reason; };
    missing.show(QStringLiteral("T"), QStringLiteral("p"), QStringLiteral("x"), 1);
    // Failure to start may be reported after show() has returned, hence the wait.
    ASSERT_TRUE(waitFor([&] { return !reasons.isEmpty(); }));
    EXPECT_FALSE(missing.isRunning());
}

TEST_F(ResultViewerTest, ResultOverTheMessageCapIsRefusedWithAReason)
{
    // The text alone is as long as the cap, so the other fields push the message over it.
    viewer.show(QStringLiteral("T"), QStringLiteral("p"), QString(ViewerProtocol::maxMessageBytes, QLatin1Char('a')), 1);
    // No wait here: the refusal comes within the call, before any process is started.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.at(0), QStringLiteral("The result is too large to show."));
    EXPECT_FALSE(viewer.isRunning());
}

} // namespace
