/*
 * Pins down the built-in presets and the lists seeded from them by comparing them with tables
 * written out by hand. The first test checks each preset alone, the second checks which presets a
 * profession gets and in which order, and the third checks which edits make a list stop counting
 * as seeded. Names depend on the resolved language at the moment a preset is built, so the tests
 * switch that shared setting before building and return to English afterwards. A deliberate change
 * to a preset has to be made in these tables too.
 */
#include "model/builtinpresets.h"
#include "model/presetstore.h"
#include "model/profession.h"

#include "modeltest.h"

#include <QSet>

namespace {

// The expected ending of prompts that rework the user's text, spelled out so that a changed word
// in the real prompt fails the test. Unlike the answer ending, it also demands that line breaks,
// indentation and markdown survive.
const QString rewriteClosing = QStringLiteral(
    "\n\nReturn ONLY the resulting text. No preamble, no explanation, no surrounding quotation marks, no code fence. "
    "Keep the original's line breaks, indentation and markdown exactly as they were.");
const QString answerClosing = QStringLiteral(
    "\n\nReturn ONLY the answer itself. No preamble, no explanation of what you did, no surrounding quotation marks, "
    "no code fence.");

// Keeps the order of the list, so comparing the result checks the sequence as well as the
// membership.
QStringList ids(const QList<Preset> &presets)
{
    QStringList list;
    for (const Preset &preset : presets)
        list.append(preset.id);
    return list;
}

} // namespace

using BuiltinPresetsTest = ModelTest;

