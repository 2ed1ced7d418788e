/*
 * Drives reading and replacing of the selection through TextAccess against fake services, and
 * checks what each call returns, reports, learns and leaves on the clipboard. SelectionTest plays
 * the application: its chord handler puts the scripted selection on the clipboard for a copy and
 * records the clipboard's text for a paste. A read takes a focus snapshot first and hands it to
 * readSelection; a write starts from a Capture, either built by hand or returned by an earlier
 * read. The two parameterised suites are tables whose arrange functions run after SetUp and before
 * the call under test. The remaining tests cover timing, pending clipboard restores, window
 * titles, capture method names and diagnostics rows.
 */
#include "textaccessfixture.h"

#include "model/language.h"
#include "platform/keycodes.h"
#include "support/waitfor.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <thread>

using input::AppCapabilities;
using input::AppCapability;
using input::Capture;
using input::CaptureDiagnostics;
using input::CaptureMethod;
using platform::FakeAccessibility;
using platform::FakeTextElement;
using platform::TextRange;
namespace TextAccess = input::TextAccess;
namespace KeyCodes = platform::KeyCodes;

namespace {

// The pid ties this application to the field that focusedField registers, and the bundle ID is the
// key under which the capability store keeps what was learned.
const platform::RunningApp editor{QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 4242, {}};
// Two formats, one of them binary, so that comparing whole snapshots also catches a restore that
// brings back the text but loses the image.
const platform::ClipboardSnapshot usersClipboard{{{QStringLiteral("text/plain"), "the user's own text"},
                                                  {QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\n", 8)}}};

// The selection is a start and a length in UTF-16 units, not a start and an end. In "Hi 👍🏽 there"
// the range {3, 10} covers four units of emoji, a space and five letters, which the diagnostics
// then count as 7 characters.
std::shared_ptr<FakeTextElement> field(const QString &text, TextRange selection)
{
    auto element = std::make_shared<FakeTextElement>();
    element->text = text;
    element->selection = selection;
    return element;
}

// The capture names the editor whatever is in front, so a write is learned under the editor's
// bundle ID. Pass a null element for text that did not come through accessibility.
Capture makeCapture(const QString &text, CaptureMethod method, platform::ElementRef element)
{
    Capture capture;
    capture.text = text;
    capture.method = method;
    capture.element = std::move(element);
    capture.bundleID = editor.bundleID;
    capture.appName = editor.name;
    return capture;
}

/// The editor in front, the user's clipboard holding text and an image, and an application that copies
/// `appSelection` (with an HTML twin) on Ctrl+C and takes the clipboard's text on Ctrl+V.
class SelectionTest : public TextAccessTest {
public:
    // The base fixture is set up first, then the scripted application is laid over it. A case that
    // needs another application or chord handler replaces these in its arrange function.
    void SetUp() override
    {
        TextAccessTest::SetUp();
        frontmost.set(editor);
        clipboard.copyFromApp(usersClipboard);
        keys.onChord = [this](quint16 keyCode) {
            // An empty appSelection leaves the clipboard untouched, as a copy with nothing
            // selected does. That is how the "copied nothing" outcome is produced.
            if (keyCode == 8 && !appSelection.isEmpty())
                clipboard.copyFromApp({{{QStringLiteral("text/plain"), appSelection.toUtf8()},
                                        {QStringLiteral("text/html"), "<b>" + appSelection.toUtf8() + "</b>"}}});
            // The text is taken at the moment of the chord, so the list shows what was on the
            // clipboard when the paste was sent, even though the user's content is put back later.
            if (keyCode == 9)
                pasted << clipboard.text().value_or(QString());
        };
    }

    // Goes through the same two steps as a request: the snapshot, then the read that starts from
    // it. With skipAX the accessibility way is left out and the copy is tried directly.
    std::optional<Capture> read(bool skipAX = false)
    {
        const auto focus = TextAccess::snapshotFocus(*services);
        // Counted after the snapshot, so that the snapshot's own look at the focus is not charged
        // to the read.
        callsBeforeRead = int(ax.calls().size());
        return TextAccess::readSelection(*services, focus, skipAX, diagnostics);
    }
    // Keeps the calls logged since the mark set in read() and picks those that mention
    // focusedElement. It is meaningful after a read; before one, the mark is still 0.
    QStringList focusCallsDuringRead() const
    {
        return ax.calls().mid(callsBeforeRead).filter(QStringLiteral("focusedElement"));
    }

    // What the next copy chord yields; empty stands for nothing selected.
    QString appSelection;
    // One entry for each paste chord, in order, so a text pasted twice shows up as two entries.
    QStringList pasted;
    CaptureDiagnostics diagnostics;
    int callsBeforeRead = 0;
};

// One row of the read table. The name becomes the last part of the test's name, so it must be
// unique within the table and a valid identifier.
struct ReadCase {
    const char *name;
    std::function<void(SelectionTest &)> arrange;
    bool skipAX;
    // No value means that the read is expected to fail; the method of such a row is then not
    // looked at.
    std::optional<QString> text;
    CaptureMethod method;
    QString axRow;
    QString clipboardRow;
    // What the store should hold for reading afterwards, including an entry that the arrange
    // function put there itself. No value means nothing is stored.
    std::optional<AppCapability> learned;
    // Looks at the focus made by readSelection itself. It is 0 when the element from the snapshot
    // was enough or accessibility was skipped.
    int focusCallsDuringRead;
};

// The arrange functions are lambdas outside the class and take the SelectionTest base, so the
// members they use have to stay public.
class ReadSelectionTest : public SelectionTest, public ::testing::WithParamInterface<ReadCase> {};

// Checks one row from both sides: the capture that comes back, and the traces the attempts leave
// in the diagnostics, the store, the call log and the clipboard.
TEST_P(ReadSelectionTest, TakesTheFirstWayThatWorksAndReportsEachAttempt)
{
    const ReadCase &c = GetParam();
    c.arrange(*this);
    const auto capture = read(c.skipAX);

    // An assertion that ends the test, because the block below dereferences c.text whenever there
    // is a capture.
    ASSERT_EQ(capture.has_value(), c.text.has_value());
    if (capture) {
        EXPECT_EQ(capture->text, *c.text);
        EXPECT_EQ(capture->method, c.method);
        // Compared with the application in front rather than with the editor constant, since one
        // case puts this process itself in front.
        EXPECT_EQ(capture->bundleID, frontmost.frontmost()->bundleID);
        EXPECT_EQ(capture->appName, frontmost.frontmost()->name);
        // The element is what a later write through accessibility needs, so a copied text must
        // come without one. The formatted flag goes the other way: the scripted copy offers an
        // HTML twin, which an accessibility read does not see.
        EXPECT_EQ(capture->element != nullptr, c.method == CaptureMethod::accessibility);
        EXPECT_EQ(capture->formatted, c.method == CaptureMethod::clipboard);
    }
    EXPECT_EQ(diagnostics.ax, c.axRow);
    EXPECT_EQ(diagnostics.clipboard, c.clipboardRow);
    // An application without an entry and an entry without a read way compare the same here: both
    // give no value.
    EXPECT_EQ(store->get(frontmost.frontmost()->bundleID).value_or(AppCapabilities{}).read, c.learned);
    EXPECT_EQ(focusCallsDuringRead().size(), c.focusCallsDuringRead);
    // Whatever happened, the user's clipboard is as it was.
    EXPECT_EQ(clipboard.snapshot(), usersClipboard);
}

const QString notTried = QStringLiteral("not tried");
// Registers the field under the editor's pid. silentCalls is how many looks at the focus find
// nothing before the field shows: with 2, the snapshot uses up the first and the read the second,
// so the read's second look succeeds.
const auto focusedField = [](SelectionTest &t, std::shared_ptr<FakeTextElement> element, int silentCalls = 0,
                             bool needsManualAccessibility = false) {
    t.ax.setApp(editor.pid, FakeAccessibility::App{element, silentCalls, needsManualAccessibility});
};

INSTANTIATE_TEST_SUITE_P(
    Paths, ReadSelectionTest,
    ::testing::Values(
        ReadCase{"FocusedElement",
                 [](auto &t) { focusedField(t, field(QStringLiteral("Hi 👍🏽 there"), {3, 10})); }, false,
                 QStringLiteral("👍🏽 there"), CaptureMethod::accessibility, QStringLiteral("7 characters"), notTried,
                 AppCapability::accessibility, 0},
        ReadCase{"RangeOnlyElement",
                 [](auto &t) {
                     auto element = field(QStringLiteral("Hello world"), {6, 5});
                     // With no selected text reported, the read has to cut it out of the content
                     // by the range: 5 units from offset 6 of "Hello world" give "world".
                     element->reportsSelectedText = false;
                     focusedField(t, element);
                 },
                 false, QStringLiteral("world"), CaptureMethod::accessibility, QStringLiteral("5 characters"), notTried,
                 AppCapability::accessibility, 0},
        ReadCase{"EmptyRangeThenWholeApplicationThenCopy",
                 [](auto &t) {
                     // A caret after "He" with nothing selected. The element is found, yet an
                     // empty range is no result, so the read goes on to the whole application and
                     // finally to the copy.
                     focusedField(t, field(QStringLiteral("Hello"), {2, 0}));
                     t.appSelection = QStringLiteral("copied text");
                 },
                 false, QStringLiteral("copied text"), CaptureMethod::clipboard,
                 QStringLiteral("the selection is empty (range 0) · retry: the selection is empty (range 0) "
                                "(manual a11y set)"),
                 QStringLiteral("11 characters"), AppCapability::clipboard, 3},
        // Focus comes back to the application on the second look after the trigger: an ordinary read.
        ReadCase{"FocusComesBackAfterTheTrigger",
                 [](auto &t) { focusedField(t, field(QStringLiteral("Hello world"), {0, 5}), 2); }, false,
                 QStringLiteral("Hello"), CaptureMethod::accessibility, QStringLiteral("5 characters"), notTried,
                 AppCapability::accessibility, 2},
        // Three looks for the focus, then manual accessibility, then two whole-application attempts.
        ReadCase{"TreeAppearsAfterManualAccessibility",
                 [](auto &t) { focusedField(t, field(QStringLiteral("Hello world"), {0, 5}), 1, true); }, false,
                 QStringLiteral("Hello"), CaptureMethod::accessibility,
                 QStringLiteral("5 characters (manual a11y, attempt 2)"), notTried, AppCapability::accessibility, 5},
        ReadCase{"LearnedAccessibilityTriesTheApplicationOnce",
                 [](auto &t) {
                     // Five silent looks outlast everything the read tries. It makes 4 looks, one
                     // fewer than the case above, because an application already known for
                     // accessibility gets a single whole-application attempt.
                     focusedField(t, field(QStringLiteral("Hello world"), {0, 5}), 5, true);
                     // The stored way is a preference and not a promise: once the copy delivers
                     // the text, the entry is expected to change to clipboard.
                     t.store->recordRead(AppCapability::accessibility, editor.bundleID);
                     t.appSelection = QStringLiteral("copied");
                 },
                 false, QStringLiteral("copied"), CaptureMethod::clipboard,
                 QStringLiteral("no value · retry: no value (manual a11y set)"), QStringLiteral("6 characters"),
                 AppCapability::clipboard, 4},
        ReadCase{"LearnedClipboardSkipsAccessibility",
                 [](auto &t) {
                     // The field is perfectly readable, so the 0 focus calls and the skipped row
                     // show that the stored entry alone kept accessibility out.
                     focusedField(t, field(QStringLiteral("Hello world"), {0, 5}));
                     t.store->recordRead(AppCapability::clipboard, editor.bundleID);
                     t.appSelection = QStringLiteral("copied");
                 },
                 false, QStringLiteral("copied"), CaptureMethod::clipboard,
                 QStringLiteral("skipped (this app is known to be clipboard-only)"), QStringLiteral("6 characters"),
                 AppCapability::clipboard, 0},
        ReadCase{"ApplicationWithoutAccessibility",
                 [](auto &t) { t.appSelection = QStringLiteral("copied"); }, false, QStringLiteral("copied"),
                 CaptureMethod::clipboard,
                 QStringLiteral("the app does not share its text through the accessibility interface · retry: the app "
                                "does not share its text through the accessibility interface (manual a11y set)"),
                 QStringLiteral("6 characters"), AppCapability::clipboard, 3},
        ReadCase{"ThisApplicationItself",
                 [](auto &t) {
                     // The pid of the running test process is what marks the application as this
                     // one. A readable field is registered for it as well, so that skipping it is
                     // a decision and not a failed look.
                     const platform::RunningApp self{QStringLiteral("app.tavrenix"), QStringLiteral("Tavrenix"),
                                                     QCoreApplication::applicationPid(), {}};
                     t.frontmost.set(self);
                     t.ax.setApp(self.pid, FakeAccessibility::App{field(QStringLiteral("Hello"), {0, 5})});
                     t.appSelection = QStringLiteral("own field");
                 },
                 false, QStringLiteral("own field"), CaptureMethod::clipboard,
                 QStringLiteral("skipped — Tavrenix does not read its own windows through the accessibility interface"),
                 QStringLiteral("9 characters"), AppCapability::clipboard, 0},
        ReadCase{"ClipboardTestModeLearnsNothing",
                 [](auto &t) {
                     // Accessibility would have worked here. A copy made while it was deliberately
                     // left out says nothing about the application, so the store must stay empty
                     // even though the read succeeds.
                     focusedField(t, field(QStringLiteral("Hello world"), {0, 5}));
                     t.appSelection = QStringLiteral("copied");
                 },
                 true, QStringLiteral("copied"), CaptureMethod::clipboard,
                 QStringLiteral("skipped (clipboard test mode)"), QStringLiteral("6 characters"), std::nullopt, 0},
        ReadCase{"NothingSelectedAnywhere", [](auto &) {}, true, std::nullopt, CaptureMethod::clipboard,
                 QStringLiteral("skipped (clipboard test mode)"),
                 QStringLiteral("Ctrl+C copied nothing — no text is selected"), std::nullopt, 0},
        ReadCase{"CopiedSomethingOtherThanText",
                 [](auto &t) {
                     // Replaces the handler from SetUp. The clipboard does change, but without
                     // text, which has to be reported differently from a copy that changed
                     // nothing; the user's content is put back in both cases.
                     t.keys.onChord = [&t](quint16) {
                         t.clipboard.copyFromApp({{{QStringLiteral("image/png"), QByteArray("picture")}}});
                     };
                 },
                 true, std::nullopt, CaptureMethod::clipboard, QStringLiteral("skipped (clipboard test mode)"),
                 QStringLiteral("the clipboard holds no text"), std::nullopt, 0},
        ReadCase{"ModifiersStillHeld",
                 [](auto &t) {
                     // Held with no number of looks, so the keys are not let go during the read. A
                     // selection is available, so an empty result shows that the chord was held
                     // back.
                     t.modifiers.hold(KeyCodes::optionFlag | KeyCodes::shiftFlag);
                     t.appSelection = QStringLiteral("copied");
                 },
                 true, std::nullopt, CaptureMethod::clipboard, QStringLiteral("skipped (clipboard test mode)"),
                 QStringLiteral("Alt+Shift is still held down"), std::nullopt, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Two reads with the same selection, one where Ctrl is released in time and one where it is not.
// Sending the chord with extra modifiers down would trigger some other shortcut in the
// application.
TEST_F(SelectionTest, SyntheticCopyIsCtrlCAndIsNotSentWhileModifiersAreHeld)
{
    appSelection = QStringLiteral("copied");
    modifiers.hold(KeyCodes::controlFlag, 3); // let go after a few looks
    ASSERT_TRUE(read(true));
    modifiers.hold(KeyCodes::controlFlag);
    EXPECT_FALSE(read(true));
    // The list covers both reads, so a single entry proves that the second sent nothing.
    EXPECT_EQ(keys.chords(), QStringList{ctrlC});
}

TEST_F(SelectionTest, ACopyWaitsPastTheLateNoticeOfAClipboardWeCleared)
{
    // The user's clipboard was empty, so the last request cleared it; the notice of that comes only after
    // the chord, and the application's copy after that.
    clipboard.restore({});
    // Far longer than the delayed copy needs, so a busy machine does not turn the wait into a
    // failure.
    services->timing.clipboardWaitMs = 30000;
    // Declared outside the handler so that the test can join it after the read has returned.
    std::thread application;
    keys.onChord = [&](quint16) {
        // Stands for the late notice: the clipboard reports a change while it holds nothing. A
        // read that took the first change for the application's copy would stop here with no text.
        clipboard.restore({});
        application = std::thread([this] {
            // Twenty polling intervals leave the read time to see the empty clipboard before the
            // real copy arrives.
            QThread::msleep(20 * services->timing.pollMs);
            clipboard.copyFromApp({{{QStringLiteral("text/plain"), QByteArray("copied")}}});
        });
    };
    const auto capture = read(true);
    // Joined before the first assertion. A failed ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the whole process.
    application.join();
    ASSERT_TRUE(capture) << diagnostics.clipboard.toStdString();
    EXPECT_EQ(capture->text, QStringLiteral("copied"));
}

TEST_F(SelectionTest, DiagnosticsNameTheApplicationAndTakeTheTime)
{
    appSelection = QStringLiteral("copied");
    read(true);
    EXPECT_EQ(diagnostics.appName, QStringLiteral("Editor"));
    EXPECT_EQ(diagnostics.bundleID, QStringLiteral("org.example.Editor"));
    EXPECT_GE(diagnostics.totalMs, 0);
    const auto rows = diagnostics.rows();
    // Four rows, as the secure input row is absent unless that flag is set. The check comes first
    // because the lines below index into the rows.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], std::pair(QStringLiteral("app"), QStringLiteral("Editor")));
    EXPECT_EQ(rows[2], std::pair(QStringLiteral("clipboard"), QStringLiteral("6 characters")));
    EXPECT_EQ(rows[3].first, QStringLiteral("time"));
    EXPECT_TRUE(rows[3].second.endsWith(QStringLiteral(" ms")));
}

// Without an application there is no pid to ask for a focused element and no bundle ID to learn
// under, but the copy chord needs neither.
TEST_F(SelectionTest, NoFrontmostApplicationStillTriesTheCopy)
{
    frontmost.set(std::nullopt);
    appSelection = QStringLiteral("copied");
    const auto capture = read();
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->bundleID, std::nullopt);
    EXPECT_EQ(diagnostics.ax, QStringLiteral("no value"));
    EXPECT_EQ(diagnostics.appName, QStringLiteral("?"));
    // A successful copy would normally be learned; with no bundle ID there is no key to store it
    // under.
    EXPECT_EQ(store->learnedCount(), 0);
}

// ---- Writing back

struct WriteCase {
    // Each row starts from "Hello world!" with "world" selected and captured through
    // accessibility; arrange then spoils the field, the capture or the services.
    const char *name;
    std::function<void(SelectionTest &, FakeTextElement &, Capture &)> arrange;
    QString result;
    std::optional<CaptureMethod> method;
    QString note;
    // The field as accessibility writes left it. The scripted paste is merely recorded and does
    // not edit the field, so rows that paste still expect "Hello world!".
    QString fieldAfter;
    bool pastes;
    std::optional<AppCapability> learned;
    // Characters kept, then characters asked for. With a limit of 15, the 7 units around "world"
    // leave room for 8: of "wonderful 🌍 place" that is "wonderfu", so {8, 17}. When the text
    // starts with the emoji, which takes two units, the same room holds 7 characters, so {7, 17}.
    std::optional<TextAccess::PartialWrite> partial = std::nullopt;
};

class ReplaceSelectionTest : public SelectionTest, public ::testing::WithParamInterface<WriteCase> {};

// A write through accessibility counts when its effect shows or nothing contradicts it. If nothing
// changed, the paste takes over; if something else changed, neither way is reported and nothing is
// pasted, since a paste would land on top of a half-done write.
TEST_P(ReplaceSelectionTest, WritesThroughAccessibilityOnlyWhenItCanSeeTheResult)
{
    const WriteCase &c = GetParam();
    auto element = field(QStringLiteral("Hello world!"), {6, 5});
    Capture capture = makeCapture(QStringLiteral("world"), CaptureMethod::accessibility, element);
    // Runs after the capture is built, so a row can change both how the field answers writes and
    // what the capture says about its origin.
    c.arrange(*this, *element, capture);

    QString note;
    std::optional<TextAccess::PartialWrite> partial;
    EXPECT_EQ(TextAccess::replaceSelection(*services, capture, c.result, note, &partial), c.method);
    EXPECT_EQ(note, c.note);
    EXPECT_EQ(partial, c.partial);
    EXPECT_EQ(element->text, c.fieldAfter);
    // Compares the whole list, so it catches a missing paste, a needless one and a repeated one
    // alike.
    EXPECT_EQ(pasted, c.pastes ? QStringList{c.result} : QStringList());
    EXPECT_EQ(store->get(editor.bundleID).value_or(AppCapabilities{}).write, c.learned);
    // The user's clipboard comes back after a paste, and is never left changed otherwise.
    EXPECT_TRUE(waitFor([&] { return clipboard.snapshot() == usersClipboard; }));
}

// The start shared by the notes of two rows: one where the paste then succeeds and one where held
// modifiers stop it.
const QString refusedThenPaste = QStringLiteral("the accessibility interface refused (the app does not support the attribute) → paste");
using Write = FakeTextElement::Write;

INSTANTIATE_TEST_SUITE_P(
    Paths, ReplaceSelectionTest,
    ::testing::Values(
        WriteCase{"Verified", [](auto &, auto &, auto &) {}, QStringLiteral("there"), CaptureMethod::accessibility,
                  QStringLiteral("ok"), QStringLiteral("Hello there!"), false, AppCapability::accessibility},
        WriteCase{"LongerTextWithEmoji", [](auto &, auto &, auto &) {}, QStringLiteral("🌍 earth"),
                  CaptureMethod::accessibility, QStringLiteral("ok"), QStringLiteral("Hello 🌍 earth!"), false,
                  AppCapability::accessibility},
        WriteCase{"LengthMatchesWhenNothingCanBeReadBack",
                  [](auto &, auto &f, auto &) { f.readsRanges = false; }, QStringLiteral("planet"),
                  CaptureMethod::accessibility, QStringLiteral("ok"), QStringLiteral("Hello planet!"), false,
                  AppCapability::accessibility},
        WriteCase{"AcceptedButIgnored", [](auto &, auto &f, auto &) { f.write = Write::ignores; },
                  QStringLiteral("there"), CaptureMethod::clipboard,
                  QStringLiteral("the accessibility interface reported success but changed nothing → paste"), QStringLiteral("Hello world!"),
                  true, AppCapability::clipboard},
        WriteCase{"IgnoredAndOnlyTheRangeCanBeSeen",
                  [](auto &, auto &f, auto &) {
                      // Neither the text nor its length can be read back, which leaves the
                      // selection to judge by. The write is still expected to be recognised as
                      // ignored and handed over to the paste.
                      f.write = Write::ignores;
                      f.readsRanges = false;
                      f.reportsLength = false;
                  },
                  QStringLiteral("there"), CaptureMethod::clipboard,
                  QStringLiteral("the accessibility interface reported success but changed nothing → paste"), QStringLiteral("Hello world!"),
                  true, AppCapability::clipboard},
        WriteCase{"Refused", [](auto &, auto &f, auto &) { f.write = Write::refuses; }, QStringLiteral("there"),
                  CaptureMethod::clipboard, refusedThenPaste, QStringLiteral("Hello world!"), true,
                  AppCapability::clipboard},
        WriteCase{"ChangedIntoSomethingElse", [](auto &, auto &f, auto &) { f.write = Write::garbles; },
                  QStringLiteral("there"), std::nullopt,
                  QStringLiteral("the text changed, but the result could not be seen there"),
                  QStringLiteral("Hello #there!"), false, std::nullopt, TextAccess::PartialWrite{0, 5}},
        WriteCase{"WrittenWithSomethingExtra", [](auto &, auto &f, auto &) { f.write = Write::pads; },
                  QStringLiteral("there"), std::nullopt,
                  QStringLiteral("the text changed, but the result could not be seen there"),
                  QStringLiteral("Hello there##!"), false, std::nullopt, TextAccess::PartialWrite{0, 5}},
        // The document changed and nothing contradicts the write: pasting on top would write it twice.
        WriteCase{"SameLengthAndNothingCanBeReadBack",
                  [](auto &, auto &f, auto &) { f.readsRanges = false; }, QStringLiteral("earth"),
                  CaptureMethod::accessibility, QStringLiteral("ok"), QStringLiteral("Hello earth!"), false,
                  AppCapability::accessibility},
        WriteCase{"ChangedAndNothingCanBeReadBackOrMeasured",
                  [](auto &, auto &f, auto &) {
                      // The same two limits as in the ignored case above, but here the write takes
                      // effect. It has to count as done, or the paste would insert the text a
                      // second time.
                      f.readsRanges = false;
                      f.reportsLength = false;
                  },
                  QStringLiteral("there"), CaptureMethod::accessibility, QStringLiteral("ok"),
                  QStringLiteral("Hello there!"), false, AppCapability::accessibility},
        WriteCase{"SameTextWrittenAgain", [](auto &, auto &, auto &) {}, QStringLiteral("world"),
                  CaptureMethod::accessibility, QStringLiteral("ok"), QStringLiteral("Hello world!"), false,
                  AppCapability::accessibility},
        // A field with a length limit keeps the start: pasting would be cut the same way, and is not learned.
        WriteCase{"FieldKeepsOnlyTheStart", [](auto &, auto &f, auto &) { f.maxLength = 15; },
                  QStringLiteral("wonderful 🌍 place"), std::nullopt, QStringLiteral("the field kept 8 of 17 characters"),
                  QStringLiteral("Hello wonderfu!"), false, std::nullopt, TextAccess::PartialWrite{8, 17}},
        WriteCase{"FieldKeepsOnlyTheStartOfATextWithAnEmoji", [](auto &, auto &f, auto &) { f.maxLength = 15; },
                  QStringLiteral("🌍 wonderful place"), std::nullopt, QStringLiteral("the field kept 7 of 17 characters"),
                  QStringLiteral("Hello 🌍 wonde!"), false, std::nullopt, TextAccess::PartialWrite{7, 17}},
        WriteCase{"LearnedPasteOnly",
                  [](auto &t, auto &, auto &) { t.store->recordWrite(AppCapability::clipboard, editor.bundleID); },
                  QStringLiteral("there"), CaptureMethod::clipboard, QStringLiteral("ok"),
                  QStringLiteral("Hello world!"), true, AppCapability::clipboard},
        WriteCase{"ReadByCopy",
                  [](auto &, auto &, auto &c) {
                      // A text that was read by copy is pasted right away. The note is a plain
                      // "ok", because no accessibility attempt came before it that would need
                      // explaining.
                      c.method = CaptureMethod::clipboard;
                      c.element = nullptr;
                  },
                  QStringLiteral("there"), CaptureMethod::clipboard, QStringLiteral("ok"),
                  QStringLiteral("Hello world!"), true, AppCapability::clipboard},
        WriteCase{"RecognisedFromTheScreenLearnsNothing",
                  [](auto &, auto &, auto &c) {
                      // The paste is the same as for a copied text, but the store stays empty:
                      // text recognised from the screen does not show which ways the application
                      // supports.
                      c.method = CaptureMethod::ocr;
                      c.element = nullptr;
                  },
                  QStringLiteral("there"), CaptureMethod::clipboard, QStringLiteral("ok"),
                  QStringLiteral("Hello world!"), true, std::nullopt},
        WriteCase{"RefusedThenModifiersHeld",
                  [](auto &t, auto &f, auto &) {
                      // Both ways fail one after the other, so the note carries both reasons.
                      // Clipboard is not learned, because no paste was sent that could have proved
                      // it.
                      f.write = Write::refuses;
                      t.modifiers.hold(KeyCodes::optionFlag);
                  },
                  QStringLiteral("there"), std::nullopt, refusedThenPaste + QStringLiteral("; Alt is still held down"),
                  QStringLiteral("Hello world!"), false, std::nullopt},
        WriteCase{"PasteCannotBePosted",
                  [](auto &t, auto &, auto &c) {
                      // The chord cannot be sent at all, so there is neither a paste nor anything
                      // to learn, and the user's clipboard still has to come back.
                      t.keys.refuses = true;
                      // The element stays in the capture, yet the field is not written: the method
                      // decides the way, not the presence of an element.
                      c.method = CaptureMethod::clipboard;
                  },
                  QStringLiteral("there"), std::nullopt, QStringLiteral("could not post Ctrl+V"),
                  QStringLiteral("Hello world!"), false, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- The clipboard around synthetic paste

TEST_F(SelectionTest, ARestoreDoesNotUndoWhatTheUserCopiedMeanwhile)
{
    const Capture capture = makeCapture(QStringLiteral("world"), CaptureMethod::clipboard, nullptr);
    QString note;
    ASSERT_EQ(TextAccess::replaceSelection(*services, capture, QStringLiteral("result"), note), CaptureMethod::clipboard);
    const platform::ClipboardSnapshot copiedMeanwhile{{{QStringLiteral("text/plain"), "copied by the user"}}};
    clipboard.copyFromApp(copiedMeanwhile);
    // Three times the delay, with the event loop running, so that a restore still pending would
    // have had its chance to overwrite the copy.
    QTest::qWait(3 * services->timing.restoreDelayMs);
    EXPECT_EQ(clipboard.snapshot(), copiedMeanwhile);
}

TEST_F(SelectionTest, TwoQuickRequestsKeepTheUsersOriginalClipboard)
{
    services->timing.restoreDelayMs = 60000; // the second request comes long before the first restore
    const Capture first = makeCapture(QStringLiteral("one"), CaptureMethod::clipboard, nullptr);
    QString note;
    ASSERT_TRUE(TextAccess::replaceSelection(*services, first, QStringLiteral("result one"), note));

    appSelection = QStringLiteral("two");
    // At this point the clipboard still holds "result one" and its restore is pending. Saving that
    // as the user's content would lose the original for good.
    const auto second = read(true);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text, QStringLiteral("two"));
    // The read puts back the content from before the first request, not the first result it found
    // on the clipboard.
    EXPECT_EQ(clipboard.snapshot(), usersClipboard);

    // Short again, so that the restore after the second paste falls within the wait at the end.
    services->timing.restoreDelayMs = 50;
    note.clear();
    ASSERT_TRUE(TextAccess::replaceSelection(*services, *second, QStringLiteral("result two"), note));
    EXPECT_EQ(pasted, (QStringList{QStringLiteral("result one"), QStringLiteral("result two")}));
    EXPECT_TRUE(waitFor([&] { return clipboard.snapshot() == usersClipboard; }));
}

// ---- Small helpers

TEST_F(TextAccessTest, WaitsForModifiersToBeLetGo)
{
    using KeyCodes::commandFlag, KeyCodes::optionFlag, KeyCodes::controlFlag, KeyCodes::shiftFlag;
    // Each row gives the modifiers held, after how many looks they are let go, and the names
    // expected when the wait gives up. A count of -1 means they stay down, and no value means the
    // way is clear. Names come in a fixed order, Super, Alt, Ctrl, Shift, whatever the order of
    // the flags.
    const struct {
        quint64 held;
        int looks;
        std::optional<QString> expected;
    } cases[] = {
        {0, -1, std::nullopt},
        {controlFlag | optionFlag, 5, std::nullopt},
        {controlFlag, -1, QStringLiteral("Ctrl")},
        {shiftFlag | controlFlag | optionFlag | commandFlag, -1, QStringLiteral("Super+Alt+Ctrl+Shift")},
    };
    for (const auto &c : cases) {
        modifiers.hold(c.held, c.looks);
        EXPECT_EQ(TextAccess::waitForModifiersClear(*services), c.expected) << c.held;
    }
}

TEST_F(TextAccessTest, WindowTitleLosesOnlyALeadingCounter)
{
    // The counter must be digits in brackets at the very first character; it goes together with
    // the spaces after it. It is removed once, so "(1)(2) Twice" keeps "(2)", and a title that is
    // nothing but a counter becomes empty.
    const std::pair<const char *, const char *> cases[] = {
        {"(3) Inbox", "Inbox"},         {"(12)   Mail — Work", "Mail — Work"}, {"Inbox (3)", "Inbox (3)"},
        {"(x) Notes", "(x) Notes"},     {" (3) Spaced", " (3) Spaced"},       {"(7)", ""},
        {"(1)(2) Twice", "(2) Twice"},
    };
    for (const auto &[title, expected] : cases)
        EXPECT_EQ(TextAccess::withoutCounterPrefix(QString::fromUtf8(title)), QString::fromUtf8(expected)) << title;

    // The title read from the window goes through the same removal. It is given just for the
    // process in front: another pid yields no value rather than a title that belongs to someone
    // else.
    frontmost.set(editor, QStringLiteral("(4) Draft"));
    EXPECT_EQ(TextAccess::focusedWindowTitle(*services, editor.pid), QStringLiteral("Draft"));
    EXPECT_EQ(TextAccess::focusedWindowTitle(*services, editor.pid + 1), std::nullopt);
}

// The raw names are checked in both directions, so changing one breaks the test instead of
// silently making text written with the old name undecodable.
TEST(CaptureMethodTest, RawValuesRoundTripAndNothingElseDecodes)
{
    for (auto [method, raw] : {std::pair{CaptureMethod::accessibility, "AX"}, std::pair{CaptureMethod::clipboard, "Clipboard"},
                               std::pair{CaptureMethod::ocr, "OCR"}}) {
        EXPECT_EQ(input::rawValue(method), QLatin1String(raw));
        EXPECT_EQ(input::captureMethodFrom(QLatin1String(raw)), method);
    }
    // Decoding is exact: another case, a trailing space, the enumerator's own name and the empty
    // string all give no value.
    for (const char *other : {"ax", "accessibility", "", "Clipboard "})
        EXPECT_EQ(input::captureMethodFrom(QLatin1String(other)), std::nullopt) << other;
}

TEST_F(TextAccessTest, DiagnosticsRowsFollowTheSource)
{
    CaptureDiagnostics selection;
    // Adds a row of its own between the clipboard and the time.
    selection.secureInput = true;
    selection.totalMs = 42;
    QStringList labels;
    for (const auto &row : selection.rows())
        labels << row.first;
    EXPECT_EQ(labels, (QStringList{"app", "accessibility", "clipboard", "secure input", "time"}));
    EXPECT_EQ(selection.rows()[1].second, QStringLiteral("not tried"));
    EXPECT_EQ(selection.rows().back().second, QStringLiteral("42 ms"));

    // Has to come before the next diagnostics object is made: nothing here assigns its ocr text,
    // yet that text is expected in Vietnamese.
    Language::setResolved(Language::vietnamese);
    CaptureDiagnostics screen;
    // For a screen source, one OCR row takes the place of the accessibility and clipboard rows.
    // The time label is translated, while "app" and "OCR" stay as they are.
    screen.source = TextSource::ocr;
    labels.clear();
    for (const auto &row : screen.rows())
        labels << row.first;
    EXPECT_EQ(labels, (QStringList{"app", "OCR", QStringLiteral("thời gian")}));
    EXPECT_EQ(screen.ocr, QStringLiteral("chưa thử"));
    // The language outlives this test, and others compare English wording. The checks above are
    // EXPECTs, which do not return early, so this line is reached even when one of them fails.
    Language::setResolved(Language::english);
}

} // namespace
