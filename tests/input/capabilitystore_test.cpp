/*
 * Checks what the store learns about applications against the JSON file it keeps in a temporary
 * configuration folder. Tests either seed that file and ask a new store, or record through a store
 * and compare the file's bytes. A second store stands for a later run, since it has only the file
 * to go by. Each application has a read half and a write half that change independently, and a
 * file that cannot be loaded counts as empty until the next change replaces it.
 */
#include "input/capabilitystore.h"

#include "support/temphome.h"

#include <QFile>

using input::AppCapabilities;
using input::AppCapability;
using input::CapabilityStore;

namespace {

class CapabilityStoreTest : public TempHomeTest {
protected:
    QString file() const { return configFolder() + QStringLiteral("/app-capabilities.json"); }
};

TEST_F(CapabilityStoreTest, LivesInTheConfigurationFolder)
{
    EXPECT_EQ(CapabilityStore().url(), file());
}

TEST_F(CapabilityStoreTest, WritesTheCurrentFormSortedWithAbsentHalvesLeftOut)
{
    // Recorded in reverse of the expected order, both for the applications and for the halves of
    // org.kde.kate, so the sorting can't come from the order of the calls.
    CapabilityStore store;
    store.recordWrite(AppCapability::clipboard, QStringLiteral("org.kde.kate"));
    store.recordRead(AppCapability::accessibility, QStringLiteral("org.gnome.TextEditor"));
    store.recordRead(AppCapability::clipboard, QStringLiteral("org.kde.kate"));
    EXPECT_EQ(readFile(file()), QByteArray("{\n"
                                           "  \"org.gnome.TextEditor\" : {\n"
                                           "    \"read\" : \"accessibility\"\n"
                                           "  },\n"
                                           "  \"org.kde.kate\" : {\n"
                                           "    \"read\" : \"clipboard\",\n"
                                           "    \"write\" : \"clipboard\"\n"
                                           "  }\n"
                                           "}\n"));
    // A fresh store (a later run) reads back what was written.
    CapabilityStore later;
    // The read half comes first in AppCapabilities, then the write half.
    EXPECT_EQ(later.get(QStringLiteral("org.kde.kate")),
              (AppCapabilities{AppCapability::clipboard, AppCapability::clipboard}));
    EXPECT_EQ(later.learnedCount(), 2);
}

TEST_F(CapabilityStoreTest, ReadsTheFileInEitherFormOrStartsEmpty)
{
    // The older form holds one method name per application, which counts as its read half:
    // "clipboard" gives {clipboard, nullopt}. An unknown method anywhere discards the whole file,
    // so a bad entry for kate also loses firefox, while a null costs only the half or the entry it
    // stands for.
    const struct {
        const char *name;
        QByteArray content;
        std::optional<AppCapabilities> firefox;
    } cases[] = {
        {"current form", R"({"org.mozilla.firefox": {"write": "accessibility"}})",
         AppCapabilities{std::nullopt, AppCapability::accessibility}},
        {"older form", R"({"org.mozilla.firefox": "clipboard", "kate": "accessibility"})",
         AppCapabilities{AppCapability::clipboard, std::nullopt}},
        {"unknown method in one entry", R"({"org.mozilla.firefox": {"read": "clipboard"}, "kate": {"read": "ocr"}})",
         std::nullopt},
        {"unknown method in the older form", R"({"org.mozilla.firefox": "clipboard", "kate": "typing"})", std::nullopt},
        {"a null half drops only that half",
         R"({"org.mozilla.firefox": {"read": null, "write": "clipboard"}, "kate": {"read": "accessibility"}})",
         AppCapabilities{std::nullopt, AppCapability::clipboard}},
        {"a null entry drops only that application", R"({"org.mozilla.firefox": "clipboard", "kate": null})",
         AppCapabilities{AppCapability::clipboard, std::nullopt}},
        {"not JSON", "read=clipboard", std::nullopt},
        {"empty object", "{}", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file(), c.content);
        CapabilityStore store;
        EXPECT_EQ(store.get(QStringLiteral("org.mozilla.firefox")), c.firefox);
    }
}

TEST_F(CapabilityStoreTest, AFileThatCannotBeLoadedIsKeptBeforeItIsReplaced)
{
    // The padding alone is maxFileSize bytes, so the whole is over the limit. It is otherwise
    // valid JSON, and the size is what gets it refused.
    const QByteArray large = R"({"org.mozilla.firefox": "clipboard", "pad": ")"
                             + QByteArray(CapabilityStore::maxFileSize, 'x') + "\"}";
    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {{"undecodable", R"({"kate": {"read": "ocr"}})"}, {"too large", large}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the copy left by the previous case, so the one found below was made by this case.
        QFile::remove(file() + ".broken");
        writeFile(file(), c.content);
        CapabilityStore store;
        EXPECT_EQ(store.learnedCount(), 0);
        EXPECT_EQ(store.notLoaded(), "app-capabilities.json could not be read. The next application learned starts "
                                     "it anew and keeps this file as app-capabilities.json.broken.");
        EXPECT_TRUE(logLines().last().startsWith("Tavrenix: " + store.notLoaded()));
        // The first change after a failed load moves the old content aside byte for byte; the new
        // file then holds just this one application.
        store.recordRead(AppCapability::clipboard, QStringLiteral("kate"));
        EXPECT_EQ(readFile(file() + ".broken"), c.content);
        EXPECT_EQ(CapabilityStore().learnedCount(), 1);
    }
}

