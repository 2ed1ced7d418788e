/*
 * Exercises the history list against a real history.json in a temporary home. The usual path is to
 * record into a store, then compare its entries with the raw bytes on disk and with a second store
 * that reads the file afresh. A store reads its file once and works from memory afterwards, so
 * tests of bad files put them in place before the store exists. The expected messages rely on the
 * English that the base fixture sets.
 */
#include "model/historystore.h"

#include "modeltest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <thread>
#include <utility>
#include <vector>

class HistoryStoreTest : public ModelTest {
protected:
    QString file() const { return configFolder() + "/history.json"; }
    // Leaves out presets and dates, so order and texts can be compared without knowing when an
    // entry was recorded.
    static QStringList originals(const QList<HistoryEntry> &entries)
    {
        QStringList list;
        for (const HistoryEntry &entry : entries)
            list.append(entry.original);
        return list;
    }
};

TEST_F(HistoryStoreTest, KeepsTheTwentyNewestFirstInAnOwnerOnlyFile)
{
    EXPECT_EQ(HistoryStore::url(), file());
    HistoryStore store;
    EXPECT_TRUE(store.entries().isEmpty());
    EXPECT_FALSE(QFile::exists(file())) << "the file comes with the first entry";

    // Cut to whole seconds because stored dates have none of the fraction: with a start at 10.7 s,
    // an entry stored as 10 s would seem to come before it.
    const QDateTime before = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    QStringList expected;
    // One record more than fits. The expected list is built newest first, so dropping its last
    // item removes "text 1" and leaves "text 21" down to "text 2".
    for (int i = 1; i <= 21; ++i) {
        ASSERT_TRUE(store.record("Fix", QStringLiteral("text %1").arg(i)));
        expected.prepend(QStringLiteral("text %1").arg(i));
    }
    expected.removeLast();
    EXPECT_EQ(originals(store.entries()), expected);
    const QDateTime date = store.entries().first().date;
    EXPECT_TRUE(date >= before && date <= QDateTime::currentDateTimeUtc());
    EXPECT_EQ(date.time().msec(), 0);

    HistoryStore reread;
    EXPECT_EQ(reread.entries(), store.entries());
    // Qt also reports what the current user may do, which repeats the owner's rights here. Masking
    // those bits leaves owner, group and others, so a right given to group or others fails the
    // comparison.
    EXPECT_EQ(QFile::permissions(file()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(QFile::permissions(configFolder()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(HistoryStoreTest, WritesMembersInEntryOrderWithPlainSlashes)
{
    HistoryStore store;
    ASSERT_TRUE(store.record("Dịch", "a/b \"c\"\nd"));
    const HistoryEntry entry = store.entries().first();
    // The order preset, original, date is the one wanted, not the alphabetical one. Quotes and the
    // line break in the text are escaped while the slash stays plain.
    const QByteArray expected = "[\n  {\n    \"preset\" : \"Dịch\",\n    \"original\" : \"a/b \\\"c\\\"\\nd\",\n"
                                "    \"date\" : \"" + entry.date.toString(Qt::ISODate).toUtf8() + "\"\n  }\n]\n";
    EXPECT_EQ(readFile(file()).toStdString(), expected.toStdString());
    EXPECT_TRUE(expected.contains("Z\"\n")) << "dates are written in UTC";
}

TEST_F(HistoryStoreTest, ReadsOnlyWellFormedFiles)
{
    // Builds an entry in which only the date varies; the unknown member "extra" does not stop the
    // first two rows from loading. The name hides the fixture's file(), hence this->file() for the
    // path below.
    const auto file = [](const char *date) {
        return QByteArray(R"([{"preset": "Fix", "original": "x", "date": ")") + date + R"(", "extra": 1}])";
    };
    struct Case { const char *label; QByteArray bytes; int count; };
    const Case cases[] = {
        {"UTC", file("2024-05-01T08:30:00Z"), 1},
        {"offset", file("2024-05-01T15:30:00+07:00"), 1},
        {"fractional seconds", file("2024-05-01T08:30:00.250Z"), 0},
        {"no zone", file("2024-05-01T08:30:00"), 0},
        {"date only", file("2024-05-01"), 0},
        {"impossible date", file("2024-13-45T08:30:00Z"), 0},
        {"missing original", R"([{"preset": "Fix", "date": "2024-05-01T08:30:00Z"}])", 0},
        {"preset not a string", R"([{"preset": 1, "original": "x", "date": "2024-05-01T08:30:00Z"}])", 0},
        {"not an array", R"({"preset": "Fix"})", 0},
        {"not JSON", "[", 0},
    };
    for (const Case &c : cases) {
        writeFile(this->file(), c.bytes);
        HistoryStore store;
        const QList<HistoryEntry> entries = store.entries();
        ASSERT_EQ(entries.size(), c.count) << c.label;
        // Both accepted rows name the same instant: 15:30 at +07:00 is 08:30 in UTC.
        if (c.count) {
            EXPECT_EQ(entries.first().date, QDateTime(QDate(2024, 5, 1), QTime(8, 30), Qt::UTC)) << c.label;
        }
    }
    // Ten files were read and eight of them refused, yet reading alone logs nothing.
    EXPECT_TRUE(logLines().isEmpty());

    // An undecodable history counts as empty; the next record keeps it aside and writes the one new entry.
    writeFile(this->file(), "[");
    HistoryStore store;
    ASSERT_TRUE(store.record("Fix", "new"));
    EXPECT_EQ(QJsonDocument::fromJson(readFile(this->file())).array().size(), 1);
    EXPECT_EQ(readFile(this->file() + ".broken"), "[");
}

TEST_F(HistoryStoreTest, AnUndecodableFileIsKeptBeforeItIsReplaced)
{
    // This one is valid JSON and fails only on its date, while the truncated one below already
    // fails as JSON. Both have to be kept.
    const QByteArray handEdited =
        R"([{"preset": "Fix", "original": "my only copy", "date": "yesterday"}])";
    const QByteArray truncated = R"([{"preset": "Fix", "original": "another)";
    writeFile(file(), handEdited);
    // The user is told what the next replacement does with the file, in either language.
    for (const auto &[language, told] :
         {std::pair{Language::english, "history.json could not be read. The next replacement starts a new history "
                                       "and keeps this file as history.json.broken."},
          std::pair{Language::vietnamese, "Không đọc được history.json. Lần thay thế tới sẽ bắt đầu lịch sử mới và "
                                          "giữ file này ở history.json.broken."}}) {
        Language::setResolved(language);
        // A fresh store is asked each time without a call to entries() first, so the answer must
        // not depend on one.
        EXPECT_EQ(HistoryStore().notLoaded(), QString::fromUtf8(told));
    }
    Language::setResolved(Language::english);
    {
        // The scope ends this store before the truncated text is written; a store that had already
        // read the file would not look at it again.
        HistoryStore store;
        EXPECT_TRUE(store.entries().isEmpty());
        EXPECT_FALSE(QFile::exists(file() + ".broken")) << "reading alone changes nothing";
        ASSERT_TRUE(store.record("Fix", "new"));
        ASSERT_TRUE(store.record("Fix", "newer")) << "kept once, then written as usual";
    }
    EXPECT_EQ(readFile(file() + ".broken"), handEdited);
    EXPECT_TRUE(logLines().join('\n').contains("history.json.broken"));

    writeFile(file(), truncated);
    HistoryStore store;
    // Clearing also keeps an undecodable file aside before it deletes it, just as recording does.
    ASSERT_TRUE(store.clear());
    EXPECT_EQ(readFile(file() + ".broken"), handEdited) << "an earlier copy is never overwritten";
    // This also shows that the second record above made no copy: it would have taken the name
    // .broken.2 already.
    EXPECT_EQ(readFile(file() + ".broken.2"), truncated);
    EXPECT_FALSE(QFile::exists(file()));
}

TEST_F(HistoryStoreTest, ATooLargeFileIsNotLoadedButKept)
{
    QByteArray large = R"([{"preset": "Fix", "original": ")";
    // The text alone is as long as the limit, so the JSON around it takes a well-formed file over.
    large += QByteArray(HistoryStore::maxFileSize, 'x') + R"(", "date": "2024-05-01T08:30:00Z"}])";
    writeFile(file(), large);
    HistoryStore store;
    EXPECT_TRUE(store.entries().isEmpty());
    ASSERT_TRUE(store.record("Fix", "new"));
    EXPECT_EQ(readFile(file() + ".broken").size(), large.size());
    EXPECT_EQ(QJsonDocument::fromJson(readFile(file())).array().size(), 1);
}

TEST_F(HistoryStoreTest, TheFileStaysBelowItsSizeLimit)
{
    HistoryStore store;
    // Two such texts fit with their JSON, but three do not. The last record therefore pushes out
    // "small" and then the first long text, which leaves two entries.
    const QString third(HistoryStore::maxFileSize / 3, 'a');
    ASSERT_TRUE(store.record("Fix", "small"));
    ASSERT_TRUE(store.record("Fix", third));
    ASSERT_TRUE(store.record("Fix", third));
    ASSERT_TRUE(store.record("Fix", third)) << "the oldest entries give way";
    EXPECT_LE(QFileInfo(file()).size(), HistoryStore::maxFileSize);
    EXPECT_EQ(HistoryStore().entries().size(), 2);

    // A single entry over the limit cannot be made to fit by dropping older ones, so it is refused
    // and nothing is dropped for it.
    const Status tooLarge = store.record("Fix", QString(HistoryStore::maxFileSize, 'b'));
    EXPECT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.error(), "The original is too large for history.json and was not saved to history.");
    EXPECT_EQ(HistoryStore().entries().size(), 2) << "the file keeps what it held";
}

