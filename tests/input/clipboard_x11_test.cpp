// The user's clipboard after a replace through the clipboard, as other programs and the desktop's clipboard
// manager see it.
#include "input/childprocess.h"
#include "support/waitfor.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <map>

namespace {

// The length is given because the data holds zero bytes: without it the array would end at the
// first one, after 8 bytes.
const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR-not-a-real-picture", 33);
const QByteArray html = "<b>bold</b> & more";
const QByteArray utf8 = "Tiếng Việt ✓";

class ClipboardX11Test : public ::testing::Test {
protected:
    static QProcessEnvironment environment() { return QProcessEnvironment::systemEnvironment(); }

    /// Another program owning the clipboard with exactly these formats.
    std::unique_ptr<ChildProcess> ownClipboard()
    {
        // After "own" come pairs of a target and its bytes in base64, which carries zero bytes and
        // non-ASCII text through the command line unchanged. The text is offered under two
        // targets, as the tests ask for both.
        auto owner = std::make_unique<ChildProcess>(
            QStringLiteral(TVX_X11_SELECTION),
            QStringList{"own", "image/png", png.toBase64(), "text/html", html.toBase64(), "text/plain;charset=utf-8",
                        utf8.toBase64(), "UTF8_STRING", utf8.toBase64()},
            environment());
        // Callers start the restorer next, and its snapshot has to find these formats, so the
        // owner must hold the clipboard before this returns.
        EXPECT_TRUE(waitFor([&] { return owner->lines().contains("owning"); }));
        return owner;
    }

    // Runs the helper once and returns the lines it printed. The "end" line shows that the answer
    // is complete, and is taken out so that callers see the answer alone.
    static QStringList ask(const QStringList &arguments)
    {
        ChildProcess reader(QStringLiteral(TVX_X11_SELECTION), arguments, QProcessEnvironment::systemEnvironment());
        EXPECT_TRUE(waitFor([&] { return reader.lines().contains("end"); }));
        QStringList lines = reader.lines();
        lines.removeAll("end");
        return lines;
    }

    // With no answer, value(0) is an empty string and the result is empty, so the comparison in
    // the test fails instead of reading past the list.
    static QByteArray get(const QString &target) { return QByteArray::fromBase64(ask({"get", target}).value(0).toLatin1()); }

    /// What a clipboard manager saved, by target.
    static std::map<QString, QByteArray> saved(const ChildProcess &manager)
    {
        // A line such as "saved text/html PGI+" gives the target text/html with the bytes "<b>".
        // The word "none" is tested before decoding, because its four letters are valid base64 too
        // and would turn into three meaningless bytes.
        std::map<QString, QByteArray> targets;
        for (const QString &line : manager.lines()) {
            const QStringList parts = line.split(' ');
            if (parts.size() == 3 && parts[0] == "saved")
                targets[parts[1]] = parts[2] == "none" ? QByteArray("none") : QByteArray::fromBase64(parts[2].toLatin1());
        }
        return targets;
    }
};

TEST_F(ClipboardX11Test, ARestoreOffersTheFormatsThatWereThereByteForByte)
{
    auto owner = ownClipboard();
    ChildProcess restorer(QStringLiteral(TVX_CLIPBOARD_RESTORER), {"restore"}, environment());
    ASSERT_TRUE(waitFor([&] { return restorer.lines().contains("restored"); }));
    // Once the first owner has lost the clipboard, the answers below come from the restorer and
    // not from the program that offered the formats to begin with.
    ASSERT_TRUE(waitFor([&] { return owner->lines().contains("lost"); }));

    QStringList mimeTypes;
    // Names without a slash, such as UTF8_STRING, are not MIME types and are left out, as are
    // repeats. Sorting makes the comparison independent of the order in which the targets are
    // listed.
    for (const QString &target : ask({"targets"}))
        // Plain text is Qt's name for the standard text targets it offers along with UTF8_STRING.
        if (target.contains('/') && target != "text/plain" && !mimeTypes.contains(target))
            mimeTypes << target;
    mimeTypes.sort();
    EXPECT_EQ(mimeTypes.join(' ').toStdString(), "image/png text/html text/plain;charset=utf-8");
    EXPECT_EQ(get("image/png"), png);
    EXPECT_EQ(get("text/html"), html);
    EXPECT_EQ(get("text/plain;charset=utf-8"), utf8);
    EXPECT_EQ(get("UTF8_STRING"), utf8);
    // The restorer has to stay alive up to here: under X11 the clipboard's data is fetched from
    // its owner at each request.
    restorer.process().write("quit\n");
    EXPECT_TRUE(waitFor([&] { return restorer.process().state() == QProcess::NotRunning; }));
}

TEST_F(ClipboardX11Test, AtQuitTheRestoredClipboardGoesToTheClipboardManager)
{
    // In "pending" mode the restore is 600000 ms away, so the clipboard still holds "pasted" when
    // the program is told to quit. The manager must get the user's formats all the same.
    for (const char *mode : {"restore", "pending"}) {
        SCOPED_TRACE(mode);
        ChildProcess manager(QStringLiteral(TVX_X11_SELECTION), {"manager"}, environment());
        ASSERT_TRUE(waitFor([&] { return manager.lines().contains("managing"); }));
        auto owner = ownClipboard();
        ChildProcess restorer(QStringLiteral(TVX_CLIPBOARD_RESTORER), {mode}, environment());
        // Each mode prints one line of its own, "restored" or "scheduled", so counting lines
        // serves both.
        ASSERT_TRUE(waitFor([&] { return restorer.lines().size() == 1; }));

        restorer.process().write("quit\n");
        // The manager's targets are read only after "done", when its list of saved lines is
        // complete.
        ASSERT_TRUE(waitFor([&] { return manager.lines().contains("done"); }));
        EXPECT_TRUE(waitFor([&] { return restorer.process().state() == QProcess::NotRunning; }));
        const auto targets = saved(manager);
        ASSERT_TRUE(targets.count("image/png"));
        EXPECT_EQ(targets.at("image/png"), png);
        EXPECT_EQ(targets.at("text/html"), html);
        EXPECT_EQ(targets.at("text/plain;charset=utf-8"), utf8);
        // No second image type may appear beside image/png, and each target that was saved must
        // have come with bytes.
        for (const auto &[target, bytes] : targets) {
            EXPECT_TRUE(!target.startsWith("image/") || target == "image/png") << target.toStdString();
            EXPECT_NE(bytes, "none") << target.toStdString();
            EXPECT_FALSE(bytes.isEmpty()) << target.toStdString();
        }
    }
}

} // namespace
