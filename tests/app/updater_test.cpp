// The update feed, the offer and its skipped version, and the installation of a signed release archive into a
// temporary installed folder, served by a loopback server.
#include "app/installation.h"
#include "app/installfolderoffer.h"
#include "app/updates.h"
#include "input/childprocess.h"
#include "model/language.h"
#include "model/messages.h"
#include "platform/userdefaults.h"
#include "presentation/hud.h"
#include "providers/fakeaiserver.h"
#include "support/installedfolder.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>

#include <unistd.h>

using namespace app;

namespace {

// Drives the updater against a loopback server, from the version feed through the offer to the
// archive that takes the place of a folder in a temporary home. The fixture replaces dialogs,
// browser and relaunch with lambdas that record into lists and counters. A test serves its routes,
// sets `answer`, starts a check or an offer, waits for a record or the HUD, then compares the
// folder, the messages and the server's request counts. Routes, limits and answers must be set
// before the call that starts the work, since it goes on while waitFor waits. Separate tests cover
// tool processes, a replaced running program and the alert boxes.
const QString testKey = QStringLiteral(TVX_TEST_DATA "/update-test-key.pem");
// The public half of update-test-key.pem.
const QByteArray testPublicKey = QByteArray::fromBase64("XTy/GbyA2rIKeWo22s2mD++gBVayStpHAKMlJ6Qw1Rg=");

/// Runs `program` and says what it printed; fails the test when it does not exit with 0.
QByteArray runChecked(const QString &program, const QStringList &arguments)
{
    // The checks here are EXPECT and not ASSERT because googletest's ASSERT macros need a void
    // function. A failed program is therefore recorded as a failure, and the caller still goes on
    // with whatever output there was.
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// Googletest builds a new fixture object for each test, so the server, the lists and the counters
// start empty. A test that loops over cases shares them between its cases and has to clear what
// the next case waits for.
class UpdaterTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Sends the feed request to the loopback server, where serveFeed() answers it. The
        // variable belongs to the whole process, so TearDown unsets it before a later test can
        // inherit the address of a server that is gone.
        qputenv("TAVRENIX_GATEWAY", server.baseUrl().toUtf8() + "/");
        // The HUD is shared by the whole process. One left visible by an earlier test would end a
        // wait for `shown()` before this test has done anything.
        presentation::HUD::shared().hide();
        installFolder = path(QStringLiteral("opt/Tavrenix"));
        makeInstalledFolder(installFolder, QStringLiteral("1.2.0"), "old");
        Updater &updater = updates.updater();
        // Pins the running version, so that whether 1.3.0 counts as newer does not depend on the
        // version of the build under test.
        updater.current = QStringLiteral("1.2.0");
        updater.installFolder = installFolder;
        // Takes the place of the release key, so archives signed with `testKey` verify and those
        // signed with another key do not.
        updater.publicKey = testPublicKey;
        // The test server speaks plain http, which the updater otherwise refuses. One test turns
        // this off again to see that refusal.
        updater.allowLoopbackHttp = true;
        // Records the folder that would be started and starts nothing. A test makes the relaunch
        // fail by assigning `relaunchResult` before it accepts the update.
        updater.relaunch = [this](const QString &folder) {
            relaunched << folder;
            return relaunchResult;
        };
        updates.ask = [this](const Updater::Release &release) {
            offered << release.version;
            return answer;
        };
        // Returning false declines the browser download that a failure offers. A test that returns
        // true here has to replace `openInBrowser` as well, because the one set below reports a
        // test failure when it is called.
        updates.tellFailure = [this](const QString &message) {
            failures << message;
            return false;
        };
        updates.tellInstalledOnly = [this](const QString &message) { installedOnly << message; };
        updates.openInBrowser = [](const QUrl &) { ADD_FAILURE() << "no browser in tests"; };
        // Counts only updates whose relaunch also started. When the files are in place but the
        // relaunch failed, `tellInstalledOnly` is called and this stays at 0.
        updates.onInstalled = [this] { ++installed; };
    }
    void TearDown() override
    {
        qunsetenv("TAVRENIX_GATEWAY");
        TempHomeTest::TearDown();
    }

    void serveFeed(const QByteArray &json, int status = 200)
    {
        // Serving the same path again replaces the earlier answer, which the loops over feed cases
        // depend on.
        server.route("/v1/version", FakeResponse::body(status, json));
    }
    void serveRelease(const QString &version)
    {
        // Passing both values to one arg() call fills %1 and %2 in a single pass, so text inside
        // the first value cannot be taken for a placeholder. The link points at the route that
        // serveArchive() fills, so a test that follows it has to call that too.
        serveFeed(QStringLiteral(R"({"version": "%1", "download_url": "%2/Tavrenix.tar.gz"})")
                      .arg(version, server.baseUrl())
                      .toUtf8());
    }
    /// A release archive of a Tavrenix folder whose executable prints "new", with `extraTarArguments` added.
    QByteArray archiveOf(const QString &version, const QStringList &extraTarArguments = {})
    {
        // The counter is shared with sign(), so each call gets names of its own. Three archives
        // followed by a signature use stage-1, stage-2, stage-3 and to-sign-4, and no later
        // archive picks up files of an earlier one.
        const QString stage = path(QStringLiteral("stage-%1").arg(++m_stages));
        makeInstalledFolder(stage + QStringLiteral("/Tavrenix"), version, "new");
        const QString archive = stage + QStringLiteral(".tar.gz");
        // `-C` makes the entry names start with `Tavrenix` and also makes extra arguments relative
        // to the stage folder. `-P` keeps names as given; without it tar would strip the leading
        // `../` from an entry such as `../outside/escape`, and the archive would no longer hold an
        // entry outside its folder.
        runChecked(QStringLiteral("tar"), QStringList{QStringLiteral("-czPf"), archive, QStringLiteral("-C"), stage,
                                                      QStringLiteral("Tavrenix")} + extraTarArguments);
        return readFile(archive);
    }
    /// The signature of `archive` made by scripts/sign-release.sh with `key`.
    QByteArray sign(const QByteArray &archive, const QString &key = testKey)
    {
        // The script leaves the signature beside its input with `.sig` added, which is where it is
        // read back. Signing with the script ties these tests to the format that releases are
        // really signed in.
        const QString file = path(QStringLiteral("to-sign-%1").arg(++m_stages));
        writeFile(file, archive);
        runChecked(QStringLiteral("sh"), {QStringLiteral(TVX_SOURCE_DIR "/scripts/sign-release.sh"), file, key});
        return readFile(file + QStringLiteral(".sig"));
    }
    void serveArchive(const QByteArray &archive, std::optional<QByteArray> signature)
    {
        // With no signature given, the signature route is left as it was and not removed. A caller
        // that loops over cases must reset that route first, or the signature of the previous case
        // is still served.
        server.route("/Tavrenix.tar.gz", FakeResponse::body(200, archive, "application/gzip"));
        if (signature)
            server.route("/Tavrenix.tar.gz.sig", FakeResponse::body(200, *signature, "application/octet-stream"));
    }
    /// Offers the served release, accepts it and waits until the installation ends.
    void acceptUpdate(const QString &version = QStringLiteral("1.3.0"))
    {
        // Goes straight to offer(), so the feed is not involved and the version offered can differ
        // from the one inside the archive.
        answer = Updates::Answer::update;
        updates.offer({version, server.baseUrl() + QStringLiteral("/Tavrenix.tar.gz")});
        // Ends on the first of three outcomes: relaunch started, failure told, or installed
        // without relaunch. Counts left from an earlier case end the wait at once, so callers in a
        // loop clear `failures` first. ASSERT leaves only this helper, so a caller goes on after a
        // timeout.
        ASSERT_TRUE(waitFor([&] { return installed + failures.size() + installedOnly.size() > 0; }));
    }

