/*
 * Tests the panel that records a new shortcut and the number field for timings. Key presses go
 * straight into a TriggerRecorder, and the panel, which watches that recorder while visible, takes
 * the captured trigger, emits it and returns to idle. The timing tests type into a field's editor,
 * press Return and compare the committed signal, the value and the text. Those texts depend on the
 * default locale, so the tests set it first and leave the C locale behind.
 */
#include "design/containers.h"
#include "input/triggerrecorder.h"
#include "model/language.h"
#include "platform/keycodes.h"
#include "settings/shortcuts/recorderpanel.h"
#include "settings/shortcuts/timingfield.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform::KeyCodes;
using settings::RecorderPanel;
using settings::TimingField;

namespace {

// Key codes as handleKeyDown() takes them. In these tests kK with Control and Option is accepted,
// kC with Control is refused as reserved, and kEsc cancels.
constexpr quint16 kC = 8, kK = 40, kEsc = 53;

const Trigger original = Trigger::modifierDoubleTap({ModifierKind::option, ModifierSide::left});
const Trigger ctrlAltK = Trigger::keyCombo(kK, {ModifierKind::control, ModifierKind::option});

const QString defaultHint =
    QStringLiteral("Press a combination, hold a modifier, or tap it twice — the app works out which you did.");

// The recorder is declared before the panel that takes it, so it is built first and destroyed
// last. Its clock reads now, which stays 0 unless a test moves it.
class RecorderPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language is shared by the whole process, so the earlier value is kept and put back
        // in TearDown.
        saved = Language::resolved();
        Language::setResolved(Language::english);
        panel.show();
        QObject::connect(&panel, &RecorderPanel::triggerRecorded, [this](const Trigger &t) { recorded.push_back(t); });
    }
    void TearDown() override { Language::setResolved(saved); }

    qint64 now = 0;
    input::TriggerRecorder recorder{[this] { return now; }};
    RecorderPanel panel{original, recorder};
    std::vector<Trigger> recorded;
    Language::Value saved = Language::english;
};

} // namespace

TEST_F(RecorderPanelTest, RecordsACombinationIntoTheBindingAndReturnsToIdle)
{
    EXPECT_EQ(panel.caption(), QStringLiteral("Shortcuts"));
    EXPECT_EQ(panel.recordButton()->text(), QStringLiteral("Record a new key"));
    EXPECT_EQ(panel.recordButton()->accessibleName(), QStringLiteral("Record a new key"));
    EXPECT_EQ(panel.hintText(), defaultHint);

    panel.recordButton()->click();
    ASSERT_TRUE(recorder.isRecording());
    EXPECT_EQ(panel.caption(), QStringLiteral("Listening for keys"));
    EXPECT_EQ(panel.recordButton()->text(), QStringLiteral("Esc to cancel"));
    EXPECT_EQ(panel.hintText(), recorder.hint());
    EXPECT_DOUBLE_EQ(panel.capsOpacity(), 0.35);

    // The key press is handled before the call returns, so the signal, the trigger and the idle
    // texts can be checked without waiting.
    recorder.handleKeyDown(kK, controlFlag | optionFlag);
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded.front(), ctrlAltK);
    EXPECT_EQ(panel.trigger(), ctrlAltK);
    EXPECT_FALSE(recorder.isRecording());
    // The panel must empty the capture once it has taken it, or the same trigger could be taken
    // twice.
    EXPECT_FALSE(recorder.captured().has_value());
    EXPECT_EQ(panel.caption(), QStringLiteral("Shortcuts"));
    EXPECT_EQ(panel.recordButton()->text(), QStringLiteral("Record a new key"));
    EXPECT_EQ(panel.hintText(), defaultHint);
    EXPECT_DOUBLE_EQ(panel.capsOpacity(), 1);

    // The same trigger again is still a recording: the binding is written again and `captured` emptied.
    panel.recordButton()->click();
    recorder.handleKeyDown(kK, controlFlag | optionFlag);
    EXPECT_EQ(recorded.size(), 2);
    EXPECT_FALSE(recorder.captured().has_value());
}

TEST_F(RecorderPanelTest, EscapeOrTheButtonStopWithoutChangingTheTrigger)
{
    // Two ways to stop are tried in turn, the Esc key and a second click on the button. Neither
    // may emit a trigger.
    panel.recordButton()->click();
    recorder.handleKeyDown(kEsc, 0);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(panel.hintText(), defaultHint);

    panel.recordButton()->click();
    ASSERT_TRUE(recorder.isRecording());
    panel.recordButton()->click();
    EXPECT_FALSE(recorder.isRecording());

    EXPECT_EQ(recorded.size(), 0);
    EXPECT_EQ(panel.trigger(), original);
}

TEST_F(RecorderPanelTest, AReservedCombinationShowsItsHintAndIsRefused)
{
    panel.recordButton()->click();
    recorder.handleKeyDown(kC, controlFlag);
    // A refusal does not end the recording, so the user can try another combination at once. That
    // is why the test has to stop the recorder itself.
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_TRUE(panel.hintText().startsWith(QStringLiteral("The desktop or other apps already use this")));
    EXPECT_EQ(recorded.size(), 0);
    recorder.stop();
}

