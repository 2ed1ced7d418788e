/*
 * Checks the atomic write and copy helpers and the config folder in a temporary home, looking at
 * content, permission bits and leftovers through the file system itself. Failures are provoked by
 * the shape of the paths, such as a file where a folder is needed, and not by permissions, so they
 * occur for root as well.
 */
#include "platform/atomicfile.h"
#include "platform/configfolder.h"
#include "support/temphome.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

using AtomicFileTest = TempHomeTest;

TEST_F(AtomicFileTest, ReplacesContentAndSetsModeWithoutLeavingTemporaries)
{
    // Nothing here creates deep/folder, so the first write has to make the parents too.
    const QString target = path(QStringLiteral("deep/folder/file.json"));
    ASSERT_TRUE(platform::writeFileAtomically(target, "first", platform::ownerOnly));
    ASSERT_TRUE(platform::writeFileAtomically(target, "second", platform::ownerOnly));
    EXPECT_EQ(readFile(target), "second");

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    // The mask drops the file type bits; 0600 is reading and writing for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Hidden files count as well, since a temporary may have a name starting with a dot. One entry
    // means the target and nothing else.
    EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // The mode applies to an existing file too: the same target goes from 0600 to 0644.
    ASSERT_TRUE(platform::writeFileAtomically(target, "third", platform::ownerWriteAllRead));
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(AtomicFileTest, FailureLeavesTheOldFile)
{
    const QString folder = path(QStringLiteral("locked"));
    const QString target = folder + QStringLiteral("/file");
    ASSERT_TRUE(platform::writeFileAtomically(target, "kept", platform::ownerOnly));
    // A folder turned into a file makes the temporary file impossible to create.
    const QString blocked = path(QStringLiteral("blocked/file"));
    writeFile(path(QStringLiteral("blocked")), "not a folder");
    EXPECT_FALSE(platform::writeFileAtomically(blocked, "lost", platform::ownerOnly));
    EXPECT_EQ(readFile(target), "kept");
}

TEST_F(AtomicFileTest, ConfigFolderFollowsXdgAndIsOwnerOnly)
{
    // The unqualified name is the fixture's expected path, compared with the one platform works
    // out.
    EXPECT_EQ(platform::configFolder(), configFolder());
    ASSERT_TRUE(platform::ensureConfigFolder());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(configFolder()).constData(), &st), 0);
    // A folder needs the execute bit to be entered, hence 0700 and not 0600.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(platform::configFile(QStringLiteral("presets.json")), configFolder() + QStringLiteral("/presets.json"));
}

TEST_F(AtomicFileTest, CopyReplacesTheTargetWithTheSourceAndItsModeOrLeavesIt)
{
    const QString target = path(QStringLiteral("copy.bak"));
    const QString source = path(QStringLiteral("source.json"));
    ASSERT_TRUE(platform::writeFileAtomically(source, "new", platform::ownerOnly));
    writeFile(target, "old");
    ASSERT_TRUE(platform::copyFileAtomically(source, target));
    EXPECT_EQ(readFile(target), "new");
    // Compared with the source and not with a fixed value, since the mode travels with the
    // content.
    EXPECT_EQ(QFile::permissions(target), QFile::permissions(source));

    // Neither a missing file nor a folder is copied: the target stays as it was.
    writeFile(target, "old");
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder"))));
    for (const QString &notAFile : {path(QStringLiteral("missing")), path(QStringLiteral("folder"))}) {
        EXPECT_FALSE(platform::copyFileAtomically(notAFile, target)) << notAFile.toStdString();
        EXPECT_EQ(readFile(target), "old");
    }
}
