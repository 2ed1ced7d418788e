/*
 * Runs the clipboard wrapper against Qt's own clipboard: a snapshot is taken, the content replaced
 * by text, and the snapshot put back. The second test makes the same calls from a worker thread
 * while the main thread waits.
 */
#include "platform/linux/qtclipboard.h"
#include "support/waitfor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

namespace {

const QByteArray png("\x89PNG\r\n\x1a\n-pixels-", 16);

void putTextAndImage()
{
    // The clipboard takes ownership of the data in setMimeData, so it is not deleted here.
    auto *data = new QMimeData;
    data->setText(QStringLiteral("the user's text"));
    data->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(data);
}

TEST(QtClipboardTest, SnapshotAndRestoreKeepEveryFormat)
{
    platform::QtClipboard clipboard;
    putTextAndImage();
    const platform::ClipboardSnapshot snapshot = clipboard.snapshot();

    const quint64 before = clipboard.changeCount();
    clipboard.setText(QStringLiteral("pasted"));
    EXPECT_GT(clipboard.changeCount(), before);
    EXPECT_EQ(clipboard.text(), QStringLiteral("pasted"));
    // Setting text replaces the whole content, so the image must be gone. Otherwise finding it
    // after the restore would prove nothing.
    EXPECT_FALSE(clipboard.formats().contains(QStringLiteral("image/png")));

    clipboard.restore(snapshot);
    EXPECT_EQ(clipboard.text(), QStringLiteral("the user's text"));
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png")), png);
    EXPECT_EQ(clipboard.snapshot(), snapshot);

    // An empty snapshot empties the clipboard, and text() then reports no text at all rather than
    // an empty string.
    clipboard.restore({});
    EXPECT_EQ(clipboard.text(), std::nullopt);
}

TEST(QtClipboardTest, CallsFromAnotherThreadRunOnTheMainThread)
{
    platform::QtClipboard clipboard;
    putTextAndImage();
    auto done = std::async(std::launch::async, [&] {
        const auto snapshot = clipboard.snapshot();
        clipboard.setText(QStringLiteral("from the pipeline"));
        const auto text = clipboard.text();
        clipboard.restore(snapshot);
        return text;
    });
    // The future is polled without blocking: a plain get() would hold up the main thread, on which
    // the worker's clipboard calls have to run.
    ASSERT_TRUE(waitFor([&] { return done.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(done.get(), QStringLiteral("from the pipeline"));
    EXPECT_EQ(clipboard.text(), QStringLiteral("the user's text"));
}

} // namespace
