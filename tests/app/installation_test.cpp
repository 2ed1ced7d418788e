/*
 * Exercises installing, relaunching and repairing the application's folder against real files
 * below a temporary home. The shared fixture lays out a downloaded copy and names a destination,
 * and each test then changes one or both before calling the installer. The fake executables are
 * short shell scripts that echo a word such as "old" or "new", so reading the script back shows
 * which copy ended up in a place. Tests that run several cases clear or separate their folders
 * between rounds, because a copy left at the destination changes what an install does. The last
 * test runs the real CMake install and checks its result with the same functions the application
 * uses.
 */
#include "app/installation.h"
#include "app/installfolderoffer.h"
#include "model/language.h"
#include "platform/launchatlogin.h"
#include "support/installedfolder.h"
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

#include <atomic>
#include <functional>
#include <thread>

#include <sys/stat.h>

using namespace app;

namespace {

// Raises the major number by one and drops the rest, so 1.4.2 would give "2.0". The result stays
// newer whatever the current version is, and the tests need no change at a release.
QString newerThanCurrent()
{
    return QStringLiteral("%1.0").arg(QVersionNumber::fromString(Installation::currentVersion()).majorVersion() + 1);
}

} // namespace

TEST(InstallationVersions, CompareTheirNumbers)
{
    // Numbers are compared, not text: 10 is greater than 9, although "1.10" sorts before "1.9" as
    // a string.
    EXPECT_GT(Installation::compareVersions(QStringLiteral("1.10"), QStringLiteral("1.9")), 0);
    EXPECT_EQ(Installation::compareVersions(QStringLiteral("2.0"), QStringLiteral("2.0")), 0);
    // The first number that differs decides, so the longer 0.9.9 is still below 1.0.
    EXPECT_LT(Installation::compareVersions(QStringLiteral("0.9.9"), QStringLiteral("1.0")), 0);
    EXPECT_FALSE(Installation::currentVersion().isEmpty());
}

// Gives each test a current-version copy in the download folder, a destination that holds nothing
// yet, and a runtime folder of its own below the temporary home.
class InstallationTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Read before the next line overrides it. TearDown puts it back before the base class
        // undoes its own setup, the reverse of the order here.
        m_runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path(QStringLiteral("run"))));
        source = path(QStringLiteral("Downloads/Tavrenix"));
        // The word "new" goes into the fake executable's script, which later reads as "echo new".
        // The returned path is that of the executable, not of the folder.
        executable = makeInstalledFolder(source, Installation::currentVersion(), "new");
        destination = path(QStringLiteral("apps/Tavrenix"));
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", m_runtime);
        TempHomeTest::TearDown();
    }

    // The downloaded folder, the executable inside it, and the folder an install should create.
    QString source, executable, destination;

private:
    QByteArray m_runtime;
};

TEST_F(InstallationTest, TellsATemporaryLocationFromAPlaceProgramsAreKept)
{
    EXPECT_TRUE(Installation::isTemporaryLocation(executable)); // the download folder
    // The fixture pointed XDG_RUNTIME_DIR at this "run" folder, so a copy below it counts as
    // temporary.
    EXPECT_TRUE(Installation::isTemporaryLocation(makeInstalledFolder(path(QStringLiteral("run/T")), QStringLiteral("1"))));
    // Uses the real /tmp, since the location itself is what is being judged. The folder is deleted
    // when the object goes out of scope.
    QTemporaryDir underTmp(QStringLiteral("/tmp/tvx-XXXXXX"));
    ASSERT_TRUE(underTmp.isValid());
    EXPECT_TRUE(Installation::isTemporaryLocation(makeInstalledFolder(underTmp.filePath(QStringLiteral("T")), QStringLiteral("1"))));
    // A binary without the installed folder around it (a build tree) is never offered the move.
    writeFile(path(QStringLiteral("Downloads/build/src/app/tavrenix")), "");
    EXPECT_FALSE(Installation::isTemporaryLocation(path(QStringLiteral("Downloads/build/src/app/tavrenix"))));

    // Somewhere else: a folder beside the test's working folder, unless that is itself temporary.
    QTemporaryDir kept(QDir::currentPath() + QStringLiteral("/kept-XXXXXX"));
    ASSERT_TRUE(kept.isValid());
    // Skipping here drops only the expectation that follows; those above have already run.
    if (QDir::currentPath().startsWith(QStringLiteral("/tmp/")) || QDir::currentPath().startsWith(QStringLiteral("/var/tmp/")))
        GTEST_SKIP() << "the build folder is itself temporary";
    EXPECT_FALSE(Installation::isTemporaryLocation(makeInstalledFolder(kept.filePath(QStringLiteral("T")), QStringLiteral("1"))));
}

