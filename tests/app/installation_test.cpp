#include "app/installation.h"
#include "app/installfolderoffer.h"
#include "model/language.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVersionNumber>

using namespace app;

namespace {

/// Lays out an installed folder: an executable shell script, a resource and a VERSION file.
QString makeInstalledFolder(const QString &folder, const QString &version, const QByteArray &script = "#!/bin/sh\n")
{
    writeFile(folder + QStringLiteral("/bin/tavrenix"), script);
    QFile::setPermissions(folder + QStringLiteral("/bin/tavrenix"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    writeFile(folder + QStringLiteral("/share/tavrenix/highlight.min.js"), "// resource");
    writeFile(folder + QStringLiteral("/VERSION"), version.toUtf8() + "\n");
    return folder + QStringLiteral("/bin/tavrenix");
}

QString newerThanCurrent()
{
    return QStringLiteral("%1.0").arg(QVersionNumber::fromString(Installation::currentVersion()).majorVersion() + 1);
}

} // namespace

TEST(InstallationVersions, CompareTheirNumbers)
{
    EXPECT_GT(Installation::compareVersions(QStringLiteral("1.10"), QStringLiteral("1.9")), 0);
    EXPECT_EQ(Installation::compareVersions(QStringLiteral("2.0"), QStringLiteral("2.0")), 0);
    EXPECT_LT(Installation::compareVersions(QStringLiteral("0.9.9"), QStringLiteral("1.0")), 0);
    EXPECT_FALSE(Installation::currentVersion().isEmpty());
}

class InstallationTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        m_runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path(QStringLiteral("run"))));
        source = path(QStringLiteral("Downloads/Tavrenix"));
        executable = makeInstalledFolder(source, Installation::currentVersion(), "#!/bin/sh\necho new\n");
        destination = path(QStringLiteral("apps/Tavrenix"));
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", m_runtime);
        TempHomeTest::TearDown();
    }

    QString source, executable, destination;

private:
    QByteArray m_runtime;
};

TEST_F(InstallationTest, TellsATemporaryLocationFromAPlaceProgramsAreKept)
{
    EXPECT_TRUE(Installation::isTemporaryLocation(executable)); // the download folder
    EXPECT_TRUE(Installation::isTemporaryLocation(makeInstalledFolder(path(QStringLiteral("run/T")), QStringLiteral("1"))));
    QTemporaryDir underTmp(QStringLiteral("/tmp/tvx-XXXXXX"));
    ASSERT_TRUE(underTmp.isValid());
    EXPECT_TRUE(Installation::isTemporaryLocation(makeInstalledFolder(underTmp.filePath(QStringLiteral("T")), QStringLiteral("1"))));
    // A binary without the installed folder around it (a build tree) is never offered the move.
    writeFile(path(QStringLiteral("Downloads/build/src/app/tavrenix")), "");
    EXPECT_FALSE(Installation::isTemporaryLocation(path(QStringLiteral("Downloads/build/src/app/tavrenix"))));

    // Somewhere else: a folder beside the test's working folder, unless that is itself temporary.
    QTemporaryDir kept(QDir::currentPath() + QStringLiteral("/kept-XXXXXX"));
    ASSERT_TRUE(kept.isValid());
    if (QDir::currentPath().startsWith(QStringLiteral("/tmp/")) || QDir::currentPath().startsWith(QStringLiteral("/var/tmp/")))
        GTEST_SKIP() << "the build folder is itself temporary";
    EXPECT_FALSE(Installation::isTemporaryLocation(makeInstalledFolder(kept.filePath(QStringLiteral("T")), QStringLiteral("1"))));
}

