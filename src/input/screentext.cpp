/*
 * Lets the user drag a screen region and turns it into text, or into a reason why there is none.
 * Control runs in one line: wait for released modifiers, grab the region, recognise the image,
 * then order and join the lines. Each step that fails ends the run with an Outcome whose text is
 * already in the user's language, so a caller can show it as it is.
 */
#include "input/screentext.h"

#include "model/graphemes.h"
#include "model/language.h"
#include "model/messages.h"
#include "platform/regiongrab.h"
#include "platform/textrecognizer.h"

#include <QStringList>

#include <algorithm>

namespace input::ScreenText {

namespace {

Outcome failure(const QString &reason)
{
    return {Outcome::failed, reason};
}

// Engines report lines in reading order, which runs down one column before the next; the user reads
// a dragged region from top to bottom, so the vertical centre decides.
QString joinTopToBottom(std::vector<platform::RecognizedLine> lines)
{
    // Top plus bottom is twice the centre, which orders the same without a division: a line from
    // 10 to 30 gives 40 and comes before one from 15 to 35, which gives 50. The stable sort leaves
    // lines of equal height in the engine's order.
    std::stable_sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) {
        return a.box.top() + a.box.bottom() < b.box.top() + b.box.bottom();
    });
    QStringList texts;
    for (const auto &line : lines) {
        // Blank lines are dropped, so a region of nothing but blanks joins to an empty string,
        // which recognize() reports as a failure. Kept lines are not trimmed.
        if (!line.text.trimmed().isEmpty())
            texts << line.text;
    }
    return texts.join(QLatin1Char('\n'));
}

QString describe(platform::RecognitionFailure failure)
{
    switch (failure) {
    case platform::RecognitionFailure::unavailable:
        return Language::pick(
            QStringLiteral("text recognition is unavailable: no Vietnamese or English data for Tesseract is installed"),
            QStringLiteral("không nhận dạng chữ được: chưa cài dữ liệu tiếng Việt hay tiếng Anh cho Tesseract"));
    case platform::RecognitionFailure::unreadable:
        return Language::pick(QStringLiteral("text recognition failed"), QStringLiteral("nhận dạng chữ thất bại"));
    case platform::RecognitionFailure::replaced:
        return L::restartAfterUpdate();
    }
    // Reached only by a value outside the enumeration; without a default case the compiler can
    // warn when a new failure has no wording.
    return {};
}

Outcome recognize(platform::TextRecognizer &recognizer, const QImage &image)
{
    auto recognition = recognizer.recognize(image);
    if (const auto *failed = std::get_if<platform::RecognitionFailure>(&recognition))
        return failure(describe(*failed));
    QString text = joinTopToBottom(std::get<std::vector<platform::RecognizedLine>>(std::move(recognition)));
    // Keeps the rule that an Outcome of kind text is never empty.
    if (text.isEmpty())
        return failure(Language::pick(QStringLiteral("no text was found in the selected region"),
                                      QStringLiteral("không thấy chữ nào trong vùng đã chọn")));
    return {Outcome::text, text};
}

} // namespace

QString describe(const Outcome &outcome)
{
    switch (outcome.kind) {
    case Outcome::text:
        // Counts graphemes, so a letter with combining marks is one character, as the user sees
        // it.
        return L::charCount(Graphemes::count(outcome.value));
    case Outcome::failed:
        return outcome.value;
    case Outcome::cancelled:
        return Language::pick(QStringLiteral("the region grab was cancelled"), QStringLiteral("đã huỷ chọn vùng"));
    }
    return {};
}

Outcome selectRegionAndRecognize(platform::RegionGrab &grab, platform::TextRecognizer &recognizer,
                                 const ModifierWait &waitForModifiersClear)
{
    // Comes before the grab, so a shortcut that is still held ends the call without starting a
    // selection.
    if (auto held = waitForModifiersClear())
        return failure(L::stillHolding(*held));

    auto grabbed = grab.grabRegion();
    switch (grabbed.kind) {
    case platform::RegionGrab::Outcome::cancelled:
        // Kept apart from failure, with no reason attached, because the user chose to stop.
        return {Outcome::cancelled, {}};
    case platform::RegionGrab::Outcome::screenUnreadable:
        return failure(
            Language::pick(QStringLiteral("the screen could not be read"), QStringLiteral("không đọc được màn hình")));
    case platform::RegionGrab::Outcome::noScreen:
        return failure(Language::pick(QStringLiteral("there is no screen to select on"),
                                      QStringLiteral("không có màn hình nào để chọn")));
    case platform::RegionGrab::Outcome::captured:
        break;
    }
    // A grab reported as captured is still checked for an image, so the recogniser is not handed a
    // null one.
    if (grabbed.image.isNull())
        return failure(Language::pick(QStringLiteral("the captured image could not be read"),
                                      QStringLiteral("không đọc được ảnh vừa chụp")));
    return recognize(recognizer, grabbed.image);
}

} // namespace input::ScreenText
