/*
 * Pins the exact bytes of the JSON writer and the way a broken file is set aside before a save
 * replaces it. The writer's test needs no files. The others share a temporary home and take a file
 * through being missing, good, broken and unreadable, checking the returned status, the numbered
 * copies beside the file and sometimes the log. A failed status means that the caller must not
 * write.
 */
#include "model/jsonwriter.h"
#include "modeltest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

TEST(JsonWriter, WritesOneFormatForEveryValue)
{
    struct Case { const char *label; QJsonValue value; json::WriteOptions options; QByteArray expected; };
    // The large integer is 2^53 + 1, which a double would round to 9007199254740992, so it shows
    // that whole numbers do not pass through one. In the row with leading keys, "missing" is not
    // in the object and is skipped without leaving a gap or a null.
    const Case cases[] = {
        {"scalars", QJsonArray{true, false, QJsonValue(), QJsonValue(qint64(9007199254740993)), 0.5, -3},
         {}, "[\n  true,\n  false,\n  null,\n  9007199254740993,\n  0.5,\n  -3\n]\n"},
        {"empty containers", QJsonObject{{"a", QJsonArray()}, {"b", QJsonObject()}}, {},
         "{\n  \"a\" : [],\n  \"b\" : {}\n}\n"},
        {"keys sorted, nested indent", QJsonObject{{"b", QJsonArray{QJsonObject{{"y", 1}, {"x", 2}}}}, {"a", "s"}}, {},
         "{\n  \"a\" : \"s\",\n  \"b\" : [\n    {\n      \"x\" : 2,\n      \"y\" : 1\n    }\n  ]\n}\n"},
        {"leading keys first, rest sorted", QJsonObject{{"date", 1}, {"zeta", 2}, {"alpha", 3}, {"preset", 4}},
         {.leadingKeys = {"preset", "missing", "date"}},
         "{\n  \"preset\" : 4,\n  \"date\" : 1,\n  \"alpha\" : 3,\n  \"zeta\" : 2\n}\n"},
        {"escapes, plain slash, raw non-ASCII", QString::fromUtf8("a/b \"q\" \\ \n\t\r\b\f \x01 Việt →"), {},
         "\"a/b \\\"q\\\" \\\\ \\n\\t\\r\\b\\f \\u0001 Vi\xe1\xbb\x87t \xe2\x86\x92\"\n"},
        {"escaped slash", QStringLiteral("https://x/y"), {.escapeSlashes = true, .leadingKeys = {}}, "\"https:\\/\\/x\\/y\"\n"},
    };
    for (const Case &c : cases) {
        const QByteArray written = json::pretty(c.value, c.options);
        EXPECT_EQ(written.toStdString(), c.expected.toStdString()) << c.label;
        // Whatever is written reads back as the same value.
        const QJsonDocument back = QJsonDocument::fromJson("[" + written + "]");
        // The brackets put around the text are needed because a QJsonDocument holds an array or an
        // object, while some rows are a bare string. The value is then the array's only element.
        ASSERT_TRUE(back.isArray()) << c.label;
        EXPECT_EQ(back.array().at(0), c.value) << c.label;
    }
}

class BrokenCopyTest : public ModelTest {};

TEST_F(BrokenCopyTest, KeepsEachBrokenVersionOnceAndNeverOverwrites)
{
    const QString file = path("presets.json");
    EXPECT_TRUE(json::keepBrokenCopy(file)) << "nothing there, nothing to keep";
    EXPECT_FALSE(QFile::exists(file + ".broken"));

    writeFile(file, "first broken");
    EXPECT_TRUE(json::keepBrokenCopy(file));
    // The copy already holds these bytes, so the call succeeds without making another. Repeated
    // failing saves thus do not pile up copies.
    EXPECT_TRUE(json::keepBrokenCopy(file)) << "the same bytes are kept only once";
    EXPECT_EQ(readFile(file + ".broken"), "first broken");
    EXPECT_FALSE(QFile::exists(file + ".broken.2"));
    EXPECT_EQ(readFile(file), "first broken") << "the original is left for the caller to replace";

    writeFile(file, "second broken");
    // The name .broken is taken by other bytes, so this version goes to the next free number.
    EXPECT_TRUE(json::keepBrokenCopy(file));
    EXPECT_EQ(readFile(file + ".broken"), "first broken");
    EXPECT_EQ(readFile(file + ".broken.2"), "second broken");
    // Four calls, two lines: the missing file and the repeated bytes are not logged.
    ASSERT_EQ(logLines().size(), 2);
    EXPECT_TRUE(logLines().at(1).endsWith(file + ".broken.2 trước khi ghi đè"));
}

TEST_F(BrokenCopyTest, RefusesWhenTheFileCannotBeCopied)
{
    // A folder in the file's place cannot be read, so no copy can stand in for it.
    const QString unreadable = path("presets.json");
    ASSERT_TRUE(QDir().mkpath(unreadable));
    // Success here would let the caller replace something of which there is no copy.
    const Status refused = json::keepBrokenCopy(unreadable);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error(), QStringLiteral("presets.json could not be read, so it was left as it is and nothing was saved."));
    EXPECT_FALSE(QFile::exists(unreadable + ".broken"));
    EXPECT_EQ(logLines().size(), 1);
}

TEST_F(BrokenCopyTest, KeepsOnlyWhatTheReaderRefuses)
{
    const QString file = path("presets.json");
    // Stands in for the caller's own decoder; only its yes or no decides whether a copy is made.
    const auto decodes = [](const QByteArray &bytes) { return bytes == "good"; };
    EXPECT_TRUE(json::keepIfUndecodable(file, decodes)) << "nothing there, nothing to keep";

    writeFile(file, "good");
    EXPECT_TRUE(json::keepIfUndecodable(file, decodes));
    EXPECT_FALSE(QFile::exists(file + ".broken"));

    writeFile(file, "bad");
    EXPECT_TRUE(json::keepIfUndecodable(file, decodes));
    EXPECT_EQ(readFile(file + ".broken"), "bad");

    const QString unreadable = path("providers.json");
    ASSERT_TRUE(QDir().mkpath(unreadable));
    // The decoder would accept anything, so the refusal can come only from the failed read.
    EXPECT_FALSE(json::keepIfUndecodable(unreadable, [](const QByteArray &) { return true; }));
}

TEST_F(BrokenCopyTest, ReadsADocumentOnlyWithinItsSizeLimit)
{
    const QString file = path("presets.json");
    EXPECT_EQ(json::readDocument(file, 10).state, json::Document::State::missing);
    writeFile(file, "0123456789");
    // The limit is inclusive: ten bytes pass a limit of 10. With a limit of 9 the same file is too
    // large, and its bytes are not handed over.
    const json::Document read = json::readDocument(file, 10);
    EXPECT_EQ(read.state, json::Document::State::read);
    EXPECT_EQ(read.bytes, "0123456789");
    EXPECT_EQ(json::readDocument(file, 9).state, json::Document::State::tooLarge);
    EXPECT_TRUE(json::readDocument(file, 9).bytes.isEmpty());

    // A file over the limit counts as undecodable, whatever it holds, and is kept before a save.
    EXPECT_TRUE(json::keepIfUndecodable(file, [](const QByteArray &) { return true; }, 9));
    EXPECT_EQ(readFile(file + ".broken"), "0123456789");

    ASSERT_TRUE(QDir().mkpath(path("folder.json")));
    // A folder is told apart from a missing file, because a missing one may simply be written
    // while this one may not.
    EXPECT_EQ(json::readDocument(path("folder.json"), 10).state, json::Document::State::unreadable);
}