    /// The installed folder still holds the old version, it still runs, and nothing else is left beside it.
    void expectOldFolderIntact()
    {
        EXPECT_EQ(Installation::versionAt(installFolder), QStringLiteral("1.2.0"));
        // Running the program shows more than its presence: the script must still be complete and
        // executable after the refused update.
        EXPECT_EQ(runChecked(installFolder + QStringLiteral("/bin/tavrenix"), {}), "old\n");
        EXPECT_EQ(readFile(installFolder + QStringLiteral("/share/tavrenix/marked.min.js")), "// old");
        expectNothingBeside();
        // These records cover the whole test, so this helper can be called only where no update
        // has succeeded before it. The last check also requires that a failed update leaves the
        // updater free to take another offer.
        EXPECT_TRUE(relaunched.isEmpty());
        EXPECT_EQ(installed, 0);
        EXPECT_FALSE(updates.isUpdating());
    }
    void expectNothingBeside()
    {
        // Hidden entries are listed too, so a leftover download, an unpacked folder or a put-aside
        // old copy beside the installation shows up as an additional name.
        EXPECT_EQ(QDir(QFileInfo(installFolder).absolutePath())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Tavrenix")});
    }
    const presentation::HUDModel &hud() { return presentation::HUD::shared().state().model(); }

    FakeAiServer server;
    // Must be declared before `updates`, which is constructed from it. Members are destroyed in
    // reverse order, so the manager also outlives its user.
    QNetworkAccessManager network;
    Updates updates{network};
    QString installFolder;
    // Declining is the default, so a test that only looks at the offer does not start an
    // installation.
    Updates::Answer answer = Updates::Answer::later;
    // A default Status means success, so the relaunch is taken as started unless a test says
    // otherwise.
    Status relaunchResult;
    QStringList offered, failures, installedOnly, relaunched;
    int installed = 0;

private:
    int m_stages = 0;
};

} // namespace