TEST_F(HistoryStoreTest, ReadsTheFileOnceAndOverwritesLaterChanges)
{
    HistoryStore store;
    ASSERT_TRUE(store.record("Fix", "first"));
    // The store has its list in memory by now, so this outside change is neither seen by entries()
    // nor merged by the next record.
    writeFile(file(), R"([{"preset": "Other", "original": "outside", "date": "2024-05-01T08:30:00Z"}])");
    EXPECT_EQ(originals(store.entries()), QStringList({"first"}));
    ASSERT_TRUE(store.record("Fix", "second"));
    HistoryStore reread;
    EXPECT_EQ(originals(reread.entries()), QStringList({"second", "first"}));
}

TEST_F(HistoryStoreTest, ClearRemovesTheFileAndTheNextRecordStartsAfresh)
{
    HistoryStore store;
    ASSERT_TRUE(store.record("Fix", "secret"));
    ASSERT_TRUE(store.clear());
    EXPECT_TRUE(store.entries().isEmpty());
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_TRUE(store.clear()) << "nothing to delete is no failure";

    // Had clear() emptied only the disk, this record would write "secret" back from memory.
    ASSERT_TRUE(store.record("Fix", "again"));
    HistoryStore reread;
    EXPECT_EQ(originals(reread.entries()), QStringList({"again"}));
}

