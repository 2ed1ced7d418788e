/*
 * Plays the tray process against a ViewerHost in the same process: encoded show messages go down
 * one pipe, and copy and closed messages come back on the other. The host turns each show message
 * into a call on the result window and also applies the language and appearance the message
 * carries. Since both sides share one thread, the tests wait through the event loop rather than
 * block. The pipes must exist before the host is made, and the host must be gone before they are
 * closed.
 */
#include "design/buttons.h"
#include "design/palette.h"
#include "model/language.h"
#include "presentation/resultwindow.h"
#include "presentation/viewerhost.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace presentation;
using namespace std::chrono_literals;

namespace {

// The viewer's side, with the tray process played through two pipes.
class ViewerHostTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ASSERT_EQ(::pipe2(toViewer, O_CLOEXEC), 0);
        // Non-blocking, so answer() can poll for bytes while waitFor keeps the event loop turning.
        // A blocking read would stop the very loop the window needs to produce the answer.
        ASSERT_EQ(::pipe2(fromViewer, O_CLOEXEC | O_NONBLOCK), 0);
        host = std::make_unique<ViewerHost>(window, toViewer[0], fromViewer[1]);
    }
    void TearDown() override
    {
        // The host holds two of these descriptors, so it goes before they are closed.
        host.reset();
        for (int fd : {toViewer[0], toViewer[1], fromViewer[0], fromViewer[1]}) {
            // A value of -1 marks an end that was not opened, or that a test has already closed
            // itself.
            if (fd >= 0)
                ::close(fd);
        }
        // Language and palette belong to the whole process and a show message can change them, so
        // both are put back for the tests that follow.
        Language::setResolved(Language::english);
        QApplication::setPalette(design::Palette::qtPalette(false));
        TempHomeTest::TearDown();
    }

    // A partial write counts as a failure. The ASSERT leaves only this helper, so the calling test
    // carries on to its own checks.
    void send(const QByteArray &bytes) { ASSERT_EQ(::write(toViewer[1], bytes.constData(), bytes.size()), bytes.size()); }
    void show(const QString &title, const QString &text, const QString &language = QStringLiteral("en"), bool dark = false)
    {
        send(ViewerProtocol::encode({{QStringLiteral("type"), QStringLiteral("show")},
                                     {QStringLiteral("title"), title},
                                     {QStringLiteral("provider"), QStringLiteral("Claude")},
                                     {QStringLiteral("text"), text},
                                     {QStringLiteral("elapsedMs"), 12},
                                     {QStringLiteral("language"), language},
                                     {QStringLiteral("dark"), dark}}));
    }
    /// Waits for the next message the viewer sends back.
    std::optional<QJsonObject> answer()
    {
        std::optional<QJsonObject> message;
        waitFor([&] {
            char buffer[4096];
            const ssize_t count = ::read(fromViewer[0], buffer, sizeof buffer);
            // Zero at end of input and -1 when nothing is waiting both skip this step.
            if (count > 0)
                answers.append(QByteArray(buffer, count));
            // Asked even when no bytes came in, because one read may bring several messages.
            // Clicking copy sends two, and the second can already be waiting in the reader when
            // answer() is called again. After a timeout the result is empty.
            message = answers.next();
            return message.has_value();
        });
        return message;
    }
    bool windowShows(const QString &title)
    {
        // The window is null until the first show message has been handled. Comparing the title
        // tells a new result from one that is still on display.
        return waitFor([&] { return window.window() && window.window()->isVisible() && window.state().title() == title; });
    }

    ResultWindow window{QStringLiteral(TVX_RESOURCES_DIR)};
    int toViewer[2] = {-1, -1};
    int fromViewer[2] = {-1, -1};
    std::unique_ptr<ViewerHost> host;
    ViewerProtocol::Reader answers;
};

TEST_F(ViewerHostTest, ShowsEachResultAndSendsCopyAllBackInsteadOfTouchingTheClipboard)
{
    QApplication::clipboard()->setText(QStringLiteral("before"));
    show(QStringLiteral("First"), QStringLiteral("Xin chào 👋🏽"));
    ASSERT_TRUE(windowShows(QStringLiteral("First")));
    EXPECT_EQ(window.state().text(), QStringLiteral("Xin chào 👋🏽"));
    EXPECT_EQ(window.state().provider(), QStringLiteral("Claude"));
    EXPECT_EQ(window.state().elapsedMs(), 12);

    window.window()->findChild<design::PillButton *>(QStringLiteral("copyAll"))->click();
    const auto copy = answer();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->value(QStringLiteral("type")).toString(), QStringLiteral("copy"));
    EXPECT_EQ(copy->value(QStringLiteral("text")).toString(), QStringLiteral("Xin chào 👋🏽"));
    // The order matters: the copied text comes first, then the news that the window has closed.
    const auto closed = answer();
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->value(QStringLiteral("type")).toString(), QStringLiteral("closed"));
    EXPECT_FALSE(window.window()->isVisible());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));

    // The same host must show another result after its window was closed.
    show(QStringLiteral("Second"), QStringLiteral("again"));
    EXPECT_TRUE(windowShows(QStringLiteral("Second")));
}

TEST_F(ViewerHostTest, FollowsTheTrayProcessLanguageAndAppearance)
{
    show(QStringLiteral("T"), QStringLiteral("x"), QStringLiteral("vi"), true);
    ASSERT_TRUE(windowShows(QStringLiteral("T")));
    EXPECT_EQ(window.window()->findChild<design::TextButton *>(QStringLiteral("close"))->text(), QStringLiteral("Đóng"));
    EXPECT_TRUE(waitFor([&] { return design::Palette::isDark(window.window()); }));

    // The second message reverses both settings, so they must follow each message and not just the
    // first.
    show(QStringLiteral("U"), QStringLiteral("x"), QStringLiteral("en"), false);
    ASSERT_TRUE(windowShows(QStringLiteral("U")));
    EXPECT_EQ(window.window()->findChild<design::TextButton *>(QStringLiteral("close"))->text(), QStringLiteral("Close"));
    EXPECT_TRUE(waitFor([&] { return !design::Palette::isDark(window.window()); }));
}

TEST_F(ViewerHostTest, EndOfInputFinishesCleanly)
{
    // The spy must be connected before the pipe is closed. Closing the only write end gives the
    // host end of file, and the exchange leaves -1 so that TearDown does not close the same number
    // twice.
    QSignalSpy finished(host.get(), &ViewerHost::finished);
    ::close(std::exchange(toViewer[1], -1));
    ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }));
    EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
}

TEST_F(ViewerHostTest, BrokenInputFinishesWithAFailureAndShowsNothing)
{
    QSignalSpy finished(host.get(), &ViewerHost::finished);
    // The first four bytes are the length prefix and read as 4294967295, while only two bytes of
    // body follow.
    send(QByteArray("\xff\xff\xff\xff{}", 6));
    ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }));
    EXPECT_NE(finished.at(0).at(0).toInt(), 0);
    // No window at all means the failure came before anything was shown.
    EXPECT_EQ(window.window(), nullptr);
}

} // namespace
