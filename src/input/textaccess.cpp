/*
 * Reads the selected text of the application in front and writes a result back over it, through
 * the accessibility interface where that works and through synthetic Ctrl+C and Ctrl+V otherwise.
 * snapshotFocus notes the application and its focused element, readSelection turns that into a
 * Capture, and replaceSelection uses the Capture to choose how to write. What worked is recorded
 * in the capability store and shortens the next request. Both clipboard paths finish a pending
 * restore before taking their snapshot. The waits sleep on the calling thread.
 */
#include "textaccess.h"

#include "input/capabilitystore.h"
#include "input/clipboardrestore.h"
#include "model/graphemes.h"
#include "model/keynames.h"
#include "model/language.h"
#include "model/messages.h"
#include "platform/clipboard.h"
#include "platform/keycodes.h"
#include "platform/keysender.h"
#include "platform/modifierstate.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <variant>

namespace input::TextAccess {
namespace {

using platform::AccessError;

using namespace platform::KeyCodes;

// macOS virtual key codes, as KeySender takes them.
constexpr quint16 keyC = 8;
constexpr quint16 keyV = 9;

// A type of its own, so that OrReason<QString> has two different alternatives and std::get_if can
// tell a text from an explanation.
struct Reason {
    QString text;
};
template <class T>
using OrReason = std::variant<T, Reason>;

QString pick(const char *english, const char *vietnamese)
{
    return Language::pick(QString::fromUtf8(english), QString::fromUtf8(vietnamese));
}

// Differs from size() for characters outside the basic plane: an emoji of one code point counts 1
// here and 2 in UTF-16.
int codePointCount(const QString &text)
{
    return int(text.toUcs4().size());
}

// The UTF-16 length of the first `codePoints` code points of `text`.
int utf16LengthOf(const QString &text, int codePoints)
{
    // For "a", an emoji and "b", two code points give 1 + 2 = 3 units. A count of zero or less
    // gives 0, and one past the end stops at the length of the text.
    int units = 0;
    for (int i = 0; i < codePoints && units < text.size(); ++i)
        units += text.at(units).isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    return units;
}

template <class T>
QString wordingOf(const platform::Access<T> &result)
{
    // Says "ok" for a call that succeeded without a usable value, such as an empty string, so the
    // message shows that the call itself was not at fault.
    return std::holds_alternative<AccessError>(result) ? describe(std::get<AccessError>(result))
                                                       : QStringLiteral("ok");
}

void finishTiming(CaptureDiagnostics &diagnostics, const QElapsedTimer &started)
{
    diagnostics.totalMs = started.elapsed();
}

// Asks for the selected text first and falls back to the range and the text inside it. An empty
// string is never returned as text: it leads to the next question or to a reason.
OrReason<QString> selectedTextOf(TextAccessServices &services, const platform::ElementRef &element)
{
    auto &ax = services.accessibility;
    const auto selected = ax.selectedText(element);
    if (const auto *text = std::get_if<QString>(&selected); text && !text->isEmpty())
        return *text;
    // Some elements only report where the selection is.
    const auto range = ax.selectedRange(element);
    if (const auto *r = std::get_if<platform::TextRange>(&range)) {
        // A range of length 0 settles that nothing is selected, so the text is not asked for.
        if (r->length == 0)
            return Reason{pick("the selection is empty (range 0)", "selection rỗng (range 0)")};
        const auto string = ax.stringForRange(element, *r);
        if (const auto *text = std::get_if<QString>(&string); text && !text->isEmpty())
            return *text;
        return Reason{L::rangeUnreadable(r->length, wordingOf(string))};
    }
    // With no range either, the error of the first question is the one reported; if that question
    // succeeded with an empty string, the selection is simply empty.
    if (std::holds_alternative<AccessError>(selected))
        return Reason{describe(std::get<AccessError>(selected))};
    return Reason{pick("the selection is empty", "selection rỗng")};
}

// A change that leaves the clipboard empty is not the application's copy: the notice of our own clearing (an
// empty clipboard put back after the last request) can arrive after the count was taken.
bool waitForChange(TextAccessServices &services, quint64 from)
{
    const QDeadlineTimer deadline(services.timing.clipboardWaitMs);
    for (;;) {
        // With from at 5, our own clearing moves the count to 6 with no formats, so 6 becomes the
        // new base and the wait goes on; a copy that then moves it to 7 with formats ends it.
        if (const quint64 now = services.clipboard.changeCount(); now != from) {
            if (!services.clipboard.formats().isEmpty())
                return true;
            from = now;
        }
        // Tested after the look at the clipboard, so a change that arrives during the last sleep
        // is still seen, and a wait of 0 ms still looks once.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(services.timing.pollMs);
    }
}

// While the trigger's keys are down the keyboard is ours, and the application shows nothing focused; it
// gets its focus back a moment after they are let go. Asks until then, so that the read need not wait out
// the whole-application attempts' pauses.
platform::ElementRef focusOnceBack(TextAccessServices &services, qint64 pid)
{
    // A return time of 300 ms polled each 20 ms would give 15 polls. The inner qMax prevents a
    // division by zero, the outer one ensures at least one poll.
    const int polls = qMax(1, services.timing.focusReturnMs / qMax(1, services.timing.pollMs));
    for (int poll = 0; poll < polls; ++poll) {
        QThread::msleep(services.timing.pollMs);
        const auto element = services.accessibility.focusedElement(pid, services.timing.appTimeoutMs);
        if (const auto *found = std::get_if<platform::ElementRef>(&element); found && *found)
            return *found;
        // No value means that the focus is not back yet and is worth another poll; any other error
        // ends the wait at once.
        if (const auto *error = std::get_if<AccessError>(&element); error && *error != AccessError::noValue)
            return nullptr;
    }
    return nullptr;
}

struct Copied {
    QString text;
    bool formatted = false;
};

OrReason<Copied> readViaClipboard(TextAccessServices &services)
{
    auto &clipboard = services.clipboard;
    // Must come before the snapshot: otherwise the snapshot could hold our last pasted result, and
    // that would be put back as the user's content.
    services.clipboardRestore.finishPending();
    const platform::ClipboardSnapshot snapshot = clipboard.snapshot();
    // Taken before the keys are sent, so that even an immediate copy shows as a change.
    const quint64 count = clipboard.changeCount();
    // The steps sit in a lambda so that each early return still passes through the restore below.
    const auto result = [&]() -> OrReason<Copied> {
        // A key still held would join the chord and make it another shortcut: with Shift down, the
        // application would see Ctrl+Shift+C.
        if (const auto held = waitForModifiersClear(services))
            return Reason{L::stillHolding(*held)};
        if (!services.keys.postChord(keyC, controlFlag))
            return Reason{pick("could not post Ctrl+C", "không bắn được Ctrl+C")};
        if (!waitForChange(services, count))
            return Reason{pick("Ctrl+C copied nothing — no text is selected",
                               "Ctrl+C không copy được gì — chưa có chữ nào được bôi đen")};
        const auto text = clipboard.text();
        if (!text || text->isEmpty())
            return Reason{pick("the clipboard holds no text", "clipboard không chứa text")};
        const QStringList formats = clipboard.formats();
        const bool formatted = formats.contains(QStringLiteral("text/html"))
                               || formats.contains(QStringLiteral("text/rtf"))
                               || formats.contains(QStringLiteral("application/rtf"));
        return Copied{*text, formatted};
    }();
    // Can happen at once, unlike after a paste, because the text and its formats have already been
    // taken out.
    clipboard.restore(snapshot);
    return result;
}

enum class AXWrite {
    ok,        // the result is in the document
    noop,      // the document did not change
    truncated, // the field kept only the start of the result
    altered,   // the document changed, but not into the result
};
struct AXWritten {
    AXWrite kind;
    int keptUtf16 = 0; // truncated: how much of the result's start the field kept
};
using AXWriteOutcome = std::variant<AXWritten, Reason>; // Reason: the application refused the write

// Writes and then looks at the document, because applications may accept a write and ignore it, or keep
// only part of it (a field with a length limit).
AXWriteOutcome writeViaAX(TextAccessServices &services, const platform::ElementRef &element, const QString &text,
                          const QString &old)
{
    auto &ax = services.accessibility;
    // Reduces an answer to its value or nothing: from here on a failed question only means that
    // this fact is unknown, not that the write failed.
    const auto asOptional = [](const auto &access) {
        using T = std::decay_t<decltype(std::get<0>(access))>;
        const T *value = std::get_if<0>(&access);
        return value ? std::optional<T>(*value) : std::nullopt;
    };
    // Both facts must be taken before the write: the location says where to read back, and the
    // length is the base for judging the change.
    const auto rangeBefore = asOptional(ax.selectedRange(element));
    const auto lengthBefore = asOptional(ax.characterCount(element));
    if (const auto refused = ax.setSelectedText(element, text))
        return Reason{describe(*refused)};
    const auto rangeAfter = asOptional(ax.selectedRange(element));
    const auto lengthAfter = asOptional(ax.characterCount(element));

    // Offsets are code points for some toolkits and UTF-16 units for others; a UTF-16 length is never
    // shorter, so the text read from there starts with what stands there either way.
    std::optional<QString> readBack;
    if (rangeBefore) {
        // The longer of the two texts, so that the read can show either one whole: writing "ok"
        // over "hello" reads 5 places, which start with "ok" if the write took and with "hello" if
        // it was ignored.
        const int span = int(std::max(text.size(), old.size()));
        readBack = asOptional(ax.stringForRange(element, {rangeBefore->location, span}));
    }
    const bool lengthsKnown = lengthBefore && lengthAfter;
    const bool lengthSame = lengthsKnown && *lengthAfter == *lengthBefore;
    const bool rangeSame = rangeBefore && rangeAfter && *rangeBefore == *rangeAfter;
    // A document of 100 with 5 replaced by 8 should end at 103. The sum is done in both units,
    // because it is not known which one the application counts in, and either match is accepted.
    const int expectedUtf16 = lengthBefore ? *lengthBefore - int(old.size()) + int(text.size()) : 0;
    const int expectedCodePoints = lengthBefore ? *lengthBefore - codePointCount(old) + codePointCount(text) : 0;
    const bool lengthAsExpected = lengthsKnown && (*lengthAfter == expectedUtf16 || *lengthAfter == expectedCodePoints);

    // Our text is there, and nothing else was added or lost around it.
    if (readBack && readBack->startsWith(text))
        return AXWritten{!lengthsKnown || lengthAsExpected ? AXWrite::ok : AXWrite::altered};
    // The old selection still stands where it was, or nothing that can be seen moved.
    const bool unchanged = readBack ? readBack->startsWith(old) && (!lengthsKnown || lengthSame)
                           : lengthsKnown ? lengthSame && expectedUtf16 != *lengthBefore
                                          : rangeSame;
    // A noop makes the caller paste, so a wrong one would write the result twice. That is why,
    // without text read back, an equal length counts as unchanged only if the write should have
    // changed it: 5 units replaced by 5 prove nothing.
    if (unchanged)
        return AXWritten{AXWrite::noop};
    // The document changed and nothing can be read back to doubt it.
    if (!readBack)
        return AXWritten{AXWrite::ok};
    if (lengthsKnown) {
        // A field that keeps only the start of the result grew by just that much, in either unit.
        const int keptUtf16 = *lengthAfter - *lengthBefore + int(old.size());
        // With a limit of 10, a length of 7 before, 2 replaced and a result of 8, the length after
        // is 10 and the part kept is 10 - 7 + 2 = 5.
        const int keptCodePoints = *lengthAfter - *lengthBefore + codePointCount(old);
        // The shorter reading of the two always matches too: the longer one that matches is the truth.
        int kept = 0;
        // If a field that counts code points kept two emoji, the first candidate is 2 units and
        // the second 4. Both are a start of what stands there, and 4 is the whole of it.
        for (const int candidate : {keptUtf16, utf16LengthOf(text, keptCodePoints)}) {
            // Zero and negative candidates fail the first test, and the full length is left out
            // because a complete result is not a truncated one.
            if (candidate > kept && candidate < text.size() && readBack->startsWith(QStringView(text).left(candidate)))
                kept = candidate;
        }
        if (kept > 0)
            return AXWritten{AXWrite::truncated, kept};
    }
    return AXWritten{AXWrite::altered};
}

// Returns a reason on failure and nothing once the keys are posted; whether the application took
// the paste is not checked.
std::optional<Reason> writeViaClipboard(TextAccessServices &services, const QString &text)
{
    auto &clipboard = services.clipboard;
    services.clipboardRestore.finishPending();
    platform::ClipboardSnapshot snapshot = clipboard.snapshot();
    // Checked before the clipboard is changed, so this return has nothing to put back.
    if (const auto held = waitForModifiersClear(services))
        return Reason{L::stillHolding(*held)};
    clipboard.setText(text);
    if (!services.keys.postChord(keyV, controlFlag)) {
        // Without the keys no application will come for the text, so the user's content goes back
        // at once instead of after the delay.
        clipboard.restore(snapshot);
        return Reason{pick("could not post Ctrl+V", "không bắn được Ctrl+V")};
    }
    // The application fetches the pasted text from us some time after the keys; give it that time.
    services.clipboardRestore.schedule(std::move(snapshot), text, services.timing.restoreDelayMs);
    return std::nullopt;
}

// Without a known application the id and name stay absent, and the capability store then learns
// nothing from this capture.
Capture captureFrom(const FocusSnapshot &focus, QString text, CaptureMethod method, platform::ElementRef element)
{
    Capture capture;
    capture.text = std::move(text);
    capture.method = method;
    capture.element = std::move(element);
    if (focus.app) {
        capture.bundleID = focus.app->bundleID;
        capture.appName = focus.app->name;
    }
    return capture;
}

} // namespace

QString describe(AccessError error)
{
    switch (error) {
    case AccessError::noValue:
        return pick("no value", "không có giá trị");
    case AccessError::apiDisabled:
        return pick("the accessibility bus is off", "bus trợ năng đang tắt");
    case AccessError::notImplemented:
        return pick("the app does not share its text through the accessibility interface",
                    "app không chia sẻ chữ qua giao diện trợ năng");
    case AccessError::attributeUnsupported:
        return pick("the app does not support the attribute", "app không hỗ trợ thuộc tính");
    case AccessError::cannotComplete:
        return pick("the app is not responding", "app không phản hồi");
    case AccessError::invalidElement:
        return pick("invalid element", "element không hợp lệ");
    }
    return {};
}

FocusSnapshot snapshotFocus(TextAccessServices &services)
{
    FocusSnapshot focus;
    focus.app = services.frontmost.frontmost();
    // Our own accessibility tree answers on this very thread: asking it from here could only time out.
    if (!focus.app || platform::isOwnApplication(*focus.app)) {
        focus.note = describe(AccessError::noValue);
        return focus;
    }
    const auto element = services.accessibility.focusedElement(focus.app->pid, services.timing.snapshotTimeoutMs);
    if (const auto *found = std::get_if<platform::ElementRef>(&element)) {
        focus.element = *found;
        focus.note = QStringLiteral("ok");
    } else {
        focus.note = describe(std::get<AccessError>(element));
        // Only a missing value marks the focus as away, which lets readSelection poll for its
        // return. Waiting would not help with the other errors.
        focus.focusAway = std::get<AccessError>(element) == AccessError::noValue;
    }
    return focus;
}

// Tries the focused element, then the application again after asking it to turn on its
// accessibility, then the clipboard. The first text found ends the search; absent means that all
// the steps allowed failed, and the diagnostics rows say why.
std::optional<Capture> readSelection(TextAccessServices &services, const FocusSnapshot &focus, bool skipAX,
                                     CaptureDiagnostics &diagnostics)
{
    QElapsedTimer started;
    started.start();
    const std::optional<QString> bundleID = focus.app ? focus.app->bundleID : std::nullopt;
    diagnostics.appName = focus.app && focus.app->name ? *focus.app->name : QStringLiteral("?");
    diagnostics.bundleID = bundleID.value_or(QStringLiteral("?"));
    diagnostics.secureInput = false; // X11 has no secure keyboard entry that blocks synthetic keys

    // An absent id and an unknown application both give an empty entry here, so both count as not
    // learned.
    const std::optional<AppCapability> learnedRead =
        services.capabilities.get(bundleID).value_or(AppCapabilities{}).read;
    const bool isSelf = focus.app && platform::isOwnApplication(*focus.app);

    // Shared by both accessibility attempts, so that each success fills its row, is learned and
    // stops the clock in the same way.
    const auto succeedAX = [&](QString text, QString row, platform::ElementRef element) {
        diagnostics.ax = std::move(row);
        services.capabilities.recordRead(AppCapability::accessibility, bundleID);
        finishTiming(diagnostics, started);
        return captureFrom(focus, std::move(text), CaptureMethod::accessibility, std::move(element));
    };

    if (skipAX) {
        diagnostics.ax = pick("skipped (clipboard test mode)", "bỏ qua (chế độ test clipboard)");
    } else if (isSelf) {
        diagnostics.ax = pick("skipped — Tavrenix does not read its own windows through the accessibility interface",
                              "bỏ qua — Tavrenix không đọc cửa sổ của chính nó qua giao diện trợ năng");
    } else if (learnedRead == AppCapability::clipboard) {
        diagnostics.ax = pick("skipped (this app is known to be clipboard-only)",
                              "bỏ qua (app này đã học được là chỉ dùng clipboard)");
    } else {
        platform::ElementRef element = focus.element;
        // Polls only if the snapshot found no element because nothing had the focus; after another
        // error the retries below follow directly.
        if (!element && focus.app && focus.focusAway)
            element = focusOnceBack(services, focus.app->pid);
        if (element) {
            auto read = selectedTextOf(services, element);
            if (auto *text = std::get_if<QString>(&read))
                return succeedAX(*text, L::charCount(Graphemes::count(*text)), element);
            diagnostics.ax = std::get<Reason>(read).text;
        } else {
            diagnostics.ax = focus.note;
        }
        if (focus.app) {
            auto &ax = services.accessibility;
            // The call returns an error or nothing, so no value means that the request was
            // accepted.
            const bool enabled = !ax.setManualAccessibility(focus.app->pid).has_value();
            // An application known to answer through accessibility gets one more try, an unknown
            // one three. One learned as clipboard does not reach this branch.
            const int attempts = learnedRead == AppCapability::accessibility ? 1 : 3;
            QString lastReason;
            for (int attempt = 1; attempt <= attempts; ++attempt) {
                // The pause comes before each try, the first included, to give the application
                // time to act on the request above. The focused element is asked for anew each
                // time, as it may have changed or only now appeared.
                QThread::msleep(services.timing.retryPauseMs);
                const auto element = ax.focusedElement(focus.app->pid, services.timing.appTimeoutMs);
                const auto *found = std::get_if<platform::ElementRef>(&element);
                if (!found || !*found) {
                    lastReason = wordingOf(element);
                    continue;
                }
                auto read = selectedTextOf(services, *found);
                if (auto *text = std::get_if<QString>(&read))
                    return succeedAX(*text, L::charCountManualAX(Graphemes::count(*text), attempt), *found);
                lastReason = std::get<Reason>(read).text;
            }
            // Added to the reason already in the row, so that it tells of both the first attempt
            // and the retries, the latter by the last reason only.
            diagnostics.ax += L::retryNote(lastReason, enabled);
        }
    }

    auto copied = readViaClipboard(services);
    finishTiming(diagnostics, started);
    if (auto *reason = std::get_if<Reason>(&copied)) {
        diagnostics.clipboard = reason->text;
        return std::nullopt;
    }
    auto &[text, formatted] = std::get<Copied>(copied);
    diagnostics.clipboard = L::charCount(Graphemes::count(text));
    // In test mode accessibility was not tried, so this success does not show that the application
    // needs the clipboard; learning it would make later requests skip accessibility.
    if (!skipAX)
        services.capabilities.recordRead(AppCapability::clipboard, bundleID);
    // The null element makes replaceSelection paste instead of writing through accessibility.
    Capture capture = captureFrom(focus, text, CaptureMethod::clipboard, nullptr);
    capture.formatted = formatted;
    return capture;
}

// Returns the method that delivered the result, or nothing if it was not delivered whole. The note
// should come in empty, because what it holds is kept and added to; partial is set only where the
// document was changed but does not hold the full result.
std::optional<CaptureMethod> replaceSelection(TextAccessServices &services, const Capture &capture,
                                              const QString &text, QString &note, std::optional<PartialWrite> *partial)
{
    const bool pasteOnly =
        services.capabilities.get(capture.bundleID).value_or(AppCapabilities{}).write == AppCapability::clipboard;
    // Writing through accessibility needs the very element that was read, and is passed over once
    // the application is learned as paste-only.
    if (capture.method == CaptureMethod::accessibility && !pasteOnly && capture.element) {
        const auto outcome = writeViaAX(services, capture.element, text, capture.text);
        if (const auto *reason = std::get_if<Reason>(&outcome)) {
            // Nothing is recorded at this point: the paste below follows, and records the
            // clipboard if it succeeds.
            note = L::axRefusedThenPaste(reason->text);
        } else {
            const AXWritten written = std::get<AXWritten>(outcome);
            switch (written.kind) {
            case AXWrite::ok:
                note = QStringLiteral("ok");
                services.capabilities.recordWrite(AppCapability::accessibility, capture.bundleID);
                return CaptureMethod::accessibility;
            case AXWrite::noop:
                note = pick("the accessibility interface reported success but changed nothing → paste",
                            "giao diện trợ năng báo xong nhưng không đổi gì → dán");
                // Learned even before the paste is tried, so the next write to this application
                // goes straight to it.
                services.capabilities.recordWrite(AppCapability::clipboard, capture.bundleID);
                break;
            case AXWrite::truncated: {
                // The field has a length limit: pasting would be cut the same way. Nothing is learned.
                const PartialWrite kept{Graphemes::count(text.left(written.keptUtf16)), Graphemes::count(text)};
                note = pick("the field kept %1 of %2 characters", "ô chữ chỉ giữ %1/%2 ký tự")
                           .arg(QString::number(kept.kept), QString::number(kept.total));
                if (partial)
                    *partial = kept;
                return std::nullopt;
            }
            case AXWrite::altered:
                // The document changed, but not into the result: pasting on top could write it twice.
                note = pick("the text changed, but the result could not be seen there",
                            "văn bản đã đổi nhưng không thấy kết quả ở đó");
                // Zero kept, because how much of the result arrived cannot be told.
                if (partial)
                    *partial = PartialWrite{0, Graphemes::count(text)};
                return std::nullopt;
            }
        }
    }
    if (const auto failure = writeViaClipboard(services, text)) {
        // After a refused accessibility write the note already explains that step, so the paste's
        // reason is joined to it with "; ".
        note = note.isEmpty() ? failure->text : note + QStringLiteral("; ") + failure->text;
        return std::nullopt;
    }
    if (note.isEmpty())
        note = QStringLiteral("ok");
    // Text from a screen region was not read from the application's selection, so pasting it does
    // not set the application's write method.
    if (capture.method != CaptureMethod::ocr)
        services.capabilities.recordWrite(AppCapability::clipboard, capture.bundleID);
    return CaptureMethod::clipboard;
}

std::optional<QString> focusedWindowTitle(TextAccessServices &services, qint64 pid)
{
    const auto title = services.frontmost.activeWindowTitle(pid);
    if (!title)
        return std::nullopt;
    return withoutCounterPrefix(*title);
}

// Returns nothing as soon as no modifier is down, without sleeping if none was to begin with.
// After the deadline it gives the names from the last look, joined as in "Ctrl+Shift", for the
// message to the user.
std::optional<QString> waitForModifiersClear(TextAccessServices &services)
{
    const QDeadlineTimer deadline(services.timing.modifierWaitMs);
    quint64 held = services.modifiers.heldModifiers();
    while (held != 0 && !deadline.hasExpired()) {
        QThread::msleep(services.timing.pollMs);
        held = services.modifiers.heldModifiers();
    }
    // Decided by the last look and not by the clock, so keys released during the final sleep still
    // count as released.
    if (held == 0)
        return std::nullopt;
    QStringList names;
    for (auto [flag, kind] : {std::pair{commandFlag, ModifierKind::command}, std::pair{optionFlag, ModifierKind::option},
                              std::pair{controlFlag, ModifierKind::control}, std::pair{shiftFlag, ModifierKind::shift}}) {
        if (held & flag)
            names << KeyNames::modifierName(kind);
    }
    return names.join(QLatin1Char('+'));
}

QString withoutCounterPrefix(const QString &title)
{
    // Removes a number only at the very start: "(3) Inbox" becomes "Inbox", while "Report (2)" and
    // "(a) Notes" stay as they are. Without this, a title would differ each time its counter
    // moved. The expression is static so that it is built once.
    static const QRegularExpression counter(QStringLiteral("^\\(\\d+\\)\\s*"));
    return QString(title).remove(counter);
}

} // namespace input::TextAccess