TEST(UpdaterVersions, DecodeTheFeedAndCompareNumbers)
{
    EXPECT_EQ(Updater::decodeRelease(R"({"version": "1.3.0", "download_url": "https://x/y.tar.gz"})"),
              (Updater::Release{QStringLiteral("1.3.0"), QStringLiteral("https://x/y.tar.gz")}));
    // Both fields are required and the version must be a string. A missing link, a numeric version
    // such as 13 and text that is not JSON all give no release instead of a partly filled one.
    EXPECT_EQ(Updater::decodeRelease(R"({"version": "1.3.0"})"), std::nullopt);
    EXPECT_EQ(Updater::decodeRelease(R"({"version": 13, "download_url": ""})"), std::nullopt);
    EXPECT_EQ(Updater::decodeRelease("not json"), std::nullopt);
    // The parts are compared as numbers, so 10 is greater than 9. As text, "1.10.0" would sort
    // before "1.9.3" because '1' comes before '9'.
    EXPECT_GT(Installation::compareVersions(QStringLiteral("1.10.0"), QStringLiteral("1.9.3")), 0);

    // Two dots inside a longer name, as in `a..b`, do not lead to a parent folder, so only a whole
    // path component of `..` counts.
    for (const char *name : {"./bin/tavrenix", "VERSION", "./", "a..b/c"})
        EXPECT_TRUE(Updater::isSafeEntry(QString::fromUtf8(name))) << name;
    // `a/..` is refused although it would resolve to the folder itself. The rule looks at the
    // components and not at where the path ends up, so an entry cannot argue its way back in.
    for (const char *name : {"/etc/passwd", "../x", "./../x", "bin/../../x", "a/.."})
        EXPECT_FALSE(Updater::isSafeEntry(QString::fromUtf8(name))) << name;
}

TEST(UpdaterTools, AFailedToolIsNamedWithItsStatus)
{
    EXPECT_TRUE(Updater::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")}));
    // The message keeps the tool's file name without its folder: `/bin/sh` ending with status 2
    // gives "sh exit 2". A tool that cannot be started at all must give a failure too.
    EXPECT_EQ(Updater::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 2")}).error(),
              QStringLiteral("sh exit 2"));
    EXPECT_FALSE(Updater::run(QStringLiteral("/nonexistent/tool"), {}));
}

TEST_F(UpdaterTest, TheManualCheckOffersANewerReleaseOrSaysWhatItFound)
{
    struct Case {
        const char *name;
        QString current;
        QByteArray feed;
        int status;
        QString offered; // empty: nothing offered
        QString hudTitle;
        QString hudSubtitle;
    };
    const QString url = server.baseUrl() + QStringLiteral("/Tavrenix.tar.gz");
    const auto feed = [&](const char *version, const QString &link) {
        return QStringLiteral(R"({"version": "%1", "download_url": "%2"})").arg(QString::fromUtf8(version), link).toUtf8();
    };
    // Besides being the expected title, this string decides below which tone a case expects:
    // failure for this title, success for the "up to date" ones.
    const QString failed = QStringLiteral("Couldn't check for updates");
    // The case with the empty address shows that a version number alone is not enough. 9.0.0 is
    // far newer than 1.2.0, but without a link there is nothing to install, so the answer is "up
    // to date" and no offer comes.
    const Case cases[] = {
        {"newer", "1.2.0", feed("1.3.0", url), 200, "1.3.0", {}, {}},
        {"equal", "1.2.0", feed("1.2.0", url), 200, {}, "Tavrenix 1.2.0 is up to date", {}},
        {"older", "1.2.0", feed("1.1.9", url), 200, {}, "Tavrenix 1.2.0 is up to date", {}},
        {"numbers, not text", "1.9.3", feed("1.10.0", url), 200, "1.10.0", {}, {}},
        {"empty download address", "1.2.0", feed("9.0.0", QString()), 200, {}, "Tavrenix 1.2.0 is up to date", {}},
        {"HTTP 500", "1.2.0", R"({"error": {"message": "down"}})", 500, {}, failed,
         "The update server answered with an error (HTTP 500)."},
        {"bad JSON", "1.2.0", "{\"version\": ", 200, {}, failed, "The update server's answer couldn't be read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        offered.clear();
        presentation::HUD::shared().hide();
        // Waits until the HUD has really gone. Otherwise the wait after checkNow() would end at
        // once on the message of the previous case.
        ASSERT_TRUE(waitFor([&] { return !presentation::HUD::shared().state().shown(); }));
        updates.updater().current = c.current;
        serveFeed(c.feed, c.status);
        // Taken before the check, so the comparison below asks for exactly one request per check.
        // That also rules out a silent retry after the HTTP 500 and bad JSON cases.
        const int requests = server.count("/v1/version");
        updates.checkNow();
        ASSERT_TRUE(waitFor([&] { return !offered.isEmpty() || presentation::HUD::shared().state().shown(); }));
        EXPECT_EQ(server.count("/v1/version"), requests + 1);
        // Where an offer is expected, the HUD fields of the case are empty and mean nothing, so
        // the HUD checks are skipped.
        if (!c.offered.isEmpty()) {
            EXPECT_EQ(offered, QStringList{c.offered});
            continue;
        }
        EXPECT_TRUE(offered.isEmpty());
        EXPECT_EQ(hud().title, c.hudTitle);
        EXPECT_EQ(hud().subtitle, c.hudSubtitle);
        EXPECT_EQ(hud().tone, c.hudTitle == failed ? presentation::HUDModel::Tone::failure
                                                   : presentation::HUDModel::Tone::success);
        EXPECT_EQ(updates.pendingRelease(), std::nullopt); // the manual check records nothing
    }
}

TEST_F(UpdaterTest, ASkippedVersionIsNotOfferedAfterLaunchButStillAnnouncedAndOfferedByHand)
{
    serveRelease(QStringLiteral("1.3.0"));
    answer = Updates::Answer::skip;
    int changes = 0;
    updates.onChanged = [&] { ++changes; };
    // Without this the test would have to sit through the delay that normally comes before the
    // first check after launch.
    updates.firstCheckDelay = std::chrono::milliseconds(0);

    // First launch: offered, and the user skips it.
    updates.schedule();
    ASSERT_TRUE(waitFor([&] { return !offered.isEmpty(); }));
    // The skipped version is written to the user defaults, and that is how the next Updates
    // object, which shares no memory with this one, knows about it.
    EXPECT_EQ(platform::UserDefaults::string(platform::DefaultsKey::skippedUpdateVersion), QStringLiteral("1.3.0"));

    // Next launch: the status menu announces it, but no offer comes.
    Updates next(network);
    // The second object plays the next start of the program. SetUp configured only the fixture's
    // own object, so the version and the permission for loopback http have to be given again here.
    next.updater().current = QStringLiteral("1.2.0");
    next.updater().allowLoopbackHttp = true;
    QStringList nextOffers;
    next.ask = [&](const Updater::Release &release) {
        nextOffers << release.version;
        return Updates::Answer::later;
    };
    next.onChanged = [&] { ++changes; };
    next.firstCheckDelay = std::chrono::milliseconds(0);
    const int requests = server.count("/v1/version");
    // Drops the notifications of the first launch, so the check below needs a new one.
    changes = 0;
    next.schedule();
    // Waits for the pending release because no offer is expected here, so there would be no event
    // to wait for on that side.
    ASSERT_TRUE(waitFor([&] { return next.pendingRelease().has_value(); }));
    EXPECT_EQ(server.count("/v1/version"), requests + 1);
    EXPECT_GE(changes, 1);
    EXPECT_EQ(next.menuTitle(), L::updateReadyItem(QStringLiteral("1.3.0")));
    EXPECT_TRUE(nextOffers.isEmpty());

    // The check by hand still offers it.
    next.checkNow();
    ASSERT_TRUE(waitFor([&] { return !nextOffers.isEmpty(); }));
    EXPECT_EQ(nextOffers, QStringList{QStringLiteral("1.3.0")});
}

TEST_F(UpdaterTest, AGoodSignedArchiveReplacesTheFolderAndStartsTheRelaunch)
{
    const QByteArray archive = archiveOf(QStringLiteral("1.3.0"));
    serveArchive(archive, sign(archive));
    acceptUpdate();
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    EXPECT_EQ(installed, 1);
    EXPECT_EQ(relaunched, QStringList{installFolder});
    // The version file, the program's output and a data file are checked separately, so a
    // replacement that changed just part of the folder would be noticed.
    EXPECT_EQ(Installation::versionAt(installFolder), QStringLiteral("1.3.0"));
    EXPECT_EQ(runChecked(installFolder + QStringLiteral("/bin/tavrenix"), {}), "new\n");
    EXPECT_EQ(readFile(installFolder + QStringLiteral("/share/tavrenix/marked.min.js")), "// new");
    expectNothingBeside();
    // Until this process has gone, nothing else is checked or offered.
    EXPECT_TRUE(updates.isUpdating());
    EXPECT_EQ(updates.menuTitle(), QStringLiteral("Updating…"));
}

TEST_F(UpdaterTest, ARelaunchThatCannotStartLeavesTheNewVersionForNextTime)
{
    const QByteArray archive = archiveOf(QStringLiteral("1.3.0"));
    serveArchive(archive, sign(archive));
    // Must be set before the update is accepted, since the relaunch runs as the last step of the
    // installation.
    relaunchResult = Status::failure(QStringLiteral("no shell"));
    acceptUpdate();
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    // By the time the relaunch is tried the new folder is already in place, so this is not
    // reported as a failure and nothing is rolled back. The user is told that the new version
    // starts next time, and the updater stays busy because the running program no longer matches
    // its folder.
    EXPECT_EQ(installed, 0);
    EXPECT_EQ(installedOnly,
              QStringList{QStringLiteral("Tavrenix 1.3.0 is installed. It starts the next time you open Tavrenix.")});
    EXPECT_EQ(Installation::versionAt(installFolder), QStringLiteral("1.3.0"));
    EXPECT_TRUE(updates.isUpdating());
}

TEST_F(UpdaterTest, AnythingUnsignedOrBrokenFailsWithItsMessageAndLeavesTheOldFolder)
{
    const QString otherKey = path(QStringLiteral("other-key.pem"));
    // Makes a well-formed Ed25519 key that the updater does not know. Its signatures have the
    // right shape, so the refusal has to come from the verification and not from a malformed file.
    runChecked(QStringLiteral("openssl"), {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                           QStringLiteral("ed25519"), QStringLiteral("-out"), otherKey});
    const QString notSigned = QStringLiteral("The download isn't signed by Tavrenix — nothing was installed.");
    const QByteArray good = archiveOf(QStringLiteral("1.3.0"));
    // Half of a good archive serves two cases. With the signature of the whole archive it fails
    // verification, so nothing is said about damage. Signed as it is, it passes verification and
    // fails when it is read.
    const QByteArray truncated = good.left(good.size() / 2);
    writeFile(path(QStringLiteral("outside/escape")), "escaped");
    // The additional entry is given relative to the stage folder, so `../outside/escape` names the
    // file written just above and is stored under that very name.
    const QByteArray escaping = archiveOf(QStringLiteral("1.3.0"), {QStringLiteral("../outside/escape")});
    // Correctly built and signed, but it holds 1.2.0 while 1.3.0 is offered. A valid signature
    // alone must not let an old release in, and the message names both versions.
    const QByteArray notNewer = archiveOf(QStringLiteral("1.2.0"));
    struct Case {
        const char *name;
        QByteArray archive;
        std::optional<QByteArray> signature;
        QString message;
    };
    // "No signature" leaves the route at 404, whereas "empty signature" answers 200 with no bytes.
    // Both must end in the same message as a wrong signature.
    const Case cases[] = {
        {"signed by another key", good, sign(good, otherKey), notSigned},
        {"signature of another archive", good, sign(notNewer), notSigned},
        {"no signature", good, std::nullopt, notSigned},
        {"empty signature", good, QByteArray(), notSigned},
        {"truncated in transit", truncated, sign(good), notSigned},
        // Signed as it is, yet cut short: a fresh download may be whole, so the message says to try again.
        {"truncated when signed", truncated, sign(truncated),
         QStringLiteral("The download is damaged — nothing was installed. Try the update again.")},
        {"entries outside the folder", escaping, sign(escaping),
         QStringLiteral("The download holds files outside its folder — nothing was installed.")},
        {"not newer", notNewer, sign(notNewer), L::updateWrongVersion(QStringLiteral("1.2.0"), QStringLiteral("1.3.0"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
        // Comes before serveArchive(), which leaves this route alone when a case has no signature.
        // Without the reset, that case would be served the signature of the case before it.
        server.route("/Tavrenix.tar.gz.sig", FakeResponse::body(404, "Not Found", "text/plain"));
        serveArchive(c.archive, c.signature);
        acceptUpdate();
        EXPECT_EQ(failures, QStringList{c.message});
        expectOldFolderIntact();
        EXPECT_EQ(readFile(path(QStringLiteral("outside/escape"))), "escaped");
    }
}

TEST_F(UpdaterTest, DownloadsOnlyFromSecureAddressesAndCheckTheirStatus)
{
    struct Case {
        const char *name;
        QString url;
        QString message;
    };
    // Loopback http is allowed in this fixture, so the first case shows that the exception does
    // not extend to other hosts. The third address is acceptable, and there the HTTP status
    // decides.
    const Case cases[] = {
        {"plain HTTP elsewhere", QStringLiteral("http://example.com/Tavrenix.tar.gz"),
         QStringLiteral("The download link is invalid")},
        {"not an address", QStringLiteral("::"), QStringLiteral("The download link is invalid")},
        {"a missing archive", server.baseUrl() + QStringLiteral("/missing.tar.gz"),
         QStringLiteral("The update server answered with an error (HTTP 404).")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
        answer = Updates::Answer::update;
        updates.offer({QStringLiteral("1.3.0"), c.url});
        ASSERT_TRUE(waitFor([&] { return !failures.isEmpty(); }));
        // Compares the beginning only, which leaves room for details after the fixed part of the
        // message.
        EXPECT_TRUE(failures.first().startsWith(c.message)) << failures.first().toStdString();
        expectOldFolderIntact();
    }
    // Once the archive request has failed, the signature is not asked for.
    EXPECT_EQ(server.count("/missing.tar.gz.sig"), 0);

    // A copy that runs from a build folder has nothing to replace.
    failures.clear();
    // An empty folder stands for a copy that is not installed. The refusal comes before the
    // download, as the request count of 0 below shows.
    updates.updater().installFolder.clear();
    updates.offer({QStringLiteral("1.3.0"), server.baseUrl() + QStringLiteral("/Tavrenix.tar.gz")});
    ASSERT_TRUE(waitFor([&] { return !failures.isEmpty(); }));
    EXPECT_EQ(failures, QStringList{QStringLiteral("This copy of Tavrenix isn't installed, so it can't replace itself.")});
    EXPECT_EQ(server.count("/Tavrenix.tar.gz"), 0);
}

TEST_F(UpdaterTest, AnUnwritableFolderFailsBeforeAnythingIsDownloaded)
{
    // The folder above the installation is the one that matters, because the new version is put
    // beside the old one and then takes its place. Write access to the installed folder itself
    // would not be enough.
    const QString parent = QFileInfo(installFolder).absolutePath();
    // Permissions do not stop root; the immutable attribute does.
    const bool root = geteuid() == 0;
    if (root) {
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), parent}) != 0)
            GTEST_SKIP() << "chattr +i is not available here";
    } else {
        // Reading and entering stay possible, so the installed copy can still be examined and run;
        // only creating, renaming and removing entries in the parent are blocked.
        QFile::setPermissions(parent, QFile::ReadOwner | QFile::ExeOwner);
    }
    const QByteArray archive = archiveOf(QStringLiteral("1.3.0"));
    serveArchive(archive, sign(archive));
    acceptUpdate();
    // Write access is given back before the checks, so that a failing check cannot leave a folder
    // that the temporary home is unable to remove. This is reached even when acceptUpdate() times
    // out.
    if (root)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), parent});
    else
        QFile::setPermissions(parent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_EQ(failures, QStringList{L::updateNotWritable(parent)});
    EXPECT_EQ(server.count("/Tavrenix.tar.gz"), 0);
    expectOldFolderIntact();
}

// The release as `make package` and scripts/sign-release.sh make it, installed over a real `cmake --install`
// copy from the loopback feed; then the same update over that copy with a user's file in it.
TEST_F(UpdaterTest, AReleaseFromThePackageScriptsReplacesARealInstallButNeverAFolderWithAUsersFile)
{
    const QByteArray output = runChecked(QStringLiteral("sh"), {QStringLiteral(TVX_SOURCE_DIR "/scripts/package-release.sh"),
                                                                QStringLiteral(TVX_BUILD_DIR), home()});
    // The script may print progress first; its last line is the path of the archive.
    const QString archive = QString::fromUtf8(output).trimmed().split(QLatin1Char('\n')).last();
    const QString version = Installation::currentVersion();
    EXPECT_EQ(archive, home() + QStringLiteral("/Tavrenix-") + version + QStringLiteral(".tar.gz"));
    const QStringList entries =
        QString::fromUtf8(runChecked(QStringLiteral("tar"), {QStringLiteral("-tzf"), archive})).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One folder at the top, as the instructions say.
    for (const QString &entry : entries)
        EXPECT_TRUE(entry == QStringLiteral("Tavrenix/") || entry.startsWith(QStringLiteral("Tavrenix/"))) << entry.toStdString();
    for (const char *entry : {"Tavrenix/bin/tavrenix", "Tavrenix/VERSION", "Tavrenix/MANIFEST"})
        EXPECT_TRUE(entries.contains(QString::fromUtf8(entry))) << entry;
    // Packaging must leave no trace in the user's home: neither a desktop entry, which belongs to
    // an installation, nor its own working folder.
    EXPECT_FALSE(QFileInfo::exists(Installation::desktopEntryPath()));
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/release")));

    QDir(installFolder).removeRecursively();
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps whatever the install step writes for the user inside the temporary home.
    env.insert(QStringLiteral("HOME"), home());
    install.setProcessEnvironment(env);
    install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(TVX_BUILD_DIR),
                                            QStringLiteral("--prefix"), installFolder});
    ASSERT_TRUE(install.waitForFinished(180000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    // Succeeds only for a folder that holds nothing beyond the application's own files. The rest
    // of the test depends on starting from that state.
    ASSERT_TRUE(Installation::ownFiles(installFolder));

    // The installed copy is older than the release it is offered.
    updates.updater().current = QStringLiteral("0.0.1");
    serveRelease(version);
    server.route("/Tavrenix.tar.gz", FakeResponse::body(200, readFile(archive), "application/gzip"));
    server.route("/Tavrenix.tar.gz.sig", FakeResponse::body(200, sign(readFile(archive)), "application/octet-stream"));
    // One file that the application did not install is enough to block the replacement, because
    // replacing the whole folder would take the file with it.
    writeFile(installFolder + QStringLiteral("/photo.jpg"), "jpeg");
    const auto before = snapshot(home());
    answer = Updates::Answer::update;
    updates.checkNow();
    ASSERT_TRUE(waitFor([&] { return !failures.isEmpty() || installed > 0; }));
    EXPECT_EQ(failures, QStringList{Installation::notOwnFolderMessage(installFolder)});
    // The snapshot covers the home folder, so a partial download or an unpacked folder left
    // anywhere in it would show.
    EXPECT_EQ(snapshot(home()), before);
    EXPECT_EQ(server.count("/Tavrenix.tar.gz"), 0);

    QFile::remove(installFolder + QStringLiteral("/photo.jpg"));
    // Must be emptied before the second check, or the wait below ends on the old failure. The same
    // Updates object is used again, which shows that a refusal does not block a later attempt.
    failures.clear();
    updates.checkNow();
    ASSERT_TRUE(waitFor([&] { return !failures.isEmpty() || installed > 0; }, std::chrono::minutes(2)));
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    EXPECT_EQ(relaunched, QStringList{installFolder});
    const auto files = Installation::ownFiles(installFolder);
    ASSERT_TRUE(files) << files.error().toStdString();
    const QString unpacked = path(QStringLiteral("unpacked"));
    QDir().mkpath(unpacked);
    runChecked(QStringLiteral("tar"), {QStringLiteral("-xzf"), archive, QStringLiteral("-C"), unpacked});
    // Compares with an independent unpacking of the archive. Equality in both directions means
    // that nothing is missing and that no file of the earlier installation stayed behind.
    EXPECT_EQ(snapshot(installFolder), snapshot(unpacked + QStringLiteral("/Tavrenix")));
    expectNothingBeside();
}

TEST_F(UpdaterTest, FolderLayoutsHoldingMoreThanTheApplicationAreNeitherMovedNorUpdated)
{
    // Built and signed once and then kept in memory. The loop empties the home folder, which also
    // removes the stage folders these were made in.
    const QByteArray archive = archiveOf(QStringLiteral("1.3.0"));
    const QByteArray signature = sign(archive);
    struct Layout {
        const char *name;
        QString folder;
        // Runs after the installed folder has been laid out, so the files land in a finished copy.
        std::function<void()> addUsersFiles;
        const char *downloads;
        // Whether the folder holds just the application's files. It decides both halves of a case:
        // with true the move and the update succeed, with false both are refused and nothing
        // changes.
        bool own;
    };
    const Layout layouts[] = {
        {"a user's file beside the program", path(QStringLiteral("Downloads/Tavrenix")),
         [&] { writeFile(path(QStringLiteral("Downloads/Tavrenix/photo.jpg")), "jpeg"); }, "$HOME/Downloads", false},
        {"the archive unpacked flat in the download folder", path(QStringLiteral("Downloads")),
         [&] {
             writeFile(path(QStringLiteral("Downloads/photo.jpg")), "jpeg");
             writeFile(path(QStringLiteral("Downloads/taxes/2025.pdf")), "pdf");
         },
         "$HOME/Downloads", false},
        {"the download folder is the home folder", home(),
         [&] {
             writeFile(path(QStringLiteral(".bashrc")), "PS1=$");
             writeFile(path(QStringLiteral("Documents/letter.txt")), "Dear");
         },
         "$HOME", false},
        // Last: once an update is in place, this run offers no other.
        {"a clean copy in the download folder", path(QStringLiteral("Downloads/Tavrenix")), [] {}, "$HOME/Downloads", true},
    };
    const QString destination = Installation::defaultFolder();
    // What the move writes for the desktop, besides the copy.
    const QStringList desktopFiles = {destination, path(QStringLiteral(".local/share/applications")),
                                      path(QStringLiteral(".config/mimeapps.list"))};
    for (const Layout &layout : layouts) {
        SCOPED_TRACE(layout.name);
        // Empties the home folder but keeps the folder itself, hidden entries included. A
        // `.bashrc` or a photo from the previous layout would otherwise make the next one look
        // foreign.
        for (const QString &entry : QDir(home()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            QFileInfo(path(entry)).isDir() ? QDir(path(entry)).removeRecursively() : QFile::remove(path(entry));
        // The folders the copy and the desktop entry go in, as an account has them.
        QDir().mkpath(path(QStringLiteral(".local/opt")));
        QDir().mkpath(path(QStringLiteral(".local/share")));
        const QString executable = makeInstalledFolder(layout.folder, QStringLiteral("1.2.0"), "old");
        layout.addUsersFiles();
        // `$HOME` is written literally, as this file's format has it. In the third layout the
        // download folder is the home folder itself, so the application lies directly among the
        // user's documents.
        writeFile(path(QStringLiteral(".config/user-dirs.dirs")), QByteArray("XDG_DOWNLOAD_DIR=\"") + layout.downloads + "\"\n");
        failures.clear();
        relaunched.clear();

        // The move offer.
        auto before = snapshot(home(), desktopFiles);
        InstallFolderOffer offer;
        offer.executable = executable;
        offer.destination = destination;
        // Offered only where the move can happen; asked anyway, it still refuses.
        EXPECT_EQ(offer.isNeeded(), layout.own);
        // Counts the failures told: none after a successful move and one after a refusal.
        int told = 0;
        offer.ask = [] { return true; };
        offer.tellFailure = [&] { ++told; };
        offer.relaunch = [](const QString &) { return Status(); };
        EXPECT_EQ(offer.offer(), layout.own);
        EXPECT_EQ(told, layout.own ? 0 : 1);
        // Holds for a successful move as well: the offer copies to the destination and leaves the
        // original where it was.
        EXPECT_EQ(snapshot(home(), desktopFiles), before);
        if (layout.own) {
            EXPECT_EQ(snapshot(destination), snapshot(layout.folder));
        } else {
            EXPECT_FALSE(QFileInfo::exists(destination));
        }

        // An update of that folder.
        QDir(destination).removeRecursively();
        // The copy made by the move has just been deleted, so the update starts from the layout
        // alone and the destination cannot influence it.
        serveArchive(archive, signature);
        updates.updater().installFolder = layout.folder;
        const auto own = Installation::ownFiles(layout.folder);
        // Read before the update, so these are the file names of the old version. For a folder
        // that is not the application's own the list stays empty, and it is not used.
        const QStringList listed = own ? own.value() : QStringList();
        before = snapshot(home(), desktopFiles);
        const int downloads = server.count("/Tavrenix.tar.gz");
        QStringList announced;
        // Collects each title the HUD shows during the update, since the announcement may be
        // replaced by another before the wait ends.
        const QMetaObject::Connection watching = QObject::connect(
            &presentation::HUD::shared().state(), &presentation::HUDState::modelChanged,
            [&] { announced << hud().title; });
        acceptUpdate();
        // The HUD outlives this iteration while `announced` does not, so a later change would
        // otherwise write into a destroyed list.
        QObject::disconnect(watching);
        // A download is announced only when one happens.
        EXPECT_EQ(announced.contains(L::updating(QStringLiteral("1.3.0"))), layout.own) << announced.join('|').toStdString();
        if (layout.own) {
            EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
            EXPECT_EQ(readFile(layout.folder + QStringLiteral("/bin/tavrenix")), "#!/bin/sh\necho new\n");
            // Only the listed files changed.
            auto after = snapshot(home(), desktopFiles);
            // Taking the application's own files out of both snapshots leaves the rest, which must
            // be equal. For example, `bin/tavrenix` is removed under the key
            // `Downloads/Tavrenix/bin/tavrenix`, because snapshots of the home folder use paths
            // relative to it.
            for (const QString &file : listed) {
                before.remove(QDir(home()).relativeFilePath(layout.folder + QLatin1Char('/') + file));
                after.remove(QDir(home()).relativeFilePath(layout.folder + QLatin1Char('/') + file));
            }
            EXPECT_EQ(after, before);
        } else {
            EXPECT_EQ(failures, QStringList{Installation::notOwnFolderMessage(layout.folder)});
            EXPECT_EQ(snapshot(home(), desktopFiles), before);
            EXPECT_EQ(server.count("/Tavrenix.tar.gz"), downloads);
        }
    }
}

TEST_F(UpdaterTest, AnArchiveWithLinksOrSpecialFilesIsRefusedBeforeUnpacking)
{
    // Python's tarfile writes any kind of entry without needing the file itself (or root, for devices).
    const auto archive = [&](const char *extra) {
        const QString stage = path(QStringLiteral("special/Tavrenix"));
        // Each case starts from a fresh folder, so the additional entry is the sole difference
        // from a good release.
        QDir(path(QStringLiteral("special"))).removeRecursively();
        makeInstalledFolder(stage, QStringLiteral("1.3.0"), "new");
        const QString out = path(QStringLiteral("special.tar.gz"));
        // The good folder is added first and the entry of the case after it. `entry` sets the
        // given fields directly on the TarInfo, so a link target, device numbers or a mode can be
        // stored although no such file exists on disk.
        const QString script = QStringLiteral(
            "import sys, tarfile\n"
            "t = tarfile.open(sys.argv[1], 'w:gz')\n"
            "t.add(sys.argv[2], arcname='Tavrenix')\n"
            "def entry(name, kind, **fields):\n"
            "    i = tarfile.TarInfo(name); i.type = kind\n"
            "    for k, v in fields.items(): setattr(i, k, v)\n"
            "    t.addfile(i)\n"
            "%1\n"
            "t.close()\n").arg(QString::fromUtf8(extra));
        // With `-c`, Python puts the following arguments at argv[1] and argv[2], so the output
        // path has to come before the folder.
        runChecked(QStringLiteral("python3"), {QStringLiteral("-c"), script, out, stage});
        return readFile(out);
    };
    const QString special = QStringLiteral("The download holds links or special files — nothing was installed.");
    const QString outside = QStringLiteral("The download holds files outside its folder — nothing was installed.");
    struct Case {
        const char *name;
        const char *extra;
        QString message;
    };
    // The setuid case is an ordinary file refused for its mode, 4755 instead of 755. `extra.js`
    // has an allowed type and place, so it gets past those checks and is refused because the
    // manifest does not name it.
    const Case cases[] = {
        {"a link to /etc", "entry('Tavrenix/share/etc', tarfile.SYMTYPE, linkname='/etc')", special},
        {"a hard link", "entry('Tavrenix/bin/passwd', tarfile.LNKTYPE, linkname='/etc/passwd')", special},
        {"a device node", "entry('Tavrenix/share/null', tarfile.CHRTYPE, devmajor=1, devminor=3)", special},
        {"a pipe", "entry('Tavrenix/share/pipe', tarfile.FIFOTYPE)", special},
        {"a setuid file", "entry('Tavrenix/bin/root', tarfile.REGTYPE, mode=0o4755)", special},
        {"a file beside the folder", "entry('README', tarfile.REGTYPE)", outside},
        {"a file the manifest does not list", "entry('Tavrenix/share/extra.js', tarfile.REGTYPE)",
         QStringLiteral("The download doesn't match its own list of files — nothing was installed.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
        const QByteArray bytes = archive(c.extra);
        // The archive is signed with the accepted key, so the refusal has to come from the check
        // of its entries and not from the signature.
        serveArchive(bytes, sign(bytes));
        acceptUpdate();
        EXPECT_EQ(failures, QStringList{c.message});
        expectOldFolderIntact();
    }
}

TEST_F(UpdaterTest, DownloadsAreBoundedInSizeAndTimeAndSayWhatStoppedThem)
{
    Updater &updater = updates.updater();
    // Small limits keep the test quick. The 4096 bytes of `big` exceed both sizes, and the limits
    // come back in the messages: 1024 as "1 kB" and 2048 as "2 kB".
    updater.limits.feedBytes = 1024;
    updater.limits.archiveBytes = 2048;
    updater.limits.feedDeadline = std::chrono::seconds(2);
    updater.limits.stall = std::chrono::seconds(2);
    const QByteArray big(4096, 'x');
    FakeResponse dripping = FakeResponse::body(200, "{");
    // The answer grows to 41 bytes, far below the size limit, and keeps arriving in small pieces.
    // What has to stop it is the deadline for the whole answer and not the size or a silence.
    for (int i = 0; i < 40; ++i)
        dripping.then(" ", 200);
    FakeResponse stalling = FakeResponse::body(200, "\x1f\x8b", "application/gzip");
    // Sends two bytes and then keeps the connection open without ending the answer. Nothing more
    // arrives, so the stall limit has to act.
    stalling.ending(FakeResponse::End::hang);
    FakeResponse insecure = FakeResponse::body(302, "", "text/plain");
    // The first address is an accepted one, so the check has to be applied again to the target of
    // the redirect.
    insecure.headers << "Location: http://example.com/Tavrenix.tar.gz";
    struct Case {
        const char *name;
        QByteArray route;
        FakeResponse response;
        QString message;
    };
    const Case feedCases[] = {
        {"a feed over its size", "/v1/version", FakeResponse::body(200, big),
         QStringLiteral("The update server sent more than 1 kB, so it was stopped.")},
        {"a feed dripping past its deadline", "/v1/version", dripping,
         QStringLiteral("The update server took too long, so it was stopped.")},
    };
    for (const Case &c : feedCases) {
        SCOPED_TRACE(c.name);
        presentation::HUD::shared().hide();
        server.route(c.route, c.response);
        updates.checkNow();
        ASSERT_TRUE(waitFor([&] { return presentation::HUD::shared().state().shown(); }));
        EXPECT_EQ(hud().subtitle.toStdString(), c.message.toStdString());
    }
    const Case archiveCases[] = {
        {"an archive over its size", "/Tavrenix.tar.gz", FakeResponse::body(200, big, "application/gzip"),
         QStringLiteral("The update server sent more than 2 kB, so it was stopped.")},
        {"an archive that stalls", "/Tavrenix.tar.gz", stalling,
         QStringLiteral("The update server stopped sending, so it was given up.")},
        {"a redirect to plain http", "/Tavrenix.tar.gz", insecure,
         QStringLiteral("The update server sent the download to an address that isn't secure.")},
    };
    for (const Case &c : archiveCases) {
        SCOPED_TRACE(c.name);
        // `failures` is what acceptUpdate() waits on, so an entry from the previous case would end
        // its wait before the download has been tried.
        failures.clear();
        server.route(c.route, c.response);
        acceptUpdate();
        EXPECT_EQ(failures.join('\n').toStdString(), c.message.toStdString());
        expectOldFolderIntact();
    }
}

TEST_F(UpdaterTest, AFullDiskIsNamedAsSuch)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    const QString small = path(QStringLiteral("small"));
    QDir().mkpath(small);
    // The 2 MB file system makes a full disk reproducible without filling the real one. Where
    // mounting is not permitted, the test is skipped and not failed.
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("size=2m"), QStringLiteral("tmpfs"), small}) != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    // A shared_ptr calls its deleter even for a null pointer, so this unmounts whenever the test
    // body is left, early returns included. It therefore happens before TearDown and the removal
    // of the temporary home.
    const std::shared_ptr<void> unmount(nullptr, [&](void *) { QProcess::execute(QStringLiteral("umount"), {small}); });
    // The whole installation moves onto the small file system, because the updater works beside
    // the installed folder. The expected message names that place.
    installFolder = small + QStringLiteral("/Tavrenix");
    makeInstalledFolder(installFolder, QStringLiteral("1.2.0"), "old");
    updates.updater().installFolder = installFolder;

    // Random bytes do not compress: the archive itself does not fit. Zeros do: only the unpacked files do not.
    QByteArray noise(3 << 20, Qt::Uninitialized);
    for (char &byte : noise)
        byte = char(QRandomGenerator::global()->generate());
    const auto archiveHolding = [&](const QByteArray &bytes) {
        const QString stage = path(QStringLiteral("stage-big/Tavrenix"));
        makeInstalledFolder(stage, QStringLiteral("1.3.0"), "new");
        writeFile(stage + QStringLiteral("/share/tavrenix/big"), bytes);
        // The additional file has to be listed as well. Otherwise the archive would disagree with
        // its own manifest, and a different refusal could come instead of the one about space.
        writeFile(stage + QStringLiteral("/MANIFEST"), readFile(stage + QStringLiteral("/MANIFEST")) + "share/tavrenix/big\n");
        runChecked(QStringLiteral("tar"), {QStringLiteral("-czf"), path(QStringLiteral("big.tar.gz")), QStringLiteral("-C"),
                                           path(QStringLiteral("stage-big")), QStringLiteral("Tavrenix")});
        return readFile(path(QStringLiteral("big.tar.gz")));
    };
    const QString full = QStringLiteral("There isn't enough free space in %1 for the update — nothing was installed.").arg(small);
    for (const QByteArray &content : {noise, QByteArray(3 << 20, '\0')}) {
        failures.clear();
        const QByteArray archive = archiveHolding(content);
        serveArchive(archive, sign(archive));
        acceptUpdate();
        EXPECT_EQ(failures, QStringList{full});
        expectOldFolderIntact();
    }
}

TEST_F(UpdaterTest, TheFeedIsHttpsOnlyAndTheBrowserGetsOnlyWebAddresses)
{
    // Restores the strict rule that SetUp relaxed, so the loopback feed itself becomes an address
    // to refuse. The request count of 0 below shows that it is refused before anything is sent.
    updates.updater().allowLoopbackHttp = false;
    serveRelease(QStringLiteral("1.3.0"));
    updates.checkNow();
    ASSERT_TRUE(waitFor([&] { return presentation::HUD::shared().state().shown(); }));
    EXPECT_EQ(hud().subtitle, QStringLiteral("The update server's address isn't a secure (https) one."));
    EXPECT_EQ(server.count("/v1/version"), 0);

    QList<QUrl> opened;
    updates.openInBrowser = [&](const QUrl &url) { opened << url; };
    // Answers each failure as if the user had chosen to download in the browser, which is what
    // leads to `openInBrowser`.
    updates.tellFailure = [](const QString &) { return true; };
    struct Case {
        const char *url;
        bool opened;
    };
    // Plain http is acceptable here although the updater would not download from it, because the
    // browser opens the page. Schemes that reach local files, the application's own links or
    // scripts must open nothing.
    for (const Case &c : {Case{"https://example.com/Tavrenix.tar.gz", true}, Case{"http://example.com/Tavrenix.tar.gz", true},
                          Case{"file:///etc/passwd", false}, Case{"tavrenix://activate?token=x", false},
                          Case{"javascript:alert(1)", false}, Case{"data:text/html,x", false}}) {
        SCOPED_TRACE(c.url);
        opened.clear();
        // Nothing is fetched: the offer is refused before it reaches the network.
        updates.updater().installFolder.clear();
        answer = Updates::Answer::update;
        updates.offer({QStringLiteral("1.3.0"), QString::fromUtf8(c.url)});
        // When the updater is idle again the failure has been handled, so the count of opened
        // addresses is final. Waiting for an opened address would not do, since four of the six
        // cases expect none.
        ASSERT_TRUE(waitFor([&] { return !updates.isUpdating(); }));
        EXPECT_EQ(opened.size(), c.opened ? 1 : 0);
    }
}

// An update replaces the installed folder while the old process runs on (its quit was cancelled): the helpers
// now beside its executable are the new version's, and it starts none of them, saying why; the relaunch the
// update started still brings the new version up once the old process quits.
class ReplacedProgramTest : public TempHomeTest {};

TEST_F(ReplacedProgramTest, TheOldCopyStartsNoHelperOfTheNewVersionAndTheNewOneStartsOnceItQuits)
{
    // The text printed by the old process is compared with `L::restartAfterUpdate()` from this
    // one, so the language is fixed first.
    Language::setResolved(Language::english);
    const QString markers = path(QStringLiteral("markers"));
    // A helper that only leaves a mark saying it was started, and from which copy.
    const auto fakeHelper = [&](const QString &file, const QByteArray &mark) {
        // The mark names copy and helper, for example `old-viewer` or `new-script`, so the marker
        // folder later tells which copy a started helper came from. The helper finds that folder
        // through a variable it inherits from the process that starts it.
        writeFile(file, "#!/bin/sh\ntouch \"$TVX_MARKERS/" + mark + "\"\n");
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    const auto layOut = [&](const QString &folder, const QByteArray &copy) {
        writeFile(folder + QStringLiteral("/VERSION"), copy == "old" ? "1.2.0\n" : "1.3.0\n");
        fakeHelper(folder + QStringLiteral("/bin/tavrenix-viewer"), copy + "-viewer");
        fakeHelper(folder + QStringLiteral("/bin/tavrenix-script"), copy + "-script");
    };
    const QString restart = L::restartAfterUpdate();
    // The run without replacement is the control. It shows that the helpers do start in an
    // untouched folder, so their absence in the other run means something.
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "in place");
        QDir(markers).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(markers));
        const QString parent = path(replaced ? QStringLiteral("replaced") : QStringLiteral("in-place"));
        const QString installed = parent + QStringLiteral("/Tavrenix");
        layOut(installed, "old");
        // A test program takes the place of the application's executable. It has to lie in the
        // installed folder, since the helpers it starts are the ones beside it.
        ASSERT_TRUE(QFile::copy(QStringLiteral(TVX_HELPER_STARTER), installed + QStringLiteral("/bin/tavrenix")));
        // The new version, as an update unpacks it beside the installed folder: helpers and an OCR module
        // that the old process could start or load, and an executable that says it was started.
        const QString next = parent + QStringLiteral("/next");
        layOut(next, "new");
        // Leaves a mark instead of starting an application, so the relaunch can be seen from here.
        fakeHelper(next + QStringLiteral("/bin/tavrenix"), "new-started");
        ASSERT_TRUE(QFile::copy(QStringLiteral(TVX_OCR_MODULE), next + QStringLiteral("/bin/libtavrenix-ocr.so")));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TVX_MARKERS"), markers);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        ChildProcess old(installed + QStringLiteral("/bin/tavrenix"), {}, environment);
        // Commands are written only after the process has reported that it is ready.
        ASSERT_TRUE(waitFor([&] { return old.lines().contains(QStringLiteral("ready")); }));
        if (replaced) {
            // What an update does: the folders swap, then the relaunch waits for this process to end.
            ASSERT_TRUE(Installation::putInPlace(next, installed, parent + QStringLiteral("/previous")));
            old.process().write("relaunch\n");
            ASSERT_TRUE(waitFor([&] { return old.lines().contains(QStringLiteral("relaunching")); }));
        }
        old.process().write("helpers\n");
        ASSERT_TRUE(waitFor([&] { return old.lines().contains(QStringLiteral("done")); })) << old.lines().join('\n').toStdString();
        if (replaced) {
            // Both helpers must be refused with the text that asks for a restart, and the new
            // version's OCR module must not be loaded into the old process.
            for (const QString &line : {QStringLiteral("viewer: ") + restart, QStringLiteral("script: ") + restart,
                                        QStringLiteral("ocr: replaced"), QStringLiteral("ocr module loaded: no")})
                EXPECT_TRUE(old.lines().contains(line)) << line.toStdString() << "\n" << old.lines().join('\n').toStdString();
        } else {
            // No OCR module was copied into this folder, so the process reports it as unavailable,
            // which differs from the "replaced" of the other run.
            EXPECT_TRUE(old.lines().contains(QStringLiteral("ocr: unavailable"))) << old.lines().join('\n').toStdString();
            EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(markers + QStringLiteral("/old-viewer")); }));
        }

        old.process().write("quit\n");
        ASSERT_TRUE(old.process().waitForFinished(30000));
        EXPECT_EQ(old.process().exitCode(), 0);
        if (replaced) {
            // The new version starts only after the old process has ended, so its mark may come a
            // little later than the exit seen above.
            EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(markers + QStringLiteral("/new-started")); }));
        }
        // The list must match exactly. After a replacement, a `new-viewer` or `new-script` mark
        // would mean that the old process had started a helper of the new version. Sorting by name
        // puts `old-script` before `old-viewer`.
        const QStringList expected = replaced ? QStringList{QStringLiteral("new-started")}
                                        : QStringList{QStringLiteral("old-script"), QStringLiteral("old-viewer")};
        EXPECT_EQ(QDir(markers).entryList(QDir::Files, QDir::Name), expected);
    }
}

