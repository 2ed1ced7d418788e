/*
 * Checks the encrypted store of provider keys: what it writes, what it refuses to open, and what
 * it does before overwriting something it cannot read. Four tests run on the OpenSSL crypto with
 * planted machine id files, since the id decides whether a file opens; the failed-write test uses
 * the fake one. The stored bytes are read straight from Secrets::url(), so a change to the file
 * shows even where the keys read the same.
 */
#include "platform/fake/fakemachinecrypto.h"
#include "platform/linux/opensslmachinecrypto.h"
#include "providers/secrets.h"
#include "support/temphome.h"

#include <QDir>
#include <QFile>

#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

class SecretsTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        writeFile(machineIdFile(), "0123456789abcdef0123456789abcdef\n");
    }
    QString machineIdFile() const { return path(QStringLiteral("machine-id")); }
    QByteArray stored() const { return readFile(Secrets::url()); }
};

// Gives -1 when the file cannot be examined, so a missing file cannot pass for one with the right
// mode.
int fileMode(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

TEST_F(SecretsTest, RoundTripTrimAndRemove)
{
    const platform::OpenSslMachineCrypto crypto({machineIdFile()});
    Secrets secrets(crypto);
    EXPECT_FALSE(secrets.key("openai"));
    ASSERT_TRUE(secrets.setKey(" \tsk-a b\n", "openai"));
    EXPECT_EQ(fileMode(Secrets::url()), 0600);
    EXPECT_EQ(secrets.key("openai"), QStringLiteral("sk-a b"));
    ASSERT_TRUE(secrets.setKey("tok", "morvella"));
    EXPECT_FALSE(stored().contains("tok"));

    // Same map twice: fresh nonce, different bytes, same contents.
    const QByteArray first = stored();
    ASSERT_TRUE(secrets.setKey("tok", "morvella"));
    EXPECT_NE(stored(), first);
    EXPECT_EQ(stored().size(), first.size());

    // A key that is blank after trimming removes the entry; removing one that was never set
    // succeeds too.
    ASSERT_TRUE(secrets.setKey(" \n", "openai"));
    EXPECT_FALSE(secrets.key("openai"));
    EXPECT_EQ(secrets.key("morvella"), QStringLiteral("tok"));
    ASSERT_TRUE(secrets.setKey("", "never-set"));
    ASSERT_TRUE(secrets.setKey("", "morvella"));
    EXPECT_EQ(stored().size(), 12 + 2 + 16); // an empty object "{}"
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(SecretsTest, UnopenableFileReadsEmptyAndIsMovedAsideBeforeAWrite)
{
    const platform::OpenSslMachineCrypto crypto({machineIdFile()});
    Secrets secrets(crypto);
    ASSERT_TRUE(secrets.setKey("sk-1", "a"));
    const QByteArray good = stored();
    QByteArray flipped = good;
    // One flipped bit keeps the length right, so only the integrity check can notice it.
    flipped[20] = char(flipped[20] ^ 1);

    // The fixed overhead is 28 bytes (12 + 16), so 27 bytes are too few to hold even empty
    // contents.
    const QByteArray damaged[] = {good.left(27), flipped, QByteArray()};
    for (const QByteArray &bytes : damaged) {
        writeFile(Secrets::url(), bytes);
        EXPECT_FALSE(secrets.key("a"));
        EXPECT_EQ(stored(), bytes); // reading never changes the file
    }

    writeFile(Secrets::url(), flipped);
    ASSERT_TRUE(secrets.setKey("sk-2", "b"));
    EXPECT_EQ(readFile(Secrets::url() + ".unreadable"), flipped);
    EXPECT_EQ(secrets.key("b"), QStringLiteral("sk-2"));
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines().first().startsWith("Tavrenix: secrets không mở được"));

    // Something there that cannot be read at all (a folder; permissions do not stop root) is not "empty" either.
    ASSERT_TRUE(QFile::rename(Secrets::url(), path("kept")));
    ASSERT_TRUE(QDir().mkpath(Secrets::url()));
    ASSERT_TRUE(secrets.setKey("sk-3", "c"));
    // The name without a number is taken by the flipped file, so the folder goes to .unreadable.2,
    // and the store starts empty again: b is gone.
    EXPECT_TRUE(QFileInfo(Secrets::url() + ".unreadable.2").isDir());
    EXPECT_FALSE(secrets.key("b"));
    EXPECT_EQ(secrets.key("c"), QStringLiteral("sk-3"));
}

TEST_F(SecretsTest, OtherMachineCannotOpen)
{
    writeFile(path("other-id"), "ffffffffffffffffffffffffffffffff\n");
    const platform::OpenSslMachineCrypto here({machineIdFile()});
    // The list is tried in order, so the missing file is passed over for the second.
    const platform::OpenSslMachineCrypto there({path("missing"), path("other-id")});
    Secrets ours(here);
    ASSERT_TRUE(ours.setKey("sk-1", "a"));
    EXPECT_FALSE(Secrets(there).key("a"));
    EXPECT_EQ(Secrets(here).key("a"), QStringLiteral("sk-1"));
}

TEST_F(SecretsTest, NoMachineIdRefusesToWrite)
{
    // An id file holding just a newline counts as no id.
    writeFile(path("empty-id"), "\n");
    const platform::OpenSslMachineCrypto crypto({path("missing"), path("empty-id")});
    EXPECT_FALSE(crypto.machineId());
    Secrets secrets(crypto);
    EXPECT_FALSE(secrets.setKey("sk-1", "a"));
    EXPECT_FALSE(QFile::exists(Secrets::url()));
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines().first().startsWith("Tavrenix: không ghi được secrets: "));
    EXPECT_FALSE(secrets.key("a"));
}

TEST_F(SecretsTest, FailedWriteKeepsThePreviousFile)
{
    platform::FakeMachineCrypto crypto;
    Secrets secrets(crypto);
    ASSERT_TRUE(secrets.setKey("sk-1", "a"));
    // A file size limit makes the write fail for any user, root included.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Past the limit the system sends SIGXFSZ, which ends the process by default; ignored, it lets
    // the write return an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    // Lowering just the soft limit lets an ordinary user raise it again afterwards.
    tiny.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    // The outcome is kept and checked after the limit is lifted, because a failing ASSERT here
    // would return with the limit and the ignored signal still in force.
    const bool written = secrets.setKey("sk-2", "a");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines().first().startsWith("Tavrenix: không ghi được secrets: "));
    EXPECT_EQ(secrets.key("a"), QStringLiteral("sk-1"));
}

} // namespace