TEST_F(BuiltinPresetsTest, TheTwentyTwoBuiltIns)
{
    // Decides which checks a row gets: rewrite and answer expect a prompt with the matching
    // closing and no script, while script expects an empty prompt and a script.
    enum Kind { rewrite, answer, script };
    struct Case {
        Preset (*make)();
        const char *id, *chord;
        OutputMode::Value output;
        const char *english, *vietnamese;
        Kind kind;
    };
    // Chords repeat across rows, for instance R for both reply and feedback; they need to differ
    // only within one seeded list, which the next test checks.
    const Case cases[] = {
        {Seed::fix, "fix", "S", OutputMode::replace, "Fix English spelling", "Sửa chính tả tiếng Anh", rewrite},
        {Seed::toVietnamese, "to-vi", "T", OutputMode::preview, "Translate to Vietnamese", "Dịch sang tiếng Việt", rewrite},
        {Seed::concise, "concise", "N", OutputMode::replace, "More concise", "Ngắn gọn hơn", rewrite},
        {Seed::formal, "formal", "F", OutputMode::replace, "More formal", "Trang trọng hơn", rewrite},
        {Seed::reply, "reply", "R", OutputMode::window, "Draft a reply", "Soạn câu trả lời", answer},
        {Seed::amountInWords, "amount-in-words", "C", OutputMode::replace, "Amount → words", "Số tiền → chữ", script},
        {Seed::explain, "explain", "X", OutputMode::preview, "Explain", "Giải thích", answer},
        {Seed::feedback, "feedback", "R", OutputMode::replace, "Kinder feedback", "Góp ý dễ nghe hơn", rewrite},
        {Seed::decode, "decode", "J", OutputMode::preview, "Decode JSON · JWT · time", "Giải mã JSON · JWT · giờ", script},
        {Seed::uxCopy, "ux-copy", "U", OutputMode::replace, "Tighter UX copy", "UX copy gọn, rõ", rewrite},
        {Seed::sampleData, "sample-data", "D", OutputMode::replace, "Lorem → sample content", "Lorem → nội dung mẫu", answer},
        {Seed::bottomLine, "bottom-line", "K", OutputMode::replace, "Bottom line first", "Kết luận lên đầu", answer},
        {Seed::nudge, "nudge", "G", OutputMode::replace, "Polite nudge", "Nhắc việc khéo", answer},
        {Seed::toBullets, "to-bullets", "B", OutputMode::replace, "Prose → bullets", "Đoạn văn → gạch đầu dòng", answer},
        {Seed::punchier, "punchier", "G", OutputMode::replace, "Punchier", "Cuốn hút hơn", rewrite},
        {Seed::headlines, "headlines", "H", OutputMode::preview, "3 other headlines", "3 tiêu đề khác", answer},
        {Seed::emoji, "emoji", "E", OutputMode::replace, "Add emoji", "Thêm emoji", rewrite},
        {Seed::soothe, "soothe", "D", OutputMode::replace, "Calm a complaint", "Xoa dịu khiếu nại", answer},
        {Seed::decline, "decline", "K", OutputMode::replace, "Decline gracefully", "Từ chối khéo", answer},
        {Seed::schedule, "schedule", "L", OutputMode::replace, "Notes → scheduling message", "Ghi chú → tin hẹn lịch", answer},
        {Seed::summarize, "summarize", "Y", OutputMode::preview, "Key points", "Tóm ý chính", answer},
        {Seed::academic, "academic", "H", OutputMode::replace, "Academic tone", "Văn phong học thuật", rewrite},
    };
    ASSERT_EQ(std::size(cases), 22u);
    QSet<QString> seen;
    for (const Case &c : cases) {
        // The preset is built once per language because its name is fixed when it is made. English
        // comes second, so the remaining checks use the English preset and the setting ends up in
        // English.
        Language::setResolved(Language::vietnamese);
        EXPECT_EQ(c.make().name, QString::fromUtf8(c.vietnamese)) << c.id;
        Language::setResolved(Language::english);
        const Preset preset = c.make();
        EXPECT_EQ(preset.name, QString::fromUtf8(c.english)) << c.id;
        EXPECT_EQ(preset.id, c.id);
        EXPECT_EQ(preset.chord, c.chord) << c.id;
        EXPECT_EQ(preset.output, c.output) << c.id;
        EXPECT_EQ(preset.model, std::nullopt) << c.id;
        EXPECT_EQ(preset.effort, "low") << c.id;
        EXPECT_EQ(preset.maxTokens, 4096) << c.id;
        EXPECT_EQ(preset.providerChain, std::nullopt) << c.id;
        EXPECT_FALSE(preset.forceClipboard) << c.id;
        if (c.kind == script) {
            EXPECT_TRUE(preset.systemPrompt.isEmpty()) << c.id;
            // An assertion rather than an expectation, because the next line dereferences the
            // optional and must not run when it is empty.
            ASSERT_TRUE(preset.script) << c.id;
            EXPECT_TRUE(preset.script->contains("function process(input, ctx)")) << c.id;
        } else {
            EXPECT_EQ(preset.script, std::nullopt) << c.id;
            const QString closing = c.kind == rewrite ? rewriteClosing : answerClosing;
            EXPECT_TRUE(preset.systemPrompt.endsWith(closing)) << c.id;
            // Removes the closing to leave the instruction alone. The closing brings its own blank
            // line, so the instruction must not end in a line break or contain a blank line
            // itself.
            const QString instruction = preset.systemPrompt.chopped(closing.size());
            EXPECT_FALSE(instruction.isEmpty() || instruction.endsWith('\n')) << c.id;
            EXPECT_FALSE(instruction.contains("\n\n")) << c.id << ": instruction lines are joined by single breaks";
        }
        seen.insert(preset.id);
    }
    // A set drops duplicates, so 22 entries from 22 rows prove that no two presets share an id.
    EXPECT_EQ(seen.size(), 22);

    // One prompt is compared in full, including the single break between its two instruction lines
    // and the join with the closing; the other prompts are checked only by structure.
    EXPECT_EQ(Seed::toVietnamese().systemPrompt,
              "Translate the user's text into natural Vietnamese, whatever language it is written in, the way a "
              "Vietnamese speaker writes day to day — not word by word, and not machine-literal.\n"
              "Leave English technical terms in English where that is what people in the field actually say "
              "(deploy, merge request, latency…)." + rewriteClosing);
    // Two breaks separate the three instruction lines and two more open the closing, which has no
    // others.
    EXPECT_EQ(Seed::fix().systemPrompt.count('\n'), 2 + 2);
    EXPECT_TRUE(Seed::amountInWords().script->contains("1.250.000"));
    EXPECT_TRUE(Seed::amountInWords().script->contains("Not recognized: requires a whole amount, e.g. 1.250.000."));
    EXPECT_TRUE(Seed::decode().script->contains("Not recognized: requires JSON, JWT, base64, or Unix timestamp."));
}