// A tool started by the updater ends with it: a killed tray process leaves no tar unpacking on.
TEST(UpdaterTools, AToolEndsWhenTheProgramWaitingForItIsKilled)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    QProcess runner;
    // With `sh -c`, the argument after the script becomes `$0`, here the pid file. `exec` keeps
    // the process id, so the number written by the shell is also that of the `sleep` that follows.
    runner.start(QStringLiteral(TVX_TOOL_RUNNER),
                 {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0\"; exec sleep 300"), pidFile});
    ASSERT_TRUE(runner.waitForStarted());
    // The newline is the last thing written, so waiting for it avoids reading a number that is
    // only half there.
    ASSERT_TRUE(waitFor([&] { return readFile(pidFile).endsWith('\n'); }));
    const pid_t tool = readFile(pidFile).trimmed().toInt();
    // An unreadable number gives 0, and kill() with 0 would signal the test's own process group.
    // ASSERT stops before that can happen.
    ASSERT_GT(tool, 0);
    // QProcess::kill() sends SIGKILL, which leaves the runner no chance to end its tool. The tool
    // therefore has to end without the runner's help.
    runner.kill();
    runner.waitForFinished();
    // Gone, or a zombie waiting for whoever adopted it.
    EXPECT_TRUE(waitFor([&] {
        // A process that is gone has no status file, so the read gives nothing. A zombie still has
        // one, with state Z, and counts as ended.
        const QByteArray status = readFile(QStringLiteral("/proc/%1/status").arg(tool));
        return status.isEmpty() || status.contains("State:\tZ");
    }));
    ::kill(tool, SIGKILL);
}

