/*
 * Exercises loading and saving presets.json, finding presets by id and by key, and the names of
 * the output modes. Tests put raw bytes or a saved list in the file, load a store and compare its
 * presets, the bytes on disk and the log. Loading fills one store, while save() is static and
 * writes the list it is given, so a change reaches a store only through a save and a new load. A
 * file that cannot be decoded gives the defaults and stays untouched until a save, which first
 * copies it aside.
 */
#include "model/presetstore.h"

#include "modeltest.h"

#include <QDir>
#include <QFile>

namespace {

// Asks for the path at each call, because it lies in the temporary home of the running test.
QString brokenLogLine()
{
    return QStringLiteral("Tavrenix: presets.json could not be read and is kept as it was. (") + PresetStore::url() + ')';
}

// Members not set here keep the defaults of Preset. The name equals the id, so a test that needs
// another name sets it afterwards.
Preset makePreset(const QString &id, const QString &chord)
{
    Preset preset;
    preset.id = id;
    preset.name = id;
    preset.chord = chord;
    return preset;
}

} // namespace

class PresetStoreTest : public ModelTest {
protected:
    QString file() const { return configFolder() + "/presets.json"; }

    /// A store loaded from a presets.json holding `presets`.
    PresetStore loadedWith(const QList<Preset> &presets)
    {
        // EXPECT instead of ASSERT, since a failing ASSERT returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(PresetStore::save(presets));
        PresetStore store;
        store.load();
        return store;
    }
};

TEST_F(PresetStoreTest, MissingOrEmptyFileGivesTheDefaultsWrittenAtOnce)
{
    EXPECT_EQ(PresetStore::url(), file());
    for (const QByteArray &contents : {QByteArray(), QByteArray("[]"), QByteArray(" [ ]\n")}) {
        QFile::remove(file());
        // A null array stands for no file at all. A file of zero bytes is another case: it counts
        // as broken and is tested further down.
        if (!contents.isNull())
            writeFile(file(), contents);
        PresetStore store;
        store.load();
        EXPECT_EQ(store.all(), PresetStore::defaults()) << contents.constData();

        // A second store shows that the first load wrote the defaults to disk and did not just
        // hold them in memory.
        PresetStore reloaded;
        reloaded.load();
        EXPECT_EQ(reloaded.all(), PresetStore::defaults());
        EXPECT_TRUE(logLines().isEmpty());
    }
    // These are the bytes of the last round, in which the defaults replaced a file holding an
    // empty list.
    const QByteArray written = readFile(file());
    EXPECT_TRUE(written.startsWith("[\n  {\n    \"chord\" : \"S\",\n    \"effort\" : \"low\",\n"
                                   "    \"forceClipboard\" : false,\n    \"id\" : \"fix\",\n"
                                   "    \"maxTokens\" : 4096,\n    \"name\" : \"Fix English spelling\",\n"
                                   "    \"output\" : \"replace\",\n    \"systemPrompt\" : \"Correct the spelling"))
        << written.left(400).constData();
    EXPECT_FALSE(written.contains("\"model\"")) << "absent optionals are not written";
    EXPECT_TRUE(written.contains("/[1-9]/.test(rest)")) << "a script's slashes stay plain";
    EXPECT_FALSE(written.contains("\\/"));
}

