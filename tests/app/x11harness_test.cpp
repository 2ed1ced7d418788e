/*
 * Checks the surroundings of a test run: keys sent by the external xdotool program must reach a
 * focused Qt field, and HOME and the XDG directories must lie apart from the account's own home.
 * Both tests wait on a condition, since xdotool and the window manager are separate processes that
 * act in their own time.
 */
#include "support/waitfor.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

TEST(X11Harness, XdotoolTypesIntoAFocusedQtField)
{
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("harness-target"));
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field, 20000));

    QProcess::execute(QStringLiteral("xdotool"), {"search", "--sync", "--onlyvisible", "--name", "harness-target",
                                                  "windowactivate", "--sync"});
    QProcess xdotool;
    // Started without blocking, since the field handles its keys on this same thread while xdotool
    // runs.
    xdotool.start(QStringLiteral("xdotool"), {"type", "--delay", "20", "hello"});
    waitFor([&] { return field.text() == QLatin1String("hello"); });
    xdotool.waitForFinished(5000);
    EXPECT_EQ(field.text(), QStringLiteral("hello"));
}

// Every program of a test (the window manager, text fields, the application) writes into a home of the test's
// own, never into the account's.
TEST(X11Harness, EveryProgramHasATemporaryHome)
{
    const QString home = qEnvironmentVariable("HOME");
    const passwd *account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    // Canonical paths resolve symbolic links, so a link to the account's home counts as that home.
    EXPECT_NE(QDir(home).canonicalPath(), QDir(QString::fromLocal8Bit(account->pw_dir)).canonicalPath());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        EXPECT_TRUE(qEnvironmentVariable(name).startsWith(home + QLatin1Char('/'))) << name;
    EXPECT_TRUE(waitFor([] {
        return QFileInfo::exists(qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/openbox/openbox.log"));
    })) << "the window manager keeps its log in the test's home";
}
