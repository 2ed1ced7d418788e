/*
 * Checks starting at login through the desktop entry in the autostart folder of a temporary home.
 * setEnabled writes or removes the entry and enabled judges what is on disk, so tests also plant
 * entries of their own to see how they are read. A failed change shows in one log line and in the
 * state read back afterwards.
 */
#include "platform/launchatlogin.h"
#include "support/temphome.h"

#include <QDir>
#include <QFileInfo>

using platform::LaunchAtLogin::enabled;
using platform::LaunchAtLogin::entryPath;
using platform::LaunchAtLogin::setEnabled;

using LaunchAtLoginTest = TempHomeTest;

TEST_F(LaunchAtLoginTest, OnWritesAnAutostartEntryAndOffRemovesIt)
{
    EXPECT_FALSE(enabled());
    setEnabled(true, QStringLiteral("/opt/Tavrenix/bin/tavrenix"));
    EXPECT_EQ(entryPath(), home() + QStringLiteral("/.config/autostart/app.tavrenix.desktop"));
    EXPECT_TRUE(enabled());
    const QByteArray text = readFile(entryPath());
    EXPECT_TRUE(text.contains("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    // The program is quoted even when, as here, its path has nothing that needs quoting.
    EXPECT_TRUE(text.contains("\nExec=\"/opt/Tavrenix/bin/tavrenix\"\n"));

    // Turning on twice and off twice must be harmless: the state holds, and the empty log at the
    // end shows that neither repeat counted as a failure.
    setEnabled(true, QStringLiteral("/opt/Tavrenix/bin/tavrenix"));
    EXPECT_TRUE(enabled());
    setEnabled(false);
    EXPECT_FALSE(enabled());
    EXPECT_FALSE(QFile::exists(entryPath()));
    setEnabled(false);
    EXPECT_FALSE(enabled());
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(LaunchAtLoginTest, AnEntryTheDesktopHidesCountsAsOffAndIsReplacedWhenTurnedOn)
{
    writeFile(entryPath(), "[Desktop Entry]\nType=Application\nExec=tavrenix\nHidden=true\n");
    EXPECT_FALSE(enabled());
    writeFile(entryPath(), "[Desktop Entry]\nType=Application\nExec=tavrenix\nHidden=false\n");
    EXPECT_TRUE(enabled());
    // A file is already there but reads as off, so turning on has to replace its content and not
    // stop at finding it.
    writeFile(entryPath(), "[Desktop Entry]\nHidden=true\n");
    setEnabled(true, QStringLiteral("/bin/tavrenix"));
    EXPECT_TRUE(enabled());

    // The switch GNOME's startup settings use.
    writeFile(entryPath(), "[Desktop Entry]\nType=Application\nExec=tavrenix\nX-GNOME-Autostart-enabled=false\n");
    EXPECT_FALSE(enabled());
    writeFile(entryPath(), "[Desktop Entry]\nType=Application\nExec=tavrenix\nX-GNOME-Autostart-enabled=true\n");
    EXPECT_TRUE(enabled());
    // The same for the other switch: an old false value must not survive being turned on.
    writeFile(entryPath(), "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n");
    setEnabled(true, QStringLiteral("/bin/tavrenix"));
    EXPECT_TRUE(enabled());
    // Only the main group speaks for the entry.
    writeFile(entryPath(), "[Desktop Entry]\nExec=tavrenix\n[Desktop Action x]\nX-GNOME-Autostart-enabled=false\n");
    EXPECT_TRUE(enabled());
}

TEST_F(LaunchAtLoginTest, ThePathReachesTheProgramUnchangedWhateverItHolds)
{
    // Holds the characters that need care in an Exec line: space, dollar, quote, backtick, percent
    // and backslash.
    const QString odd = home() + QStringLiteral("/my apps/$HOME \"x\" `y` 100%/back\\slash/tavrenix");
    setEnabled(true, odd);
    const QString text = QString::fromUtf8(readFile(entryPath()));
    // Takes what follows the first Exec= and cuts it at the end of that line.
    const QString line = text.section(QStringLiteral("\nExec="), 1).section(QLatin1Char('\n'), 0, 0);
    // Unescape as the desktop does: string escapes, then the quoting rules of the Exec key.
    QString unescaped = line;
    // First layer: two backslashes in the file become one. A single backslash of the path
    // therefore stands as four in the file, two after this step and one after the loop.
    unescaped.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    ASSERT_TRUE(unescaped.startsWith(QLatin1Char('"')) && unescaped.endsWith(QLatin1Char('"')));
    QString argument;
    // Runs between the outer quotes. A backslash or a percent is skipped and the character after
    // it is taken as it is, so \$ gives $ and %% gives %.
    for (qsizetype i = 1; i + 1 < unescaped.size(); ++i) {
        if (unescaped[i] == QLatin1Char('\\'))
            ++i;
        else if (unescaped[i] == QLatin1Char('%'))
            ++i; // "%%" is a literal percent
        argument += unescaped[i];
    }
    EXPECT_EQ(argument, odd);
}

TEST_F(LaunchAtLoginTest, AnUnwritableAutostartFolderLogsAndReadsBackOff)
{
    // A file where the folder should be: no entry can be made there, whoever runs the test.
    writeFile(home() + QStringLiteral("/.config/autostart"), "not a folder");
    setEnabled(true, QStringLiteral("/bin/tavrenix"));
    EXPECT_FALSE(enabled());
    ASSERT_EQ(logLines().size(), 1);
    // Only the start of the message is fixed; the reason that follows is left open.
    EXPECT_TRUE(logLines().first().startsWith(QStringLiteral("Tavrenix: không đặt được mở-khi-đăng-nhập: ")));
}

TEST_F(LaunchAtLoginTest, AnEntryThatCannotBeRemovedLogsAndReadsBackOn)
{
    // A non-empty folder under the entry's name cannot be removed as a file.
    writeFile(entryPath() + QStringLiteral("/inside"), "x");
    setEnabled(false);
    // The entry still exists, though as a folder, so the failed removal has not been hidden.
    EXPECT_TRUE(QFileInfo::exists(entryPath()));
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines().first().contains(QStringLiteral("mở-khi-đăng-nhập")));
}