TEST_F(PresetStoreTest, AWrittenFileRoundTripsByteForByte)
{
    // Written just as save() writes: members in alphabetical order, two spaces of indent, slashes
    // and non-ASCII text plain. The two presets carry the largest and smallest 32-bit maxTokens,
    // and the second leaves out model and script but has an empty chain.
    const QByteArray canonical = R"([
  {
    "chord" : "q",
    "effort" : "xhigh",
    "forceClipboard" : true,
    "id" : "p/1",
    "maxTokens" : 2147483647,
    "model" : "gpt-x/mini",
    "name" : "Tóm tắt \"ngắn\" →",
    "output" : "window",
    "providerChain" : [
      "local",
      "cloud"
    ],
    "script" : "function process(input) {\n\treturn input.split('/').join(' / ');\n}",
    "systemPrompt" : ""
  },
  {
    "chord" : "",
    "effort" : "low",
    "forceClipboard" : false,
    "id" : "second",
    "maxTokens" : -2147483648,
    "name" : "",
    "output" : "clipboard",
    "providerChain" : [],
    "systemPrompt" : "Use a/b."
  }
]
)";
    writeFile(file(), canonical);
    PresetStore store;
    store.load();
    // Stops the test here if the count is wrong, because at(0) and at(1) below need both presets.
    ASSERT_EQ(store.all().size(), 2);
    const Preset &first = store.all().at(0);
    EXPECT_EQ(first.maxTokens, 2147483647);
    EXPECT_EQ(first.model, QStringLiteral("gpt-x/mini"));
    EXPECT_EQ(first.output, OutputMode::window);
    EXPECT_EQ(first.providerChain, QStringList({"local", "cloud"}));
    EXPECT_EQ(store.all().at(1).providerChain, QStringList()) << "an empty chain is not an absent one";
    EXPECT_EQ(store.all().at(1).script, std::nullopt);

    // With the old file gone, the bytes compared below can only come from save().
    QFile::remove(file());
    ASSERT_TRUE(PresetStore::save(store.all()));
    EXPECT_EQ(readFile(file()).toStdString(), canonical.toStdString());
}

TEST_F(PresetStoreTest, MissingOptionalMembersTakeTheirDefaultsAndUnknownOnesAreDropped)
{
    // A null counts as an absent member for each optional one, while a null name makes the whole
    // file undecodable, as the next test shows.
    writeFile(file(), R"([{"id": "a", "name": "A", "chord": "x", "systemPrompt": "p",
                          "model": null, "output": null, "effort": null, "maxTokens": null,
                          "forceClipboard": null, "providerChain": null, "script": null, "colour": "red"}])");
    PresetStore store;
    store.load();
    ASSERT_EQ(store.all().size(), 1);
    Preset expected = makePreset("a", "x");
    expected.name = "A";
    expected.systemPrompt = "p";
    EXPECT_EQ(store.all().at(0), expected);
    // The expected preset is itself built from the defaults, so the comparison above would not
    // notice if they changed. These two lines pin the values.
    EXPECT_EQ(expected.effort, "low");
    EXPECT_EQ(expected.maxTokens, 4096);

    ASSERT_TRUE(PresetStore::save(store.all()));
    // Members with a default value are now written out, while model, providerChain and script stay
    // absent instead of becoming null. The unknown "colour" is lost with the save.
    EXPECT_EQ(readFile(file()), "[\n  {\n    \"chord\" : \"x\",\n    \"effort\" : \"low\",\n"
                                "    \"forceClipboard\" : false,\n    \"id\" : \"a\",\n    \"maxTokens\" : 4096,\n"
                                "    \"name\" : \"A\",\n    \"output\" : \"replace\",\n    \"systemPrompt\" : \"p\"\n"
                                "  }\n]\n");
}

