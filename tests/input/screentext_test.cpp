/*
 * Drives the reading of text from a screen region with a fake grab and a fake recognizer, so each
 * way it can end is reached without a screen or an engine. A table of cases sets what the fakes
 * return and which outcome, message and number of grabs must follow. A separate test checks the
 * one-line description of an outcome. Messages depend on the resolved language, which is shared
 * state, so each test sets it before calling the code.
 */
#include "input/screentext.h"
#include "model/language.h"
#include "platform/fake/fakeregiongrab.h"
#include "platform/fake/faketextrecognizer.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using input::ScreenText::Outcome;
using platform::RecognizedLine;
using Grab = platform::RegionGrab::Outcome;

namespace {

// A small picture that is not null. Its content does not matter, because the fake recognizer
// returns the lines of the case.
QImage someImage()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// One run: the language, what the modifier check, the grab and the recognizer report, and then
// what must come out.
struct Case {
    const char *name;
    Language::Value language;
    // No value means that no modifier is held. A value is the text that the failure message names.
    std::optional<QString> heldModifiers;
    Grab grab;
    std::vector<RecognizedLine> lines;
    std::optional<platform::RecognitionFailure> recognizerFailure;
    Outcome::Kind expectedKind;
    // The recognized text for a text outcome, the message for a failure, empty for a cancelled
    // selection.
    QString expectedValue;
    // 0 where the read must stop before a selection starts, otherwise 1.
    int expectedGrabs;
};

// The last case works out as follows: the vertical centres lie at about 50, 210, 20 and 120 in the
// order given, so sorted they read right first, left top, tall middle, left bottom. Sorting by the
// upper edge would put the tall box, at 20, before left top, at 40. Blank lines must end with the
// same message as no lines at all.
const Case cases[] = {
    {"modifiers still held: no selection is started", Language::english, QStringLiteral("Super+Alt"),
     {Grab::captured, someImage()}, {{QStringLiteral("text"), QRect(0, 0, 10, 10)}}, std::nullopt,
     Outcome::failed, QStringLiteral("Super+Alt is still held down"), 0},
    {"escape during the selection", Language::english, std::nullopt, {Grab::cancelled, {}}, {}, std::nullopt,
     Outcome::cancelled, QString(), 1},
    {"the screen cannot be read", Language::english, std::nullopt, {Grab::screenUnreadable, {}}, {}, std::nullopt,
     Outcome::failed, QStringLiteral("the screen could not be read"), 1},
    {"no screen, in Vietnamese", Language::vietnamese, std::nullopt, {Grab::noScreen, {}}, {}, std::nullopt,
     Outcome::failed, QStringLiteral("không có màn hình nào để chọn"), 1},
    {"captured pixels unreadable", Language::english, std::nullopt, {Grab::captured, QImage()}, {}, std::nullopt,
     Outcome::failed, QStringLiteral("the captured image could not be read"), 1},
    {"captured pixels unreadable, in Vietnamese", Language::vietnamese, std::nullopt, {Grab::captured, QImage()},
     {}, std::nullopt, Outcome::failed, QStringLiteral("không đọc được ảnh vừa chụp"), 1},
    {"the engine fails", Language::english, std::nullopt, {Grab::captured, someImage()}, {},
     platform::RecognitionFailure::unreadable, Outcome::failed, QStringLiteral("text recognition failed"), 1},
    {"no engine, in Vietnamese", Language::vietnamese, std::nullopt, {Grab::captured, someImage()}, {},
     platform::RecognitionFailure::unavailable, Outcome::failed,
     QStringLiteral("không nhận dạng chữ được: chưa cài dữ liệu tiếng Việt hay tiếng Anh cho Tesseract"), 1},
    {"only blank lines", Language::english, std::nullopt, {Grab::captured, someImage()},
     {{QStringLiteral(" "), QRect(0, 0, 10, 10)}, {QString(), QRect(0, 20, 10, 10)}}, std::nullopt, Outcome::failed,
     QStringLiteral("no text was found in the selected region"), 1},
    {"no lines, in Vietnamese", Language::vietnamese, std::nullopt, {Grab::captured, someImage()}, {},
     std::nullopt, Outcome::failed, QStringLiteral("không thấy chữ nào trong vùng đã chọn"), 1},
    // Two columns: the engine reads the left one first, though the right one starts higher; a tall box
    // whose centre lies between two short ones goes between them.
    {"lines come top to bottom by their centre", Language::english, std::nullopt, {Grab::captured, someImage()},
     {{QStringLiteral("left top"), QRect(0, 40, 100, 20)},
      {QStringLiteral("left bottom"), QRect(0, 200, 100, 20)},
      {QStringLiteral("right first"), QRect(300, 10, 100, 20)},
      {QStringLiteral("tall middle"), QRect(150, 20, 100, 200)}},
     std::nullopt, Outcome::text, QStringLiteral("right first\nleft top\ntall middle\nleft bottom"), 1},
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of its
// raw bytes. It has to stay in the namespace of Case.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class ScreenTextCase : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(ScreenTextCase, EndsAsExpected)
{
    const Case &c = GetParam();
    // Set before the read, because the failure message is made in the language that is current at
    // that time.
    Language::setResolved(c.language);
    platform::FakeRegionGrab grab;
    grab.next = c.grab;
    platform::FakeTextRecognizer recognizer;
    recognizer.lines = c.lines;
    recognizer.failure = c.recognizerFailure;

    const Outcome outcome =
        input::ScreenText::selectRegionAndRecognize(grab, recognizer, [&] { return c.heldModifiers; });

    EXPECT_EQ(outcome.kind, c.expectedKind);
    // Compared as std::string so that a failure prints readable UTF-8.
    EXPECT_EQ(outcome.value.toStdString(), c.expectedValue.toStdString());
    EXPECT_EQ(grab.grabs, c.expectedGrabs);
}

// Test names may hold only letters, digits and underscores, so the index is used instead of the
// case's name with its spaces and commas.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenTextCase, ::testing::ValuesIn(cases),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

namespace {

TEST(ScreenTextDescribeTest, CountsCharactersAsTheUserSeesThem)
{
    Language::setResolved(Language::english);
    struct Case { Outcome outcome; QString line; };
    // The first text counts as flag, space, family, space and accented e: 5, though it holds far
    // more UTF-16 units. The single letter checks the singular form. Failed outcomes are described
    // by their own message, cancelled ones by a fixed sentence.
    const Case cases[] = {
        // A flag, a family and a letter with a combining accent are one character each.
        {{Outcome::text, QString::fromUtf8("🇻🇳 👨‍👩‍👧 e\u0301")}, QStringLiteral("5 characters")},
        {{Outcome::text, QStringLiteral("a")}, QStringLiteral("1 character")},
        {{Outcome::failed, QStringLiteral("no text found")}, QStringLiteral("no text found")},
        {{Outcome::cancelled, {}}, QStringLiteral("the region grab was cancelled")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(input::ScreenText::describe(c.outcome), c.line) << c.outcome.value.toStdString();
    Language::setResolved(Language::vietnamese);
    // Flag, space, o and k make 4.
    EXPECT_EQ(input::ScreenText::describe({Outcome::text, QString::fromUtf8("🇻🇳 ok")}), QStringLiteral("4 ký tự"));
    // The language outlives the test, so it is put back to English for those that run after it.
    Language::setResolved(Language::english);
}

} // namespace
