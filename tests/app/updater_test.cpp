// The update feed, the offer and its skipped version, and the installation of a signed release archive into a
// temporary installed folder, served by a loopback server.
#include "app/installation.h"
#include "app/updates.h"
#include "model/language.h"
#include "model/messages.h"
#include "platform/userdefaults.h"
#include "presentation/hud.h"
#include "providers/fakeaiserver.h"
#include "providers/providererror.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QPushButton>

#include <unistd.h>

using namespace app;

namespace {

const QString testKey = QStringLiteral(TVX_TEST_DATA "/update-test-key.pem");
// The public half of update-test-key.pem.
const QByteArray testPublicKey = QByteArray::fromBase64("XTy/GbyA2rIKeWo22s2mD++gBVayStpHAKMlJ6Qw1Rg=");

/// Runs `program` and says what it printed; fails the test when it does not exit with 0.
QByteArray runChecked(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

/// Lays out an installed folder whose executable prints `word`.
void makeFolder(const QString &folder, const QString &version, const QByteArray &word)
{
    writeFile(folder + QStringLiteral("/bin/tavrenix"), "#!/bin/sh\necho " + word + "\n");
    QFile::setPermissions(folder + QStringLiteral("/bin/tavrenix"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    writeFile(folder + QStringLiteral("/share/tavrenix/marked.min.js"), "// " + word);
    writeFile(folder + QStringLiteral("/VERSION"), version.toUtf8() + "\n");
}

class UpdaterTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        qputenv("TAVRENIX_GATEWAY", server.baseUrl().toUtf8() + "/");
        presentation::HUD::shared().hide();
        installFolder = path(QStringLiteral("opt/Tavrenix"));
        makeFolder(installFolder, QStringLiteral("1.2.0"), "old");
        Updater &updater = updates.updater();
        updater.current = QStringLiteral("1.2.0");
        updater.installFolder = installFolder;
        updater.publicKey = testPublicKey;
        updater.relaunch = [this](const QString &folder) {
            relaunched << folder;
            return relaunchResult;
        };
        updates.ask = [this](const Updater::Release &release) {
            offered << release.version;
            return answer;
        };
        updates.tellFailure = [this](const QString &message) {
            failures << message;
            return false;
        };
        updates.tellInstalledOnly = [this](const QString &message) { installedOnly << message; };
        updates.openInBrowser = [](const QUrl &) { ADD_FAILURE() << "no browser in tests"; };
        updates.onInstalled = [this] { ++installed; };
    }
    void TearDown() override
    {
        qunsetenv("TAVRENIX_GATEWAY");
        TempHomeTest::TearDown();
    }

    void serveFeed(const QByteArray &json, int status = 200)
    {
        server.route("/v1/version", FakeResponse::body(status, json));
    }
    void serveRelease(const QString &version)
    {
        serveFeed(QStringLiteral(R"({"version": "%1", "download_url": "%2/Tavrenix.tar.gz"})")
                      .arg(version, server.baseUrl())
                      .toUtf8());
    }
    /// A release archive of a folder whose executable prints "new"; `extra` runs on the staged folder first.
    QByteArray archiveOf(const QString &version, const QStringList &extraTarArguments = {})
    {
        const QString stage = path(QStringLiteral("stage-%1").arg(++m_stages));
        makeFolder(stage, version, "new");
        const QString archive = stage + QStringLiteral(".tar.gz");
        runChecked(QStringLiteral("tar"), QStringList{QStringLiteral("-czPf"), archive, QStringLiteral("-C"), stage,
                                                      QStringLiteral(".")} + extraTarArguments);
        return readFile(archive);
    }
    /// The signature of `archive` made by scripts/sign-release.sh with `key`.
    QByteArray sign(const QByteArray &archive, const QString &key = testKey)
    {
        const QString file = path(QStringLiteral("to-sign-%1").arg(++m_stages));
        writeFile(file, archive);
        runChecked(QStringLiteral("sh"), {QStringLiteral(TVX_SOURCE_DIR "/scripts/sign-release.sh"), file, key});
        return readFile(file + QStringLiteral(".sig"));
    }
    void serveArchive(const QByteArray &archive, std::optional<QByteArray> signature)
    {
        server.route("/Tavrenix.tar.gz", FakeResponse::body(200, archive, "application/gzip"));
        if (signature)
            server.route("/Tavrenix.tar.gz.sig", FakeResponse::body(200, *signature, "application/octet-stream"));
    }
    /// Offers the served release, accepts it and waits until the installation ends.
    void acceptUpdate(const QString &version = QStringLiteral("1.3.0"))
    {
        answer = Updates::Answer::update;
        updates.offer({version, server.baseUrl() + QStringLiteral("/Tavrenix.tar.gz")});
        ASSERT_TRUE(waitFor([&] { return installed + failures.size() + installedOnly.size() > 0; }));
    }

    /// The installed folder still holds the old version, it still runs, and nothing else is left beside it.
    void expectOldFolderIntact()
    {
        EXPECT_EQ(Installation::versionAt(installFolder), QStringLiteral("1.2.0"));
        EXPECT_EQ(runChecked(installFolder + QStringLiteral("/bin/tavrenix"), {}), "old\n");
        EXPECT_EQ(readFile(installFolder + QStringLiteral("/share/tavrenix/marked.min.js")), "// old");
        expectNothingBeside();
        EXPECT_TRUE(relaunched.isEmpty());
        EXPECT_EQ(installed, 0);
        EXPECT_FALSE(updates.isUpdating());
    }
    void expectNothingBeside()
    {
        EXPECT_EQ(QDir(QFileInfo(installFolder).absolutePath())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Tavrenix")});
    }
    const presentation::HUDModel &hud() { return presentation::HUD::shared().state().model(); }

    FakeAiServer server;
    QNetworkAccessManager network;
    Updates updates{network};
    QString installFolder;
    Updates::Answer answer = Updates::Answer::later;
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
    EXPECT_EQ(Updater::decodeRelease(R"({"version": "1.3.0"})"), std::nullopt);
    EXPECT_EQ(Updater::decodeRelease(R"({"version": 13, "download_url": ""})"), std::nullopt);
    EXPECT_EQ(Updater::decodeRelease("not json"), std::nullopt);
    EXPECT_GT(Installation::compareVersions(QStringLiteral("1.10.0"), QStringLiteral("1.9.3")), 0);

    for (const char *name : {"./bin/tavrenix", "VERSION", "./", "a..b/c"})
        EXPECT_TRUE(Updater::isSafeEntry(QString::fromUtf8(name))) << name;
    for (const char *name : {"/etc/passwd", "../x", "./../x", "bin/../../x", "a/.."})
        EXPECT_FALSE(Updater::isSafeEntry(QString::fromUtf8(name))) << name;
}

TEST(UpdaterTools, AFailedToolIsNamedWithItsStatus)
{
    EXPECT_TRUE(Updater::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")}));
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
    const QString failed = QStringLiteral("Couldn't check for updates");
    const Case cases[] = {
        {"newer", "1.2.0", feed("1.3.0", url), 200, "1.3.0", {}, {}},
        {"equal", "1.2.0", feed("1.2.0", url), 200, {}, "Tavrenix 1.2.0 is up to date", {}},
        {"older", "1.2.0", feed("1.1.9", url), 200, {}, "Tavrenix 1.2.0 is up to date", {}},
        {"numbers, not text", "1.9.3", feed("1.10.0", url), 200, "1.10.0", {}, {}},
        {"empty download address", "1.2.0", feed("9.0.0", QString()), 200, {}, "Tavrenix 1.2.0 is up to date", {}},
        {"HTTP 500", "1.2.0", R"({"error": {"message": "down"}})", 500, {}, failed,
         ProviderError::http(500, QStringLiteral("down")).errorDescription()},
        {"bad JSON", "1.2.0", "{\"version\": ", 200, {}, failed, "The update server's answer couldn't be read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        offered.clear();
        presentation::HUD::shared().hide();
        ASSERT_TRUE(waitFor([&] { return !presentation::HUD::shared().state().shown(); }));
        updates.updater().current = c.current;
        serveFeed(c.feed, c.status);
        const int requests = server.count("/v1/version");
        updates.checkNow();
        ASSERT_TRUE(waitFor([&] { return !offered.isEmpty() || presentation::HUD::shared().state().shown(); }));
        EXPECT_EQ(server.count("/v1/version"), requests + 1);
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
    updates.firstCheckDelay = std::chrono::milliseconds(0);

    // First launch: offered, and the user skips it.
    updates.schedule();
    ASSERT_TRUE(waitFor([&] { return !offered.isEmpty(); }));
    EXPECT_EQ(platform::UserDefaults::string(platform::DefaultsKey::skippedUpdateVersion), QStringLiteral("1.3.0"));

    // Next launch: the status menu announces it, but no offer comes.
    Updates next(network);
    next.updater().current = QStringLiteral("1.2.0");
    QStringList nextOffers;
    next.ask = [&](const Updater::Release &release) {
        nextOffers << release.version;
        return Updates::Answer::later;
    };
    next.onChanged = [&] { ++changes; };
    next.firstCheckDelay = std::chrono::milliseconds(0);
    const int requests = server.count("/v1/version");
    changes = 0;
    next.schedule();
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
    relaunchResult = Status::failure(QStringLiteral("no shell"));
    acceptUpdate();
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    EXPECT_EQ(installed, 0);
    EXPECT_EQ(installedOnly,
              QStringList{QStringLiteral("Tavrenix 1.3.0 is installed. It starts the next time you open Tavrenix.")});
    EXPECT_EQ(Installation::versionAt(installFolder), QStringLiteral("1.3.0"));
    EXPECT_TRUE(updates.isUpdating());
}

TEST_F(UpdaterTest, AnythingUnsignedOrBrokenFailsWithItsMessageAndLeavesTheOldFolder)
{
    const QString otherKey = path(QStringLiteral("other-key.pem"));
    runChecked(QStringLiteral("openssl"), {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                           QStringLiteral("ed25519"), QStringLiteral("-out"), otherKey});
    const QString notSigned = QStringLiteral("The download isn't signed by Tavrenix — nothing was installed.");
    const QByteArray good = archiveOf(QStringLiteral("1.3.0"));
    const QByteArray truncated = good.left(good.size() / 2);
    writeFile(path(QStringLiteral("outside/escape")), "escaped");
    const QByteArray escaping = archiveOf(QStringLiteral("1.3.0"), {QStringLiteral("../outside/escape")});
    const QByteArray notNewer = archiveOf(QStringLiteral("1.2.0"));
    struct Case {
        const char *name;
        QByteArray archive;
        std::optional<QByteArray> signature;
        QString message;
    };
    const Case cases[] = {
        {"signed by another key", good, sign(good, otherKey), notSigned},
        {"signature of another archive", good, sign(notNewer), notSigned},
        {"no signature", good, std::nullopt, notSigned},
        {"empty signature", good, QByteArray(), notSigned},
        {"truncated in transit", truncated, sign(good), notSigned},
        {"truncated when signed", truncated, sign(truncated), QStringLiteral("tar exit 2")},
        {"entries outside the folder", escaping, sign(escaping),
         QStringLiteral("The download holds files outside its folder — nothing was installed.")},
        {"not newer", notNewer, sign(notNewer), L::updateWrongVersion(QStringLiteral("1.2.0"), QStringLiteral("1.3.0"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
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
    const Case cases[] = {
        {"plain HTTP elsewhere", QStringLiteral("http://example.com/Tavrenix.tar.gz"),
         QStringLiteral("The download link is invalid")},
        {"not an address", QStringLiteral("::"), QStringLiteral("The download link is invalid")},
        {"a missing archive", server.baseUrl() + QStringLiteral("/missing.tar.gz"),
         ProviderError::http(404, QString()).errorDescription()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
        answer = Updates::Answer::update;
        updates.offer({QStringLiteral("1.3.0"), c.url});
        ASSERT_TRUE(waitFor([&] { return !failures.isEmpty(); }));
        EXPECT_TRUE(failures.first().startsWith(c.message)) << failures.first().toStdString();
        expectOldFolderIntact();
    }
    EXPECT_EQ(server.count("/missing.tar.gz.sig"), 0);

    // A copy that runs from a build folder has nothing to replace.
    failures.clear();
    updates.updater().installFolder.clear();
    updates.offer({QStringLiteral("1.3.0"), server.baseUrl() + QStringLiteral("/Tavrenix.tar.gz")});
    ASSERT_TRUE(waitFor([&] { return !failures.isEmpty(); }));
    EXPECT_EQ(failures, QStringList{QStringLiteral("This copy of Tavrenix isn't installed, so it can't replace itself.")});
    EXPECT_EQ(server.count("/Tavrenix.tar.gz"), 0);
}

TEST_F(UpdaterTest, AnUnwritableFolderFailsBeforeAnythingIsDownloaded)
{
    const QString parent = QFileInfo(installFolder).absolutePath();
    // Permissions do not stop root; the immutable attribute does.
    const bool root = geteuid() == 0;
    if (root) {
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), parent}) != 0)
            GTEST_SKIP() << "chattr +i is not available here";
    } else {
        QFile::setPermissions(parent, QFile::ReadOwner | QFile::ExeOwner);
    }
    const QByteArray archive = archiveOf(QStringLiteral("1.3.0"));
    serveArchive(archive, sign(archive));
    acceptUpdate();
    if (root)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), parent});
    else
        QFile::setPermissions(parent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_EQ(failures, QStringList{L::updateNotWritable(parent)});
    EXPECT_EQ(server.count("/Tavrenix.tar.gz"), 0);
    expectOldFolderIntact();
}

TEST_F(UpdaterTest, ReleaseArchiveHoldsTheInstalledFolderWithoutTheDesktopEntry)
{
    const QByteArray output = runChecked(QStringLiteral("sh"), {QStringLiteral(TVX_SOURCE_DIR "/scripts/package-release.sh"),
                                                                QStringLiteral(TVX_BUILD_DIR), home()});
    const QString archive = QString::fromUtf8(output).trimmed().split(QLatin1Char('\n')).last();
    EXPECT_EQ(archive, home() + QStringLiteral("/Tavrenix-") + Installation::currentVersion() + QStringLiteral(".tar.gz"));
    const QStringList entries =
        QString::fromUtf8(runChecked(QStringLiteral("tar"), {QStringLiteral("-tzf"), archive})).split(QLatin1Char('\n'));
    for (const char *entry : {"./bin/tavrenix", "./VERSION", "./share/tavrenix/marked.min.js",
                              "./share/tavrenix/highlight.min.js"})
        EXPECT_TRUE(entries.contains(QString::fromUtf8(entry))) << entry;
    for (const QString &entry : entries)
        EXPECT_TRUE(Updater::isSafeEntry(entry)) << entry.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Installation::desktopEntryPath()));
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/release")));
}

TEST(UpdateAlerts, SpeakBothLanguagesWithNamedButtons)
{
    for (const auto &[language, update, later, skip, failed, browser] :
         {std::tuple{Language::english, "Update", "Later", "Skip this version", "Update failed", "Download in browser"},
          std::tuple{Language::vietnamese, "Cập nhật", "Để sau", "Bỏ qua bản này", "Cập nhật không thành công",
                     "Tải bằng trình duyệt"}}) {
        SCOPED_TRACE(Language::rawValue(language).toStdString());
        Language::setResolved(language);
        const auto offer = Updates::offerBox({QStringLiteral("1.3.0"), QStringLiteral("https://x/y")}, QStringLiteral("1.2.0"));
        EXPECT_EQ(offer->text(), L::updateAvailable(QStringLiteral("1.3.0")));
        QStringList names;
        for (QAbstractButton *button : offer->buttons())
            names << button->accessibleName();
        names.sort();
        QStringList expected = {QString::fromUtf8(update), QString::fromUtf8(later), QString::fromUtf8(skip)};
        expected.sort();
        EXPECT_EQ(names, expected);
        const auto failure = Updates::failureBox(QStringLiteral("why"));
        EXPECT_EQ(failure->text(), QString::fromUtf8(failed));
        EXPECT_EQ(failure->informativeText(), QStringLiteral("why"));
        const QList<QAbstractButton *> buttons = failure->buttons();
        EXPECT_EQ(buttons.size(), 2);
        EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(), [&](QAbstractButton *b) {
            return b->accessibleName() == QString::fromUtf8(browser);
        }));
    }
    Language::setResolved(Language::english);
}