TEST_F(PresetStoreTest, AnUndecodableFileIsKeptAndCopiedBeforeTheNextSave)
{
    // Left without its closing brace so that each row can append one more member. The row "not
    // JSON" uses it unclosed.
    const QByteArray good = R"({"id": "a", "name": "A", "chord": "x", "systemPrompt": "p")";
    struct Case { const char *label; QByteArray bytes; };
    const Case cases[] = {
        {"missing chord", R"([{"id": "a", "name": "A", "systemPrompt": "p"}])"},
        {"null name", R"([{"id": "a", "name": null, "chord": "x", "systemPrompt": "p"}])"},
        {"unknown output", "[" + good + R"(, "output": "popup"}])"},
        {"output of the wrong case", "[" + good + R"(, "output": "Replace"}])"},
        {"maxTokens as text", "[" + good + R"(, "maxTokens": "4096"}])"},
        {"fractional maxTokens", "[" + good + R"(, "maxTokens": 1.5}])"},
        // Requests carry a 32-bit limit: 4294967297 would go out as 1.
        {"maxTokens above 32 bits", "[" + good + R"(, "maxTokens": 4294967297}])"},
        {"maxTokens below 32 bits", "[" + good + R"(, "maxTokens": -2147483649}])"},
        {"maxTokens past 53 bits", "[" + good + R"(, "maxTokens": 9007199254740993}])"},
        {"forceClipboard as number", "[" + good + R"(, "forceClipboard": 1}])"},
        {"chain with a number", "[" + good + R"(, "providerChain": ["a", 1]}])"},
        {"model as number", "[" + good + R"(, "model": 5}])"},
        {"one bad element", "[" + good + "}, 3]"},
        {"wrapper object", "{\"presets\": [" + good + "}]}"},
        {"not JSON", "[" + good},
        {"empty file", ""},
        {"too large though valid", "[" + good + "}" + QByteArray(PresetStore::maxFileSize, ' ') + "]"},
    };
    for (const Case &c : cases) {
        // Removes the copy left by the row before, which would otherwise fail the check that
        // loading copies nothing.
        QDir(configFolder()).removeRecursively();
        writeFile(file(), c.bytes);
        // Counted anew in each row, so that lines from earlier rows do not matter and exactly one
        // more is expected.
        const qsizetype linesBefore = logLines().size();

        PresetStore store;
        store.load();
        EXPECT_EQ(store.all(), PresetStore::defaults()) << c.label;
        ASSERT_EQ(logLines().size(), linesBefore + 1) << c.label;
        EXPECT_EQ(logLines().last(), brokenLogLine()) << c.label;
        EXPECT_EQ(readFile(file()), c.bytes) << c.label << ": the file keeps its bytes";
        EXPECT_FALSE(QFile::exists(file() + ".broken")) << c.label << ": nothing is copied before a save";

        // The first save replaces the broken file after copying it. The second finds a file that
        // decodes, so it has nothing to keep.
        const QList<Preset> edited{makePreset("mine", "M")};
        ASSERT_TRUE(PresetStore::save(edited)) << c.label;
        EXPECT_EQ(readFile(file() + ".broken"), c.bytes) << c.label;
        EXPECT_TRUE(logLines().last().contains(".broken")) << c.label;
        ASSERT_TRUE(PresetStore::save(edited));
        EXPECT_FALSE(QFile::exists(file() + ".broken.2")) << c.label << ": a decodable file needs no copy";
        // The same store is loaded again: the edited list has to replace the defaults it fell back
        // to.
        store.load();
        EXPECT_EQ(store.all(), edited) << c.label;
    }
}

TEST_F(PresetStoreTest, AnUnreadableFileIsLeftAloneAndNotOverwritten)
{
    // A folder in the file's place cannot be read as a file, and the one inside it keeps it from
    // being empty.
    ASSERT_TRUE(QDir().mkpath(file() + "/inside"));
    PresetStore store;
    QString notLoaded;
    // The optional argument receives the text meant for the user; the log line adds the path to
    // the same sentence.
    store.load(&notLoaded);
    EXPECT_EQ(store.all(), PresetStore::defaults());
    EXPECT_EQ(notLoaded, "presets.json could not be read and is kept as it was.");
    EXPECT_EQ(logLines(), QStringList{brokenLogLine()});
    // What cannot be read cannot be copied aside either, so the save has to refuse instead of
    // replacing it.
    const Status saved = PresetStore::save({makePreset("a", "A")});
    EXPECT_FALSE(saved);
    EXPECT_FALSE(saved.error().isEmpty());
    EXPECT_TRUE(QFileInfo(file() + "/inside").isDir());
}