TEST_F(BuiltinPresetsTest, DefaultListProfessionsAndSeededLists)
{
    // The order is part of the expectation: the three presets common to all seeded lists come
    // first, followed by the three of the office profession.
    EXPECT_EQ(ids(PresetStore::defaults()),
              QStringList({"fix", "to-vi", "concise", "formal", "reply", "amount-in-words"}));

    struct Case { Profession::Value profession; const char *raw, *english, *vietnamese; QStringList own; };
    const Case cases[] = {
        {Profession::dev, "dev", "Engineering", "Lập trình", {"explain", "feedback", "decode"}},
        {Profession::designer, "designer", "Design", "Thiết kế", {"ux-copy", "sample-data", "feedback"}},
        {Profession::product, "product", "Product · BA", "Product · BA", {"bottom-line", "nudge", "to-bullets"}},
        {Profession::marketing, "marketing", "Marketing · Content", "Marketing · Content", {"punchier", "headlines", "emoji"}},
        {Profession::sales, "sales", "Sales · Support", "Sales · CSKH", {"reply", "soothe", "formal"}},
        {Profession::hr, "hr", "HR · Recruiting", "Nhân sự", {"decline", "schedule", "feedback"}},
        {Profession::office, "office", "Office · Finance", "Văn phòng · Kế toán", {"formal", "reply", "amount-in-words"}},
        {Profession::student, "student", "Student", "Sinh viên", {"explain", "summarize", "academic"}},
    };
    // The loop below indexes both sequences together, so their sizes must agree first. The rows
    // must also follow the order of allCases.
    ASSERT_EQ(std::size(cases), Profession::allCases.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(Profession::allCases[i], c.profession);
        EXPECT_EQ(Profession::rawValue(c.profession), c.raw);
        // The raw value has to survive the way there and back.
        EXPECT_EQ(Profession::fromRawValue(c.raw), c.profession);
        EXPECT_EQ(L::professionName(c.profession), QString::fromUtf8(c.english));
        Language::setResolved(Language::vietnamese);
        EXPECT_EQ(L::professionName(c.profession), QString::fromUtf8(c.vietnamese));
        // Back to English before the lists are built, and so that the next pass finds the English
        // profession name it checks first.
        Language::setResolved(Language::english);
        EXPECT_EQ(ids(Profession::presets(c.profession)), c.own) << c.raw;
        const QList<Preset> seeded = PresetStore::seed(c.profession);
        // A seeded list is the common three followed by the profession's own three, so dev gives
        // fix, to-vi, concise, explain, feedback, decode.
        EXPECT_EQ(ids(seeded), QStringList({"fix", "to-vi", "concise"}) + c.own) << c.raw;
        EXPECT_TRUE(PresetStore::isSeed(seeded)) << c.raw;
        QSet<QString> chords;
        // For dev the keys are S, T, N, X, R and J: six keys for six presets. A clash would leave
        // the set smaller than the list.
        for (const Preset &preset : seeded)
            chords.insert(preset.chord);
        EXPECT_EQ(chords.size(), seeded.size()) << c.raw << ": every preset of a seeded list has its own key";
    }
    // Raw values are matched with case, so "Dev" yields no profession although "dev" does.
    EXPECT_EQ(Profession::fromRawValue("Dev"), std::nullopt);
    // Compares whole presets and not just ids; both lists are built under the same language, so
    // their names agree as well.
    EXPECT_EQ(PresetStore::defaults(), PresetStore::seed(Profession::office));
}

TEST_F(BuiltinPresetsTest, ASeededListStaysSeededOnlyWhileUntouchedButForNames)
{
    Language::setResolved(Language::vietnamese);
    // Built under Vietnamese but judged under English, so the stored names differ from those a
    // fresh seed would have now.
    const QList<Preset> vietnamese = PresetStore::seed(Profession::hr);
    Language::setResolved(Language::english);
    EXPECT_TRUE(PresetStore::isSeed(vietnamese)) << "names built in another language still count as seeded";

    // An edit changes the list in place, and the flag tells whether the result must still count as
    // seeded.
    struct Case { const char *label; std::function<void(QList<Preset> &)> edit; bool seeded; };
    // The edits apply to the student list: fix, to-vi, concise, explain, summarize, academic. Each
    // new value differs from the seeded one, such as T to Q for the chord or low to high for the
    // effort. Only the renaming may leave the list seeded.
    const Case cases[] = {
        {"renamed", [](QList<Preset> &l) { l[1].name = "Mine"; }, true},
        {"chord changed", [](QList<Preset> &l) { l[1].chord = "Q"; }, false},
        {"prompt changed", [](QList<Preset> &l) { l[0].systemPrompt += "."; }, false},
        {"output changed", [](QList<Preset> &l) { l[2].output = OutputMode::clipboard; }, false},
        {"effort changed", [](QList<Preset> &l) { l[3].effort = "high"; }, false},
        {"model set", [](QList<Preset> &l) { l[4].model = "m"; }, false},
        {"reordered", [](QList<Preset> &l) { l.swapItemsAt(0, 1); }, false},
        {"added", [](QList<Preset> &l) { l.append(Seed::emoji()); }, false},
        {"removed", [](QList<Preset> &l) { l.removeLast(); }, false},
        {"emptied", [](QList<Preset> &l) { l.clear(); }, false},
    };
    for (const Case &c : cases) {
        // Every row starts from a fresh list, so one edit cannot influence the verdict on the
        // next. Nothing tells isSeed which profession was used; it gets only the list.
        QList<Preset> list = PresetStore::seed(Profession::student);
        c.edit(list);
        EXPECT_EQ(PresetStore::isSeed(list), c.seeded) << c.label;
    }
}