TEST_F(InstallationTest, CopiesTheFolderAndWritesTheDesktopEntry)
{
    ASSERT_TRUE(Installation::install(source, destination));
    EXPECT_EQ(readFile(destination + QStringLiteral("/bin/tavrenix")), "#!/bin/sh\necho new\n");
    EXPECT_TRUE(QFileInfo(destination + QStringLiteral("/bin/tavrenix")).isExecutable());
    EXPECT_EQ(readFile(destination + QStringLiteral("/share/tavrenix/highlight.min.js")), "// resource");
    EXPECT_EQ(Installation::versionAt(destination), Installation::currentVersion());
    EXPECT_EQ(Installation::desktopEntryPath(), home() + QStringLiteral("/.local/share/applications/app.tavrenix.desktop"));
    const QByteArray entry = readFile(Installation::desktopEntryPath());
    EXPECT_TRUE(entry.contains("\nExec=\"" + QFile::encodeName(destination) + "/bin/tavrenix\" %u\n"));
    EXPECT_TRUE(entry.contains("\nMimeType=x-scheme-handler/tavrenix;\n"));
    // Nothing of the staging copy is left beside it.
    EXPECT_EQ(QDir(path(QStringLiteral("apps"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("Tavrenix")});
}

TEST_F(InstallationTest, AnEqualOrNewerCopyIsReusedAndAnOlderOneGoesToTheTrash)
{
    for (const QString &installed : {Installation::currentVersion(), newerThanCurrent()}) {
        SCOPED_TRACE(installed.toStdString());
        QDir(destination).removeRecursively();
        makeInstalledFolder(destination, installed, "#!/bin/sh\necho installed\n");
        ASSERT_TRUE(Installation::install(source, destination));
        EXPECT_EQ(readFile(destination + QStringLiteral("/bin/tavrenix")), "#!/bin/sh\necho installed\n");
        EXPECT_EQ(Installation::versionAt(destination), installed);
    }

    QDir(destination).removeRecursively();
    makeInstalledFolder(destination, QStringLiteral("0.0.1"), "#!/bin/sh\necho old\n");
    ASSERT_TRUE(Installation::install(source, destination));
    EXPECT_EQ(readFile(destination + QStringLiteral("/bin/tavrenix")), "#!/bin/sh\necho new\n");
    const QDir trash(home() + QStringLiteral("/.local/share/Trash/files"));
    const QStringList trashed = trash.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(trashed.size(), 1);
    EXPECT_EQ(readFile(trash.filePath(trashed.first()) + QStringLiteral("/bin/tavrenix")), "#!/bin/sh\necho old\n");
}

TEST_F(InstallationTest, AFailedCopyLeavesTheOlderCopyInPlace)
{
    makeInstalledFolder(destination, QStringLiteral("0.0.1"), "#!/bin/sh\necho old\n");
    // A socket cannot be copied as a file.
    QLocalServer socket;
    ASSERT_TRUE(socket.listen(source + QStringLiteral("/share/socket")));
    const Status result = Installation::install(source, destination);
    EXPECT_FALSE(result);
    EXPECT_EQ(readFile(destination + QStringLiteral("/bin/tavrenix")), "#!/bin/sh\necho old\n");
    EXPECT_EQ(QDir(path(QStringLiteral("apps"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("Tavrenix")});
}

TEST_F(InstallationTest, RelaunchStartsTheInstalledCopyOnceTheOldProcessHasGone)
{
    const QString marker = path(QStringLiteral("started"));
    makeInstalledFolder(destination, QStringLiteral("1"),
                        "#!/bin/sh\necho started > \"" + QFile::encodeName(marker) + "\"\n");
    QProcess old;
    old.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(old.waitForStarted());
    ASSERT_TRUE(Installation::relaunch(destination, old.processId()));
    EXPECT_FALSE(QFile::exists(marker)) << "started while the old process still ran";
    old.kill();
    old.waitForFinished();
    EXPECT_TRUE(waitFor([&] { return readFile(marker) == "started\n"; }));
}

TEST_F(InstallationTest, TheOfferMovesRelaunchesOrFallsBackToInstructions)
{
    InstallFolderOffer offer;
    offer.executable = executable;
    offer.destination = destination;
    EXPECT_TRUE(offer.isNeeded());
    int asked = 0, told = 0;
    QStringList relaunched;
    offer.ask = [&] { ++asked; return false; };
    offer.tellFailure = [&] { ++told; };
    offer.relaunch = [&](const QString &folder) { relaunched << folder; return Status(); };

    // "Later": the launch goes on and nothing is copied.
    EXPECT_FALSE(offer.offer());
    EXPECT_FALSE(QFileInfo::exists(destination));

    offer.ask = [&] { ++asked; return true; };
    EXPECT_TRUE(offer.offer());
    EXPECT_EQ(relaunched, QStringList{destination});
    EXPECT_EQ(told, 0);

    // A copy that fails: the instructions are shown, nothing relaunches and the launch goes on.
    QDir(destination).removeRecursively();
    writeFile(path(QStringLiteral("apps2")), "a file where the folder's parent should be");
    offer.destination = path(QStringLiteral("apps2/Tavrenix"));
    EXPECT_FALSE(offer.offer());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(relaunched.size(), 1);
    ASSERT_FALSE(logLines().isEmpty());
    EXPECT_TRUE(logLines().last().contains(QStringLiteral("apps2")));

    // A relaunch that cannot start counts as a failure too.
    offer.destination = destination;
    offer.relaunch = [](const QString &) { return Status::failure(QStringLiteral("no shell")); };
    EXPECT_FALSE(offer.offer());
    EXPECT_EQ(told, 2);
    EXPECT_EQ(asked, 4);
}

TEST(InstallFolderOfferAlerts, SpeakBothLanguagesWithNamedButtons)
{
    const auto saved = Language::resolved();
    for (const auto language : {Language::english, Language::vietnamese}) {
        Language::setResolved(language);
        const auto question = InstallFolderOffer::question();
        const auto manual = InstallFolderOffer::manualInstructions(QStringLiteral("/home/u/.local/opt/Tavrenix"));
        const bool english = language == Language::english;
        EXPECT_EQ(question->text(), english ? QStringLiteral("Move Tavrenix to the applications folder?")
                                            : QStringLiteral("Chuyển Tavrenix vào thư mục ứng dụng?"));
        ASSERT_EQ(question->buttons().size(), 2);
        EXPECT_EQ(question->buttonRole(question->defaultButton()), QMessageBox::AcceptRole);
        EXPECT_TRUE(manual->informativeText().contains(QStringLiteral("/home/u/.local/opt/Tavrenix")));
        for (const QMessageBox *box : {question.get(), manual.get()}) {
            for (const QAbstractButton *button : box->buttons())
                EXPECT_EQ(button->accessibleName(), button->text());
        }
    }
    Language::setResolved(saved);
}

// The folder `cmake --install` makes is one the application recognises as its installed form.
TEST_F(InstallationTest, CmakeInstallLaysOutTheInstalledFolder)
{
    const QString prefix = path(QStringLiteral("opt/Tavrenix"));
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
    install.setProcessEnvironment(env);
    install.start(QStringLiteral(TVX_CMAKE), {QStringLiteral("--install"), QStringLiteral(TVX_BUILD_DIR),
                                              QStringLiteral("--prefix"), prefix});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    const QString executable = prefix + QStringLiteral("/bin/tavrenix");
    EXPECT_TRUE(QFileInfo(executable).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(prefix + QStringLiteral("/share/tavrenix/highlight.min.js")));
    EXPECT_TRUE(QFileInfo::exists(prefix + QStringLiteral("/share/tavrenix/marked.min.js")));
    EXPECT_EQ(Installation::folderOf(executable), prefix);
    EXPECT_EQ(Installation::versionAt(prefix), Installation::currentVersion());
    EXPECT_TRUE(readFile(Installation::desktopEntryPath()).contains("\nExec=\"" + QFile::encodeName(executable) + "\" %u\n"));
}