TEST_F(PresetStoreTest, SaveReportsAFolderThatCannotBeMade)
{
    writeFile(configFolder(), "a file where the folder belongs");
    const Status saved = PresetStore::save(PresetStore::defaults());
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.error(), QStringLiteral("The presets could not be saved."));
    // The file in the folder's place is left as it was, not removed to make room.
    EXPECT_EQ(readFile(configFolder()), "a file where the folder belongs");
}

TEST_F(PresetStoreTest, ChordTableGivesEachKeyToTheFirstPresetNamingIt)
{
    const PresetStore store = loadedWith({
        makePreset("lower-s", "s"),
        makePreset("upper-s", "S"),          // same key as "s": the first keeps it
        makePreset("two-letters", "Kx"),     // only the first character counts
        makePreset("none", ""),
        makePreset("dash", "-"),
        makePreset("accented", "é"),
        makePreset("digit", "7"),
        makePreset("return", "↩"),
        makePreset("flag", "🇻🇳"),
        makePreset("combining", "e\u0301"),  // one character: e with an accent, not the key E
    });
    // Ten presets give four keys. "upper-s" loses key 1 to the earlier "lower-s", and
    // "two-letters" gets its key from the K alone. The empty chord, the dash, the accented letters
    // and the flag get no entry, and they do not fail the load.
    const QMap<quint16, QString> expected{{1, "lower-s"}, {40, "two-letters"}, {26, "digit"}, {36, "return"}};
    EXPECT_EQ(store.chordTable(), expected);
}

TEST_F(PresetStoreTest, ByIDFindsTheFirstExactMatch)
{
    Preset first = makePreset("dup", "A");
    Preset second = makePreset("dup", "B");
    const PresetStore store = loadedWith({first, second, makePreset("other", "C")});
    // Duplicate ids are loaded as they are, and the first in the list wins. Unlike chords, ids are
    // compared with their case, and an empty id finds nothing.
    EXPECT_EQ(store.byID("dup"), first);
    EXPECT_EQ(store.byID("DUP"), std::nullopt);
    EXPECT_EQ(store.byID(""), std::nullopt);
}

TEST_F(PresetStoreTest, OutputModeNamesLabelsAndHints)
{
    struct Case { OutputMode::Value mode; const char *raw; const char *english; const char *vietnamese; };
    const Case cases[] = {
        {OutputMode::replace, "replace", "Replace", "Thay tại chỗ"},
        {OutputMode::preview, "preview", "Preview", "Chỉ xem"},
        {OutputMode::clipboard, "clipboard", "Copy", "Copy"},
        {OutputMode::window, "window", "Window", "Cửa sổ"},
    };
    // The loop uses one index for both lists, so their lengths must agree first. A mode added
    // without a row here stops the test at this line.
    ASSERT_EQ(std::size(cases), OutputMode::allCases.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(OutputMode::allCases[i], c.mode);
        EXPECT_EQ(OutputMode::rawValue(c.mode), c.raw);
        EXPECT_EQ(OutputMode::fromRawValue(c.raw), c.mode);
        Language::setResolved(Language::english);
        EXPECT_EQ(OutputMode::label(c.mode), QString::fromUtf8(c.english));
        Language::setResolved(Language::vietnamese);
        EXPECT_EQ(OutputMode::label(c.mode), QString::fromUtf8(c.vietnamese));
    }
    // Raw values are matched with their case: "Window" is the label shown to the user, not the
    // value stored in the file.
    EXPECT_EQ(OutputMode::fromRawValue("Window"), std::nullopt);
    // The loop above ends in Vietnamese, so this hint is expected in that language before English
    // is set again.
    EXPECT_EQ(OutputMode::hint(OutputMode::replace), "Ghi đè vùng đang chọn.");
    Language::setResolved(Language::english);
    EXPECT_EQ(OutputMode::hint(OutputMode::clipboard), "Puts the result on the clipboard and leaves the document alone.");
}