TEST(UpdateAlerts, SpeakBothLanguagesWithNamedButtons)
{
    for (const auto &[language, update, later, skip, failed, browser] :
         {std::tuple{Language::english, "Update", "Later", "Skip this version", "Update failed", "Download in browser"},
          std::tuple{Language::vietnamese, "Cập nhật", "Để sau", "Bỏ qua bản này", "Cập nhật không thành công",
                     "Tải bằng trình duyệt"}}) {
        SCOPED_TRACE(Language::rawValue(language).toStdString());
        // The language applies to the whole process, so it is set before the boxes are built and
        // put back to English at the end for the tests that follow.
        Language::setResolved(language);
        const auto offer = Updates::offerBox({QStringLiteral("1.3.0"), QStringLiteral("https://x/y")}, QStringLiteral("1.2.0"));
        EXPECT_EQ(offer->text(), L::updateAvailable(QStringLiteral("1.3.0")));
        // Nothing about permissions this desktop does not have.
        for (const char *foreign : {"Accessibility", "Trợ năng", "permission", "quyền"})
            EXPECT_FALSE(offer->informativeText().contains(QString::fromUtf8(foreign), Qt::CaseInsensitive)) << foreign;
        QStringList names;
        for (QAbstractButton *button : offer->buttons())
            names << button->accessibleName();
        // Both lists are sorted because the order of buttons in a message box depends on the
        // platform's style; only the set of names matters.
        names.sort();
        QStringList expected = {QString::fromUtf8(update), QString::fromUtf8(later), QString::fromUtf8(skip)};
        expected.sort();
        EXPECT_EQ(names, expected);
        const auto failure = Updates::failureBox(QStringLiteral("why"));
        EXPECT_EQ(failure->text(), QString::fromUtf8(failed));
        EXPECT_EQ(failure->informativeText(), QStringLiteral("why"));
        const QList<QAbstractButton *> buttons = failure->buttons();
        // Two buttons are expected, but only the browser one is checked by name.
        EXPECT_EQ(buttons.size(), 2);
        EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(), [&](QAbstractButton *b) {
            return b->accessibleName() == QString::fromUtf8(browser);
        }));
    }
    Language::setResolved(Language::english);
}
