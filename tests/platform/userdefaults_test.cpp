/*
 * Checks the key-value settings kept in Tavrenix.conf under a temporary home, both through
 * UserDefaults and through the bytes of the file. Much of it guards text written by hand: a call
 * that changes no value leaves the file alone, and a write that would lose content first keeps the
 * original beside it under a name ending in .broken.
 */
#include "platform/userdefaults.h"
#include "support/temphome.h"

#include <QFile>

using UserDefaultsTest = TempHomeTest;

TEST_F(UserDefaultsTest, StoresUnderTheConfigHomeAndRemoves)
{
    using namespace platform;
    EXPECT_FALSE(UserDefaults::contains(DefaultsKey::language));
    UserDefaults::setValue(DefaultsKey::language, QStringLiteral("vi"));
    UserDefaults::setValue(DefaultsKey::showAdvanced, true);
    EXPECT_EQ(UserDefaults::string(DefaultsKey::language), QStringLiteral("vi"));
    EXPECT_TRUE(UserDefaults::boolean(DefaultsKey::showAdvanced));
    // Reads the file directly, so the value has to be on disk as soon as setValue returns.
    EXPECT_TRUE(readFile(home() + QStringLiteral("/.config/Tavrenix.conf")).contains("language=vi"));
    UserDefaults::remove(DefaultsKey::language);
    EXPECT_FALSE(UserDefaults::contains(DefaultsKey::language));
}

TEST_F(UserDefaultsTest, TheFileIsWrittenOnlyWhenAValueChanges)
{
    using namespace platform;
    // The comment and the unknown key someday make any rewrite visible, even one that keeps the
    // known values.
    const QByteArray handWritten = "; my notes\n[General]\nlanguage=vi\nshowAdvanced=true\nsomeday=1\n";
    writeFile(UserDefaults::filePath(), handWritten);
    UserDefaults::setValue(DefaultsKey::language, QStringLiteral("vi"));
    UserDefaults::setValue(DefaultsKey::showAdvanced, true);
    // Removing a key that is not there is no change either.
    UserDefaults::remove(DefaultsKey::appearance);
    EXPECT_EQ(readFile(UserDefaults::filePath()), handWritten);

    // The first real change. The rewrite carries someday over but not the comment, which is why
    // the original is kept.
    UserDefaults::setValue(DefaultsKey::language, QStringLiteral("en"));
    EXPECT_EQ(UserDefaults::string(DefaultsKey::language), QStringLiteral("en"));
    EXPECT_TRUE(readFile(UserDefaults::filePath()).contains("someday=1")) << "unknown keys stay";
    EXPECT_EQ(readFile(UserDefaults::filePath() + ".broken"), handWritten) << "the comment is kept aside";
    UserDefaults::setValue(DefaultsKey::language, QStringLiteral("vi"));
    EXPECT_FALSE(QFile::exists(UserDefaults::filePath() + ".broken.2")) << "a file we wrote is not kept again";
}

TEST_F(UserDefaultsTest, AFileThatARewriteWouldLoseIsKeptBeforeTheFirstWrite)
{
    using namespace platform;
    struct Case {
        const char *label;
        QByteArray bytes;
    };
    // The large case is well formed; its filler alone is 2 * 1024 * 1024 = 2097152 bytes.
    const Case cases[] = {
        {"unparsable", "[General\nlanguage=vi\n\"unterminated=\n"},
        {"too large", "[General]\nlanguage=vi\nfiller=" + QByteArray(2 * 1024 * 1024, 'x') + "\n"},
        {"a comment", "[General]\n# dark at night\nlanguage=vi\n"},
        {"JSON-shaped", "{\n  \"language\": \"vi\",\n  \"appearance\": \"light\"\n}\n"},
    };
    for (const Case &c : cases) {
        // Clears the copy of the case before, so the one read below is this case's own.
        QFile::remove(UserDefaults::filePath() + ".broken");
        writeFile(UserDefaults::filePath(), c.bytes);
        // Reading comes first to show that a damaged file stays untouched until something is
        // written.
        UserDefaults::value(DefaultsKey::language);
        EXPECT_EQ(readFile(UserDefaults::filePath()), c.bytes) << c.label << ": reading changes nothing";
        UserDefaults::setValue(DefaultsKey::appearance, QStringLiteral("dark"));
        EXPECT_EQ(readFile(UserDefaults::filePath() + ".broken"), c.bytes) << c.label;
        EXPECT_EQ(UserDefaults::string(DefaultsKey::appearance), QStringLiteral("dark")) << c.label;
        EXPECT_TRUE(logLines().last().contains("Tavrenix.conf.broken")) << c.label;
    }
}