TEST_F(CapabilityStoreTest, OlderFormIsRewrittenInTheCurrentFormAtTheNextChange)
{
    writeFile(file(), R"({"kate": "clipboard"})");
    CapabilityStore store;
    // Recording only the write half must carry over the read half taken from the older form, so
    // both appear in the rewritten file.
    store.recordWrite(AppCapability::accessibility, QStringLiteral("kate"));
    EXPECT_EQ(readFile(file()), QByteArray("{\n  \"kate\" : {\n    \"read\" : \"clipboard\",\n"
                                           "    \"write\" : \"accessibility\"\n  }\n}\n"));
}

TEST_F(CapabilityStoreTest, RecordingWhatIsAlreadyKnownWritesNothing)
{
    CapabilityStore store;
    store.recordRead(AppCapability::accessibility, QStringLiteral("gedit"));
    // With the file gone, its reappearance shows that a write took place. The same method again
    // leaves it absent; a different one brings it back.
    ASSERT_TRUE(QFile::remove(file()));
    store.recordRead(AppCapability::accessibility, QStringLiteral("gedit"));
    EXPECT_FALSE(QFile::exists(file()));
    store.recordRead(AppCapability::clipboard, QStringLiteral("gedit"));
    EXPECT_TRUE(QFile::exists(file()));
}

TEST_F(CapabilityStoreTest, EachHalfKeepsTheOtherAndAbsentIdsAreIgnored)
{
    CapabilityStore store;
    store.recordWrite(AppCapability::clipboard, QStringLiteral("gedit"));
    store.recordRead(AppCapability::accessibility, QStringLiteral("gedit"));
    // Replaces the clipboard method of the first call and leaves the read half alone.
    store.recordWrite(AppCapability::accessibility, QStringLiteral("gedit"));
    // Without an application id there is nothing to file this under: gedit keeps its read method
    // and the count stays at 1.
    store.recordRead(AppCapability::clipboard, std::nullopt);
    EXPECT_EQ(store.get(QStringLiteral("gedit")),
              (AppCapabilities{AppCapability::accessibility, AppCapability::accessibility}));
    EXPECT_EQ(store.get(std::nullopt), std::nullopt);
    EXPECT_EQ(store.learnedCount(), 1);
}

TEST_F(CapabilityStoreTest, ForgetAllLeavesAnEmptyObject)
{
    CapabilityStore store;
    store.recordRead(AppCapability::clipboard, QStringLiteral("gedit"));
    store.forgetAll();
    EXPECT_EQ(store.learnedCount(), 0);
    // The file stays, holding an empty object; trimmed() takes off the line end after it.
    EXPECT_EQ(readFile(file()).trimmed(), QByteArray("{}"));
    EXPECT_EQ(CapabilityStore().learnedCount(), 0);
}

TEST_F(CapabilityStoreTest, AnUnwritableFolderKeepsWhatWasLearnedInMemory)
{
    // A plain file now occupies the folder's path, so nothing can be created inside it and saving
    // has to fail. The store must still answer from memory.
    writeFile(configFolder(), "a file where the folder should be");
    CapabilityStore store;
    store.recordRead(AppCapability::clipboard, QStringLiteral("gedit"));
    EXPECT_EQ(store.get(QStringLiteral("gedit")), (AppCapabilities{AppCapability::clipboard, std::nullopt}));
}

} // namespace