TEST_F(HistoryStoreTest, FailuresAreReportedNotSwallowed)
{
    // A folder where the file belongs can be neither read nor replaced nor deleted nor emptied.
    ASSERT_TRUE(QDir().mkpath(file() + "/inside"));
    HistoryStore store;
    EXPECT_EQ(store.notLoaded(), "history.json could not be read and is kept as it was.");
    const Status recorded = store.record("Fix", "text");
    EXPECT_FALSE(recorded);
    EXPECT_EQ(recorded.error(),
              "history.json could not be read and is kept as it was; the original was not saved to history.");
    // A failed save does not undo the change in memory, so the user can still reach the text while
    // the program runs.
    EXPECT_EQ(originals(store.entries()), QStringList({"text"})) << "the entry stays in memory";

    const Status cleared = store.clear();
    EXPECT_FALSE(cleared);
    EXPECT_EQ(cleared.error(), "history.json could not be deleted; its texts are still on disk.");
    // The list in memory is emptied even though the deletion failed. The store and the disk differ
    // from here on, which is why the error has to say so.
    EXPECT_TRUE(store.entries().isEmpty());
    // The count spans the question, the failed record and the failed clear together, so a line
    // logged twice would show here.
    EXPECT_EQ(logLines().size(), 2);
    EXPECT_TRUE(QFileInfo(file() + "/inside").isDir());
}

TEST_F(HistoryStoreTest, AFailedWriteSaysTheOriginalWasNotSaved)
{
    // A file where the configuration folder belongs: nothing can be written inside it.
    writeFile(configFolder(), "not a folder");
    HistoryStore store;
    const Status recorded = store.record("Fix", "text");
    EXPECT_FALSE(recorded);
    EXPECT_EQ(recorded.error(), "history.json could not be written; the original was not saved to history.");
    // The message is put together when the call fails, so the same store answers in the language
    // in effect at that moment.
    Language::setResolved(Language::vietnamese);
    EXPECT_EQ(store.record("Fix", "text").error(), "Không ghi được history.json; bản gốc chưa được lưu vào lịch sử.");
    EXPECT_EQ(readFile(configFolder()), "not a folder");
}

TEST_F(HistoryStoreTest, RecordsFromManyThreadsAreNeverLostOrInterleaved)
{
    HistoryStore store;
    std::vector<std::thread> threads;
    // The threads share one store by reference, which is sound because they are joined before it
    // goes away. The number t is captured by value since the loop changes it while they run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 10; ++i) {
                store.record(QStringLiteral("thread %1").arg(t), QStringLiteral("%1-%2").arg(t).arg(i));
                // Reads between the writes, so that readers and writers meet on the same list.
                store.entries();
            }
        });
    // Reading before the join would let the list change between the two reads compared below.
    for (std::thread &thread : threads)
        thread.join();
    const QList<HistoryEntry> entries = store.entries();
    // Four threads with ten records each give 40, more than the store holds, so it must be exactly
    // full.
    ASSERT_EQ(entries.size(), HistoryStore::capacity);
    HistoryStore reread;
    EXPECT_EQ(reread.entries(), entries) << "the file holds the last list written";
    // Each thread's own entries keep their order: newest first.
    for (int t = 0; t < 4; ++t) {
        // Starts one above the highest number, 9, so that any first entry passes. The run 9, 7, 6
        // is accepted; 7 followed by 9, or a number seen twice, is not. A thread whose entries
        // were all pushed out passes too.
        int last = 10;
        for (const HistoryEntry &entry : entries) {
            if (!entry.original.startsWith(QString::number(t) + '-'))
                continue;
            // Takes the part after the dash: "2-7" gives 7.
            const int i = entry.original.section('-', 1).toInt();
            EXPECT_LT(i, last);
            last = i;
        }
    }
}