TEST_F(InstallationTest, CopiesTheFolderAndWritesTheDesktopEntry)
{
    ASSERT_TRUE(Installation::install(source, destination));
    // The word shows that the content came from the source, and the next check that the copy kept
    // its execute permission.
    EXPECT_EQ(readFile(destination + QStringLiteral("/bin/tavrenix")), "#!/bin/sh\necho new\n");
    EXPECT_TRUE(QFileInfo(destination + QStringLiteral("/bin/tavrenix")).isExecutable());
    EXPECT_EQ(readFile(destination + QStringLiteral("/share/tavrenix/marked.min.js")), "// new");
    EXPECT_EQ(Installation::versionAt(destination), Installation::currentVersion());
    EXPECT_EQ(Installation::desktopEntryPath(), home() + QStringLiteral("/.local/share/applications/app.tavrenix.desktop"));
    const QByteArray entry = readFile(Installation::desktopEntryPath());
    // The newlines at both ends tie the match to a whole line. The path is quoted because it may
    // hold spaces, and %u is where the desktop passes the link for the scheme registered below.
    EXPECT_TRUE(entry.contains("\nExec=\"" + QFile::encodeName(destination) + "/bin/tavrenix\" %u\n"));
    EXPECT_TRUE(entry.contains("\nMimeType=x-scheme-handler/tavrenix;\n"));
    // Nothing of the staging copy is left beside it.
    EXPECT_EQ(QDir(path(QStringLiteral("apps"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("Tavrenix")});
}

TEST_F(InstallationTest, AnEqualOrNewerCopyIsReusedAndAnOlderOneGoesToTheTrash)
{
    // Runs once with an equal version and once with a newer one; in both rounds the install must
    // succeed without touching what is there.
    for (const QString &installed : {Installation::currentVersion(), newerThanCurrent()}) {
        SCOPED_TRACE(installed.toStdString());
        // Deletes the previous round's copy outright instead of trashing it, which keeps the trash
        // count further down meaningful.
        QDir(destination).removeRecursively();
        makeInstalledFolder(destination, installed, "installed");
        ASSERT_TRUE(Installation::install(source, destination));
        // Still "installed" and not "new", so success here means the existing copy was reused.
        EXPECT_EQ(readFile(destination + QStringLiteral("/bin/tavrenix")), "#!/bin/sh\necho installed\n");
        EXPECT_EQ(Installation::versionAt(destination), installed);
    }

    QDir(destination).removeRecursively();
    makeInstalledFolder(destination, QStringLiteral("0.0.1"), "old");
    ASSERT_TRUE(Installation::install(source, destination));
    EXPECT_EQ(readFile(destination + QStringLiteral("/bin/tavrenix")), "#!/bin/sh\necho new\n");
    // The name given to the trashed folder is not assumed; the test lists the folders and takes
    // the one it finds.
    const QDir trash(home() + QStringLiteral("/.local/share/Trash/files"));
    const QStringList trashed = trash.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Exactly one also shows that the two reuse rounds above trashed nothing. It must stop the
    // test on failure, because first() below needs an entry.
    ASSERT_EQ(trashed.size(), 1);
    EXPECT_EQ(readFile(trash.filePath(trashed.first()) + QStringLiteral("/bin/tavrenix")), "#!/bin/sh\necho old\n");
}

TEST_F(InstallationTest, AFailedCopyLeavesTheOlderCopyInPlace)
{
    makeInstalledFolder(destination, QStringLiteral("0.0.1"), "old");
    // A socket cannot be copied as a file.
    QLocalServer socket;
    // An absolute path makes the server create its socket at that very place, inside the source
    // folder. It stays there while the server object lives, so it is present during the install.
    ASSERT_TRUE(socket.listen(source + QStringLiteral("/share/socket")));
    const Status result = Installation::install(source, destination);
    EXPECT_FALSE(result);
    EXPECT_EQ(readFile(destination + QStringLiteral("/bin/tavrenix")), "#!/bin/sh\necho old\n");
    // Hidden entries are listed too, so a leftover staging folder whose name starts with a dot
    // would fail the comparison.
    EXPECT_EQ(QDir(path(QStringLiteral("apps"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("Tavrenix")});
}

TEST_F(InstallationTest, RelaunchStartsTheInstalledCopyOnceTheOldProcessHasGone)
{
    const QString marker = path(QStringLiteral("started"));
    makeInstalledFolder(destination, QStringLiteral("1"));
    // Replaces the plain script with one that leaves a trace on disk, since the relaunched program
    // is not a child this test can wait for.
    writeFile(destination + QStringLiteral("/bin/tavrenix"),
              "#!/bin/sh\necho started > \"" + QFile::encodeName(marker) + "\"\n");
    QProcess old;
    // Plays the old application process. Its 60 seconds far outlast the checks, so it ends when
    // the test kills it.
    old.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(old.waitForStarted());
    ASSERT_TRUE(Installation::relaunch(destination, old.processId()));
    EXPECT_FALSE(QFile::exists(marker)) << "started while the old process still ran";
    old.kill();
    // Collects the killed child. Until that happens its process ID still exists as a zombie, and a
    // relaunch waiting for that ID could go on waiting.
    old.waitForFinished();
    // Polls because the start happens in another process. It compares the content, not mere
    // existence, because the shell creates the file before echo has written to it.
    EXPECT_TRUE(waitFor([&] { return readFile(marker) == "started\n"; }));
}

TEST_F(InstallationTest, TheOfferMovesRelaunchesOrFallsBackToInstructions)
{
    // The callbacks stand in for the dialogs and the relaunch, so no window opens and nothing
    // starts; the counters record which of them the offer used.
    InstallFolderOffer offer;
    offer.executable = executable;
    offer.destination = destination;
    EXPECT_TRUE(offer.isNeeded());
    int asked = 0, told = 0;
    QStringList relaunched;
    offer.ask = [&] { ++asked; return false; };
    offer.tellFailure = [&] { ++told; };
    // A default Status means success, so the offer takes the relaunch as started.
    offer.relaunch = [&](const QString &folder) { relaunched << folder; return Status(); };

    // "Later": the launch goes on and nothing is copied.
    EXPECT_FALSE(offer.offer());
    EXPECT_FALSE(QFileInfo::exists(destination));

    offer.ask = [&] { ++asked; return true; };
    // True tells the caller that the installed copy is taking over; false, as above, lets the
    // present launch go on.
    EXPECT_TRUE(offer.offer());
    EXPECT_EQ(relaunched, QStringList{destination});
    EXPECT_EQ(told, 0);

    // A copy that fails: the instructions are shown, nothing relaunches and the launch goes on.
    QDir(destination).removeRecursively();
    // With a plain file at apps2, the folder apps2/Tavrenix cannot be created, which makes the
    // copy fail.
    writeFile(path(QStringLiteral("apps2")), "a file where the folder's parent should be");
    offer.destination = path(QStringLiteral("apps2/Tavrenix"));
    EXPECT_FALSE(offer.offer());
    EXPECT_EQ(told, 1);
    // Still the one relaunch from the successful move, so the failed copy did not get that far.
    EXPECT_EQ(relaunched.size(), 1);
    // Guards last() below, which must not be called on an empty list.
    ASSERT_FALSE(logLines().isEmpty());
    EXPECT_TRUE(logLines().last().contains(QStringLiteral("apps2")));

    // A relaunch that cannot start counts as a failure too.
    offer.destination = destination;
    // The destination was removed before the failed copy, so this round copies afresh and the
    // relaunch is the step that fails.
    offer.relaunch = [](const QString &) { return Status::failure(QStringLiteral("no shell")); };
    EXPECT_FALSE(offer.offer());
    EXPECT_EQ(told, 2);
    // One refusal and three acceptances: the move that worked, the failed copy and the failed
    // relaunch. The question is asked before any of the outcomes is known.
    EXPECT_EQ(asked, 4);
}

TEST(InstallFolderOfferAlerts, SpeakBothLanguagesWithNamedButtons)
{
    // The language is shared by the whole process, so it is saved here and restored at the end for
    // the tests that run later.
    const auto saved = Language::resolved();
    for (const auto language : {Language::english, Language::vietnamese}) {
        Language::setResolved(language);
        const auto question = InstallFolderOffer::question();
        const auto manual = InstallFolderOffer::manualInstructions(QStringLiteral("/home/u/.local/opt/Tavrenix"));
        const bool english = language == Language::english;
        EXPECT_EQ(question->text(), english ? QStringLiteral("Move Tavrenix to the applications folder?")
                                            : QStringLiteral("Chuyển Tavrenix vào thư mục ứng dụng?"));
        ASSERT_EQ(question->buttons().size(), 2);
        // Pressing Enter in the dialog accepts the move.
        EXPECT_EQ(question->buttonRole(question->defaultButton()), QMessageBox::AcceptRole);
        EXPECT_TRUE(manual->informativeText().contains(QStringLiteral("/home/u/.local/opt/Tavrenix")));
        for (const QMessageBox *box : {question.get(), manual.get()}) {
            // Screen readers announce the accessible name, so it has to match the text shown on
            // the button.
            for (const QAbstractButton *button : box->buttons())
                EXPECT_EQ(button->accessibleName(), button->text());
        }
    }
    Language::setResolved(saved);
}

TEST_F(InstallationTest, ADownloadFolderThatHoldsTheApplicationsFolderMakesNoCopyTemporary)
{
    // Away from /tmp, which is temporary in any case.
    if (QDir::currentPath().startsWith(QStringLiteral("/tmp/")) || QDir::currentPath().startsWith(QStringLiteral("/var/tmp/")))
        GTEST_SKIP() << "the build folder is itself temporary";
    QTemporaryDir kept(QDir::currentPath() + QStringLiteral("/home-XXXXXX"));
    ASSERT_TRUE(kept.isValid());
    // Must come before defaultFolder() is called below, so that the installed copy is laid out
    // under this home and not the fixture's.
    qputenv("HOME", QFile::encodeName(kept.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(kept.path()) + "/.config");
    const QString installed = makeInstalledFolder(Installation::defaultFolder(), QStringLiteral("1"));
    const QString downloaded = makeInstalledFolder(kept.filePath(QStringLiteral("Downloads/Tavrenix")), QStringLiteral("1"));
    // One setting of the download folder, and whether the copy in Downloads/Tavrenix then counts
    // as temporary. The installed copy must not count as temporary in any of them.
    struct Case {
        const char *downloads;
        bool downloadedIsTemporary;
    };
    // With $HOME/Downloads the downloaded copy is inside the download folder and is temporary.
    // With $HOME, the download folder also holds the applications folder, so it is disregarded and
    // neither copy is temporary. The last two settings cover a folder further down and the
    // applications folder itself.
    for (const Case &c : {Case{"$HOME/Downloads", true}, Case{"$HOME", false}, Case{"$HOME/.local", false},
                          Case{"$HOME/.local/opt", false}}) {
        SCOPED_TRACE(c.downloads);
        // Rewritten in each round within one process, so the answer has to follow the file's
        // present content.
        writeFile(kept.filePath(QStringLiteral(".config/user-dirs.dirs")),
                  QByteArray("XDG_DOWNLOAD_DIR=\"") + c.downloads + "\"\n");
        EXPECT_FALSE(Installation::isTemporaryLocation(installed));
        EXPECT_EQ(Installation::isTemporaryLocation(downloaded), c.downloadedIsTemporary);
    }
}

TEST_F(InstallationTest, TheMoveCopiesOnlyTheListedFilesAndPointsTheLoginItemAtTheCopy)
{
    // One file missing from the manifest is enough for the whole folder to be refused; the install
    // does not skip the file and carry on.
    writeFile(path(QStringLiteral("Downloads/Tavrenix/share/tavrenix/unlisted.js")), "");
    EXPECT_FALSE(Installation::ownFiles(source));
    EXPECT_FALSE(Installation::install(source, destination));
    EXPECT_FALSE(QFileInfo::exists(destination));
    // Makes the source match its manifest again, which the successful install below depends on.
    QFile::remove(path(QStringLiteral("Downloads/Tavrenix/share/tavrenix/unlisted.js")));

    // The login item starts out naming the downloaded executable, so the check below can tell that
    // the install rewrote it.
    platform::LaunchAtLogin::setEnabled(true, executable);
    ASSERT_TRUE(Installation::install(source, destination));
    EXPECT_EQ(Installation::ownFiles(destination).value(), Installation::ownFiles(source).value());
    // Unlike the application's desktop entry, this Exec line ends after the quoted path, without
    // %u.
    EXPECT_TRUE(readFile(platform::LaunchAtLogin::entryPath())
                    .contains("\nExec=\"" + QFile::encodeName(destination) + "/bin/tavrenix\"\n"));
    EXPECT_TRUE(platform::LaunchAtLogin::enabled());

    // A login item the user turned off stays off.
    platform::LaunchAtLogin::setEnabled(false);
    // Without this the install would find an equal version and reuse it, and the login item would
    // not be tested against a real copy.
    QDir(destination).removeRecursively();
    ASSERT_TRUE(Installation::install(source, destination));
    EXPECT_FALSE(QFileInfo::exists(platform::LaunchAtLogin::entryPath()));
}

TEST_F(InstallationTest, OnlyAFolderOfListedRegularFilesIsTheApplications)
{
    // Each case damages a freshly made folder in one way and says whether it must still be
    // recognised. The unchanged first case shows that the later refusals come from the damage and
    // not from the layout.
    struct Case {
        const char *name;
        std::function<void(const QString &folder)> change;
        bool own;
    };
    const Case cases[] = {
        {"as installed", [](const QString &) {}, true},
        {"a user's file", [](const QString &f) { writeFile(f + QStringLiteral("/photo.jpg"), "jpeg"); }, false},
        {"a user's folder", [](const QString &f) { QDir().mkpath(f + QStringLiteral("/Notes")); }, false},
        {"a listed file missing", [](const QString &f) { QFile::remove(f + QStringLiteral("/share/tavrenix/marked.min.js")); }, false},
        {"no manifest", [](const QString &f) { QFile::remove(f + QStringLiteral("/MANIFEST")); }, false},
        {"a manifest reaching out",
         [](const QString &f) { writeFile(f + QStringLiteral("/MANIFEST"), "MANIFEST\nVERSION\nbin/tavrenix\n../x\n"); }, false},
        {"a listed file that is a link",
         [](const QString &f) {
             // The listed file has to go first, because QFile::link fails when the name already
             // exists.
             QFile::remove(f + QStringLiteral("/share/tavrenix/marked.min.js"));
             QFile::link(QStringLiteral("/etc/passwd"), f + QStringLiteral("/share/tavrenix/marked.min.js"));
         },
         false},
        {"a listed folder that is a link",
         [](const QString &f) {
             // The same name must be free for the link. Here a parent folder is the link, so the
             // listed files below it would be reached through a path outside the installation.
             QDir(f + QStringLiteral("/share")).removeRecursively();
             QFile::link(QStringLiteral("/usr/share"), f + QStringLiteral("/share"));
         },
         false},
        {"a setuid file",
         [](const QString &f) { ::chmod(QFile::encodeName(f + QStringLiteral("/bin/tavrenix")).constData(), 04755); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder named after it, so damage from one cannot reach the next.
        const QString folder = path(QStringLiteral("layouts/") + QString::fromUtf8(c.name));
        makeInstalledFolder(folder, QStringLiteral("1"));
        c.change(folder);
        const auto files = Installation::ownFiles(folder);
        // The error is read only when there is one; if a folder is refused unexpectedly, the
        // message gives the reason.
        EXPECT_EQ(bool(files), c.own) << (files ? QString() : files.error()).toStdString();
    }
}

TEST_F(InstallationTest, PuttingInPlaceNeverLeavesTheInstalledPathEmpty)
{
    makeInstalledFolder(destination, QStringLiteral("1"), "old");
    // Sits beside the destination in the same folder, so both can change places by renaming,
    // without copying.
    const QString staged = path(QStringLiteral("apps/.staged"));
    makeInstalledFolder(staged, QStringLiteral("2"), "new");
    // A watcher on another thread looks for a moment without a folder at the installed path.
    std::atomic<bool> done = false;
    std::atomic<int> gaps = 0;
    std::thread watcher([&] {
        // Encoded once before the loop, so the watcher spends its time in stat and has a better
        // chance of catching a short gap.
        const QByteArray target = QFile::encodeName(destination);
        struct stat info;
        // The comparison yields 1 when stat fails and 0 otherwise, so gaps counts the looks that
        // found nothing at the path.
        while (!done)
            gaps += ::stat(target.constData(), &info) != 0;
    });
    // Each call exchanges the two folders. After the first, the destination holds version 2 and
    // the staged path version 1; after the second they are back, and so on to 400.
    for (int swap = 0; swap < 400; ++swap)
        ASSERT_TRUE(Installation::putInPlace(staged, destination, path(QStringLiteral("apps/.previous"))));
    // Has to be set before join, since the watcher loops until it sees it.
    done = true;
    watcher.join();
    EXPECT_EQ(gaps, 0);
    // An even number of swaps: each is where it began, and nothing else is left.
    EXPECT_EQ(Installation::versionAt(destination), QStringLiteral("1"));
    EXPECT_EQ(Installation::versionAt(staged), QStringLiteral("2"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("apps/.previous"))));
}

TEST_F(InstallationTest, AStartPutsRightWhatAnInterruptedUpdateLeft)
{
    // The update's work folder: hidden, beside the installed folder, and carrying its name
    // followed by ".update-" and a varying ending.
    const QString work = path(QStringLiteral("apps/.Tavrenix.update-a1B2c3"));
    // The first two flags set up the state found at the start, and the last two members give the
    // state expected after recovery.
    struct Case {
        const char *name;
        bool installedThere;
        bool previousThere;
        bool workKept;
        const char *installedWord; // empty: no installed folder afterwards
    };
    const Case cases[] = {
        // Killed while downloading or unpacking: the half-unpacked copy and the archive go.
        {"cut short before the swap", true, false, false, "old"},
        // Cut between the two renames of a file system that cannot exchange: the old copy comes back.
        {"cut between the renames", false, true, false, "old"},
        // Nothing to put back: what is there may be the only copy, so it is kept.
        {"nothing to put back", false, false, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the destination, the work folder and the bystanders together, so each case starts
        // from nothing.
        QDir(path(QStringLiteral("apps"))).removeRecursively();
        if (c.installedThere)
            makeInstalledFolder(destination, QStringLiteral("1"), "old");
        if (c.previousThere)
            makeInstalledFolder(work + QStringLiteral("/previous"), QStringLiteral("1"), "old");
        // A complete newer copy is staged in each case, yet no case expects "new": recovery
        // restores the previous copy but does not finish the update.
        makeInstalledFolder(work + QStringLiteral("/staged/Tavrenix"), QStringLiteral("2"), "new");
        writeFile(work + QStringLiteral("/update.tar.gz"), QByteArray(1 << 20, 'x'));
        // Names the update never uses are not its to clean.
        writeFile(path(QStringLiteral("apps/.Tavrenix.update-notes.txt")), "mine");
        // Has the shape of a work folder but belongs to an installation called Other, so
        // recovering Tavrenix must leave it alone.
        makeInstalledFolder(path(QStringLiteral("apps/.Other.update-x1")), QStringLiteral("1"));

        Installation::recoverInterruptedUpdates(destination);
        EXPECT_EQ(QFileInfo::exists(work), c.workKept);
        // Tests the first character, which is the terminating zero for an empty word; that case
        // expects no installed folder.
        if (*c.installedWord) {
            EXPECT_EQ(readFile(destination + QStringLiteral("/bin/tavrenix")), "#!/bin/sh\necho " + QByteArray(c.installedWord) + "\n");
        } else {
            EXPECT_FALSE(QFileInfo::exists(destination));
        }
        EXPECT_EQ(readFile(path(QStringLiteral("apps/.Tavrenix.update-notes.txt"))), "mine");
        EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("apps/.Other.update-x1/VERSION"))));
    }
}

// `cmake --install` lays out, for whoever runs it, a folder the application recognises as its installed form,
// stripped, with a desktop entry whose icon is installed too; DESTDIR moves all of it but the paths inside.
TEST_F(InstallationTest, CmakeInstallLaysOutTheInstalledFolderForWhoeverRunsIt)
{
    // An empty prefix or destdir leaves the option or variable out of the command altogether,
    // which is not the same as passing an empty one.
    struct Case {
        const char *name;
        QString prefix; // empty: the default
        QString destdir;
    };
    const Case cases[] = {
        {"default", {}, {}},
        {"given prefix", path(QStringLiteral("opt/Tavrenix")), {}},
        {"staged", {}, path(QStringLiteral("stage"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess install;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Sends the default prefix and the desktop files into the temporary home, so the test does
        // not write to the real one.
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
        if (!c.destdir.isEmpty())
            env.insert(QStringLiteral("DESTDIR"), c.destdir);
        install.setProcessEnvironment(env);
        QStringList arguments = {QStringLiteral("--install"), QStringLiteral(TVX_BUILD_DIR)};
        if (!c.prefix.isEmpty())
            arguments << QStringLiteral("--prefix") << c.prefix;
        install.start(QStringLiteral(TVX_CMAKE), arguments);
        // Allows three minutes, as installing also strips the programs.
        ASSERT_TRUE(install.waitForFinished(180000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

        // The prefix is the path the installed files refer to, while the folder below is where
        // they really lie. In the staged case the folder is the stage path followed by the
        // absolute prefix, yet the Exec line must name the prefix alone.
        const QString prefix = c.prefix.isEmpty() ? Installation::defaultFolder() : c.prefix;
        const QString folder = c.destdir + prefix;
        const QString dataHome = c.destdir + home() + QStringLiteral("/.local/share");
        const QString executable = folder + QStringLiteral("/bin/tavrenix");
        EXPECT_TRUE(QFileInfo(executable).isExecutable());
        EXPECT_EQ(Installation::folderOf(executable), folder);
        EXPECT_EQ(Installation::versionAt(folder), Installation::currentVersion());
        // The real install must pass the same strict check as the hand-made folders: a manifest
        // that agrees with what is on disk.
        const auto files = Installation::ownFiles(folder);
        ASSERT_TRUE(files) << files.error().toStdString();
        for (const char *file : {"bin/tavrenix", "bin/tavrenix-viewer", "bin/tavrenix-keyboard-watchdog",
                                 "share/tavrenix/highlight.min.js", "share/tavrenix/marked.min.js", "VERSION", "MANIFEST",
                                 "share/icons/hicolor/scalable/apps/app.tavrenix.svg"})
            EXPECT_TRUE(files.value().contains(QString::fromUtf8(file))) << file;
        for (const char *program : {"tavrenix", "tavrenix-viewer", "tavrenix-keyboard-watchdog"}) {
            QProcess readelf;
            // Lists the section headers of each program; a stripped one has no symbol table and no
            // debug sections.
            readelf.start(QStringLiteral("readelf"), {QStringLiteral("-S"), folder + QStringLiteral("/bin/") + QString::fromUtf8(program)});
            ASSERT_TRUE(readelf.waitForFinished(60000));
            const QByteArray sections = readelf.readAllStandardOutput();
            // Shows that readelf really read the program. Without it, empty output would pass the
            // check for missing sections.
            EXPECT_TRUE(sections.contains(".text")) << program;
            EXPECT_FALSE(sections.contains(".symtab") || sections.contains(".debug_info")) << program << " is not stripped";
        }
        const QByteArray entry = readFile(dataHome + QStringLiteral("/applications/app.tavrenix.desktop"));
        EXPECT_TRUE(entry.contains("\nExec=\"" + QFile::encodeName(prefix) + "/bin/tavrenix\" %u\n")) << entry.toStdString();
        EXPECT_TRUE(entry.contains("\nIcon=app.tavrenix\n"));
        EXPECT_TRUE(readFile(dataHome + QStringLiteral("/icons/hicolor/scalable/apps/app.tavrenix.svg")).startsWith("<svg"));
        // Removes this round's files so that the next case cannot pass on what an earlier one
        // installed.
        QDir(folder).removeRecursively();
        QDir(dataHome).removeRecursively();
    }
}