TEST_F(RecorderPanelTest, ARefusedStartStaysIdleAndSaysWhy)
{
    // The recorder asks this hook before it starts; answering false makes the start fail, and the
    // panel must explain that in its hint.
    recorder.canRecord = [] { return false; };
    panel.recordButton()->click();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(panel.caption(), QStringLiteral("Shortcuts"));
    EXPECT_TRUE(panel.hintText().startsWith(QStringLiteral("Can't record right now")));
}

TEST_F(RecorderPanelTest, APanelOffScreenLeavesTheRecordingAlone)
{
    // A hidden panel must not claim a recording started elsewhere. The capture stays in the
    // recorder for whoever did start it.
    panel.hide();
    recorder.start();
    recorder.handleKeyDown(kK, controlFlag | optionFlag);
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(panel.trigger(), original);
    EXPECT_TRUE(recorder.captured().has_value());
}

TEST_F(RecorderPanelTest, APanelOpenedDuringARecordingTakesWhatIsCaptured)
{
    // A second recorder keeps the fixture's own panel out of this, so only the later panel can
    // react. It has to pick up the running state when shown, as it missed the start.
    input::TriggerRecorder shared([] { return 0; });
    shared.start();
    RecorderPanel later(original, shared);
    later.show();
    EXPECT_EQ(later.caption(), QStringLiteral("Listening for keys"));
    int laterRecorded = 0;
    QObject::connect(&later, &RecorderPanel::triggerRecorded, [&] { ++laterRecorded; });
    shared.handleKeyDown(kK, controlFlag | optionFlag);
    EXPECT_EQ(later.trigger(), ctrlAltK);
    EXPECT_EQ(laterRecorded, 1);
}

// ---------------------------------------------------------------------------------------------------------------

namespace {

// One row: the stored value, its range, the typed text, and what should be committed and shown.
// The last two differ in kind, since a rejected text commits nothing but still leaves the stored
// value on show.
struct TimingCase {
    const char *name;
    int stored;
    int minimum, maximum;
    QString typed;
    std::optional<int> committed; // none: nothing is committed
    int shownValue;
};

class TimingFieldTest : public ::testing::TestWithParam<TimingCase> {
protected:
    // The grouped case needs a locale that uses the comma for thousands, and the expected text is
    // formatted with the same default locale.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST_P(TimingFieldTest, CommitsClampedNumbersAndRestoresAnythingElse)
{
    const TimingCase &c = GetParam();
    TimingField field(QStringLiteral("Hold threshold"), c.stored, c.minimum, c.maximum);
    QSignalSpy committed(&field, &TimingField::committed);
    field.editor()->selectAll();
    QTest::keyClicks(field.editor(), c.typed);
    QTest::keyClick(field.editor(), Qt::Key_Return);
    if (c.committed) {
        // Exactly one signal is expected, although Return in a QLineEdit can raise both
        // returnPressed and editingFinished.
        ASSERT_EQ(committed.size(), 1);
        EXPECT_EQ(committed.first().first().toInt(), *c.committed);
    } else {
        EXPECT_EQ(committed.size(), 0);
    }
    EXPECT_EQ(field.value(), c.shownValue);
    EXPECT_EQ(field.editor()->text(), QLocale().toString(c.shownValue));
    EXPECT_GT(field.value(), 0);
}

// Numbers outside the range move to the nearer bound: 50 in 100–1500 gives 100, and a number too
// large for an int still gives 10000. In the empty case no key is typed, so the selected 300 stays
// and Return commits nothing. The lambda turns each name into part of the test's name, so names
// must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Ranges, TimingFieldTest,
    ::testing::Values(TimingCase{"below", 300, 100, 1500, QStringLiteral("50"), 100, 100},
                      TimingCase{"above", 3000, 500, 10000, QStringLiteral("25000"), 10000, 10000},
                      TimingCase{"huge", 3000, 500, 10000, QStringLiteral("99999999999999"), 10000, 10000},
                      TimingCase{"zero", 350, 150, 1000, QStringLiteral("0"), 150, 150},
                      TimingCase{"negative", 350, 150, 1000, QStringLiteral("-20"), 150, 150},
                      TimingCase{"inside", 350, 150, 1000, QStringLiteral("420"), 420, 420},
                      TimingCase{"grouped", 3000, 500, 10000, QStringLiteral("4,500"), 4500, 4500},
                      TimingCase{"letters", 300, 100, 1500, QStringLiteral("abc"), std::nullopt, 300},
                      TimingCase{"empty", 300, 100, 1500, QString(), std::nullopt, 300}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TimingField, ShowsTheLocaleGroupingAndAStoredOutOfRangeValueAsItIs)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TimingField field(QStringLiteral("Wait for next key"), 3000, 500, 10000);
    EXPECT_EQ(field.editor()->text(), QStringLiteral("3,000"));
    EXPECT_EQ(field.editor()->accessibleName(), QStringLiteral("Wait for next key"));
    // The stored 50 is below the minimum of 100, yet it is shown unchanged: clamping belongs to
    // committing an edit, not to loading. Merely visiting the field must not rewrite the user's
    // setting.
    TimingField stored(QStringLiteral("Hold threshold"), 50, 100, 1500);
    QSignalSpy committed(&stored, &TimingField::committed);
    EXPECT_EQ(stored.editor()->text(), QStringLiteral("50"));
    // Leaving the field without an edit commits nothing.
    emit stored.editor()->editingFinished();
    EXPECT_EQ(committed.size(), 0);
    EXPECT_EQ(stored.value(), 50);
    QLocale::setDefault(QLocale::c());
}
