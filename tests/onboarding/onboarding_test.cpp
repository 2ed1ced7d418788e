/*
 * Runs the onboarding walkthrough through its real window and buttons, with fake system
 * permissions in place of the session's own, and checks which page it opens on, what it stores,
 * when Next is allowed and what each way of closing leaves behind. Most cases write a resume step
 * to UserDefaults, call open() and then click. The current page lives in the OnboardingState
 * singleton, shared by window, view and tests, so the stored step and the permissions have to be
 * set before opening. Clicks change the page through the event loop, so results are awaited with
 * settleOn() or waitFor(). Flags, language, palette and environment variables are process-wide and
 * are put back afterwards.
 */
#include "design/buttons.h"
#include "design/containers.h"
#include "design/controls.h"
#include "design/motion.h"
#include "design/palette.h"
#include "input/triggerrecorder.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "model/profession.h"
#include "onboarding/onboardingpieces.h"
#include "onboarding/onboardingstate.h"
#include "onboarding/onboardingview.h"
#include "onboarding/onboardingwindow.h"
#include "onboarding/permissionpage.h"
#include "onboarding/rolepage.h"
#include "platform/fake/fakemachinecrypto.h"
#include "platform/fake/fakesystempermissions.h"
#include "platform/launchatlogin.h"
#include "platform/userdefaults.h"
#include "providers/providersconfig.h"
#include "providers/secrets.h"
#include "settings/settingsstore.h"
#include "support/settingshometest.h"
#include "support/tabround.h"
#include "support/waitfor.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include <algorithm>

using onboarding::OnboardingState;
using onboarding::OnboardingView;
using onboarding::OnboardingWindow;
namespace UserDefaults = platform::UserDefaults;
namespace Key = platform::DefaultsKey;

namespace {

// Holds the fakes and the controller under test. The window sees later changes to `permissions`,
// so a test can flip a flag while it is open.
class OnboardingTest : public SettingsHomeTest {
protected:
    // The two window flags are static and would carry over from the test before. Trust is on by
    // default, because without it no page after the permission page can be opened.
    void SetUp() override
    {
        SettingsHomeTest::SetUp();
        OnboardingWindow::isTryStepShowing = false;
        OnboardingWindow::isTerminating = false;
        permissions.accessibility = true;
    }
    void TearDown() override
    {
        // The controller was built on `store`, which belongs to the base fixture, so it goes
        // before the base is torn down.
        controller.reset();
        OnboardingWindow::isTerminating = false;
        // Motion is a process-wide setting; left reduced, it would change how later tests animate.
        design::Motion::setReduceMotion(false);
        SettingsHomeTest::TearDown();
    }

    // The new controller is constructed before the assignment destroys an old one, so tests that
    // open twice reset `controller` first to keep the two from overlapping.
    OnboardingWindow &open()
    {
        controller = std::make_unique<OnboardingWindow>(store, permissions);
        // Set before show(), so that no close can go uncounted.
        controller->onClose = [this] { ++closes; };
        controller->show();
        return *controller;
    }
    // Dereferences without a check: call it only while the window is open.
    OnboardingView &view() { return *controller->view(); }
    // Null once the window has been closed, which is how the tests tell that it is gone.
    QWidget *window() { return controller->window(); }
    static int page() { return OnboardingState::shared().page(); }
    // Empty when no step is stored, so comparing it with a number also fails if the key is absent.
    static std::optional<int> storedStep() { return OnboardingWindow::resumeStep(); }
    /// Waits for a page change made through the event loop and for its slide to end.
    static bool settleOn(int target)
    {
        // Both conditions are needed: the page number may already be the new one while the slide
        // is still running.
        return waitFor([&] { return page() == target && design::Motion::isSettled(); });
    }
    static void pressReturn(QWidget *widget)
    {
        // Delivered straight to the widget and handled before sendEvent() returns, so neither
        // keyboard focus nor an active window is needed.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
    }
    // Asks whether the widget is hidden inside the window, whatever the state of the window itself
    // on the screen.
    bool visible(QWidget *widget) { return widget->isVisibleTo(window()); }

    // Declared before `controller`, which uses it, so it is destroyed after it.
    platform::FakeSystemPermissions permissions;
    // Backs the Secrets object of the readiness test.
    platform::FakeMachineCrypto crypto;
    std::unique_ptr<OnboardingWindow> controller;
    // Handed to the views that tests build directly, without a controller.
    onboarding::TemplateChoice choice;
    // Counts over the whole test, across every controller that open() makes.
    int closes = 0;
};

// The start page comes from the stored number, clamped to the existing pages, and then from the
// trust: without it, any page past the permission page falls back to page 1.
TEST_F(OnboardingTest, StartPageFollowsTheResumeStepAndTheTrust)
{
    struct Case {
        // No value means the key is removed; a QVariant lets a row store something that is not a
        // number.
        std::optional<QVariant> stored;
        bool trusted;
        int expected;
    };
    // For example, 9 is clamped to 4 with trust, but opens on 1 without it; -3 becomes 0 either
    // way, and a text that is no number counts as 0.
    const QList<Case> cases{
        {std::nullopt, true, 0},  {std::nullopt, false, 0}, {0, true, 0},  {0, false, 0},  {1, true, 1},
        {1, false, 1},           {2, true, 2},             {2, false, 1}, {3, true, 3},  {3, false, 1},
        {4, true, 4},            {4, false, 1},            {9, true, 4},  {9, false, 1}, {-3, true, 0},
        {-3, false, 0},          {QStringLiteral("three"), true, 0},
    };
    for (const Case &c : cases) {
        const QString label = (c.stored ? c.stored->toString() : QStringLiteral("absent"))
                              + (c.trusted ? QStringLiteral(" trusted") : QStringLiteral(" untrusted"));
        if (c.stored)
            UserDefaults::setValue(Key::onboardingResumeStep, *c.stored);
        else
            UserDefaults::remove(Key::onboardingResumeStep);
        // Has to be set before open(), since the start page is chosen from it there.
        permissions.accessibility = c.trusted;
        open();
        EXPECT_EQ(page(), c.expected) << label.toStdString();
        // The page opened on is what is stored, clamped values included.
        EXPECT_EQ(storedStep(), c.expected) << label.toStdString();
        // True just for the rows that land on the last page, such as 4 or 9 with trust.
        EXPECT_EQ(OnboardingWindow::isTryStepShowing, c.expected == OnboardingState::tryIt) << label.toStdString();
        // Closed down before the next row writes its step, so that no old window is around while
        // the key changes.
        controller.reset();
    }
}

// Later means "not now": it marks the setup as postponed, drops the stored step and closes the
// window, but the controller stays usable and can show a window again.
TEST_F(OnboardingTest, LaterPutsOffHidesAndForgetsTheResumeStep)
{
    UserDefaults::setValue(Key::onboardingResumeStep, 4);
    open();
    ASSERT_TRUE(OnboardingWindow::isTryStepShowing);
    // A QPointer turns null when its widget is deleted. window() is null right after the click, so
    // it could not show whether the old widget was really freed.
    const QPointer<QWidget> shown = window();
    view().laterButton()->click();
    EXPECT_TRUE(UserDefaults::boolean(Key::onboardingSnoozed));
    EXPECT_FALSE(storedStep());
    EXPECT_FALSE(OnboardingWindow::isTryStepShowing);
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(waitFor([&] { return shown.isNull(); })) << "the closed window gives its memory back";

    // Shown again: a new window on the same page; the step is stored again only at the next page change.
    controller->show();
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(page(), 4);
    EXPECT_TRUE(OnboardingWindow::isTryStepShowing);
    EXPECT_FALSE(storedStep());
}

TEST_F(OnboardingTest, LaterStopsAKeyRecording)
{
    auto &recorder = input::TriggerRecorder::shared();
    // Lets the recorder start here whatever the session offers.
    recorder.canRecord = [] { return true; };
    open();
    recorder.start();
    // Without this check the later EXPECT_FALSE would also pass for a recording that never began.
    ASSERT_TRUE(recorder.isRecording());
    view().laterButton()->click();
    EXPECT_FALSE(recorder.isRecording());
    // The recorder is a singleton, so the hook would otherwise stay in force for later tests.
    recorder.canRecord = nullptr;
}

// Closing by the window's own button says nothing about postponing, so the key keeps its value or
// its absence. The resume step is still forgotten, as with Later.
TEST_F(OnboardingTest, TheCloseButtonLeavesThePostponementAsItWas)
{
    // Absent, true and false are three separate states here: a plain boolean cannot tell an absent
    // key from a stored false, hence the contains() check below.
    for (const std::optional<bool> before : {std::optional<bool>(), std::optional(true), std::optional(false)}) {
        if (before)
            UserDefaults::setValue(Key::onboardingSnoozed, *before);
        else
            UserDefaults::remove(Key::onboardingSnoozed);
        open();
        window()->close();
        EXPECT_EQ(window(), nullptr);
        EXPECT_EQ(UserDefaults::contains(Key::onboardingSnoozed), before.has_value());
        if (before) {
            EXPECT_EQ(UserDefaults::boolean(Key::onboardingSnoozed), *before);
        }
        EXPECT_FALSE(storedStep());
        controller.reset();
    }
    // One close for each pass; destroying the controller afterwards adds none.
    EXPECT_EQ(closes, 3);
}

TEST_F(OnboardingTest, AQuitInTheMiddleKeepsTheResumeStep)
{
    UserDefaults::setValue(Key::onboardingResumeStep, 3);
    open();
    // This flag is what makes the difference: the same close() without it forgets the step.
    OnboardingWindow::isTerminating = true;
    window()->close();
    EXPECT_EQ(storedStep(), 3);
    // The next launch opens there.
    EXPECT_TRUE(OnboardingWindow::opensAtLaunch(true));
    // Destroyed as a quit would do, so that the second open() starts from what was stored.
    controller.reset();
    open();
    EXPECT_EQ(page(), 3);
}

// Done saves the store, registers the login item, clears the postponement and closes. The second
// half repeats it with open at login turned off, which has to undo the registration.
TEST_F(OnboardingTest, DoneSavesTheStoreRegistersTheLoginItemAndEndsThePostponement)
{
    UserDefaults::setValue(Key::onboardingSnoozed, true);
    UserDefaults::setValue(Key::onboardingResumeStep, 4);
    open();
    const Preset added = store.addPreset(); // an unsaved edit, as the settings window would leave one
    // Makes sure that the registration seen after the click is the work of Done.
    ASSERT_FALSE(platform::LaunchAtLogin::enabled());
    ASSERT_TRUE(view().doneButton()->isVisibleTo(window()));
    EXPECT_FALSE(view().nextButton()->isVisibleTo(window()));
    view().doneButton()->click();
    EXPECT_TRUE(platform::LaunchAtLogin::enabled());
    EXPECT_FALSE(store.isDirty());
    // A separate store that reads the file, so the check covers what was written and not what
    // `store` has in memory.
    PresetStore onDisk;
    onDisk.load();
    EXPECT_TRUE(onDisk.byID(added.id).has_value());
    EXPECT_FALSE(UserDefaults::boolean(Key::onboardingSnoozed));
    // The key is written as false and not removed: the user's earlier postponement is answered,
    // not forgotten.
    EXPECT_TRUE(UserDefaults::contains(Key::onboardingSnoozed));
    EXPECT_EQ(window(), nullptr);
    EXPECT_FALSE(storedStep());
    EXPECT_EQ(closes, 1);

    // Open at login turned off while registered: unregistered.
    OnboardingState::shared().setOpenAtLogin(false);
    // No step is stored any more, but the shared state is still on the last page, so the Done
    // button is there to click.
    controller->show();
    view().doneButton()->click();
    EXPECT_FALSE(platform::LaunchAtLogin::enabled());
    // Lives in the shared state, so later tests would inherit the choice.
    OnboardingState::shared().setOpenAtLogin(true);
}

// A failed save has to stop Done before it ends the postponement or closes, so that the edits and
// the way back to them are both kept.
TEST_F(OnboardingTest, DoneThatCannotSaveKeepsTheWalkthroughOpenAndSaysWhy)
{
    UserDefaults::setValue(Key::onboardingSnoozed, true);
    UserDefaults::setValue(Key::onboardingResumeStep, 4);
    open();
    // Gives the save something to write to the providers file; the test needs that write to be
    // attempted.
    store.addProvider(ProviderTemplate::openAI);
    // A folder in the file's place: the rows cannot be written.
    QFile::remove(ProvidersConfig::url());
    // mkpath() could not make a folder while a file held the name, so the file is removed first.
    ASSERT_TRUE(QDir().mkpath(ProvidersConfig::url()));
    view().doneButton()->click();
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(closes, 0);
    // The message has to name the file that failed, so that the user knows what to put right.
    EXPECT_TRUE(view().failureText().contains(QStringLiteral("providers.json"))) << view().failureText().toStdString();
    EXPECT_TRUE(UserDefaults::boolean(Key::onboardingSnoozed)) << "the setup is not done";
    // Still dirty, so the second click has the same edits to save.
    EXPECT_TRUE(store.isDirty());

    // Once the file can be written, Done finishes.
    ASSERT_TRUE(QDir(ProvidersConfig::url()).removeRecursively());
    // The same window and the same edits: a failed attempt leaves nothing that blocks a new one.
    view().doneButton()->click();
    EXPECT_EQ(window(), nullptr);
    EXPECT_FALSE(store.isDirty());
    EXPECT_FALSE(UserDefaults::boolean(Key::onboardingSnoozed));
}

// Unlike a failed save, a login item that cannot be written does not hold the user back: the save,
// the end of the postponement and the closing still happen.
TEST_F(OnboardingTest, DoneFinishesWhenTheLoginItemCannotBeRegistered)
{
    // A file where the autostart folder belongs: the entry cannot be written.
    writeFile(QFileInfo(platform::LaunchAtLogin::entryPath()).path(), "not a folder");
    UserDefaults::setValue(Key::onboardingResumeStep, 4);
    open();
    const Preset added = store.addPreset();
    view().doneButton()->click();
    EXPECT_FALSE(platform::LaunchAtLogin::enabled());
    // The window is gone by now, so the log is where the failure can be found.
    EXPECT_FALSE(logLines().isEmpty());
    EXPECT_FALSE(store.isDirty());
    PresetStore onDisk;
    onDisk.load();
    EXPECT_TRUE(onDisk.byID(added.id).has_value());
    EXPECT_FALSE(UserDefaults::boolean(Key::onboardingSnoozed));
    EXPECT_EQ(window(), nullptr);
}

TEST_F(OnboardingTest, ShowingAgainReloadsOnlyAStoreWithoutUnsavedEdits)
{
    open();
    window()->close();
    // Made while the window is closed, so that the show() below is the moment at which a reload
    // would throw it away.
    const Preset added = store.addPreset();
    controller->show();
    EXPECT_TRUE(store.isDirty());
    EXPECT_EQ(store.presets().last().id, added.id);
}

// Walks from the first page to the third and back, with the trust missing at first. The permission
// page is the gate: Next stays disabled there until a poll finds the trust.
TEST_F(OnboardingTest, NextWaitsOnThePermissionPageUntilThePollSeesTheTrust)
{
    permissions.accessibility = false;
    open();
    ASSERT_EQ(page(), 0);
    EXPECT_FALSE(visible(view().backButton()));
    view().nextButton()->click();
    ASSERT_TRUE(settleOn(OnboardingState::permission));
    EXPECT_EQ(storedStep(), 1);
    EXPECT_TRUE(visible(view().backButton()));
    EXPECT_FALSE(view().nextButton()->isEnabled());
    EXPECT_EQ(view().nextButton()->toolTip(), QStringLiteral("The shortcuts need X11 input to continue."));
    // Return on the view acts as Next, so it has to respect the disabled button too.
    pressReturn(&view());
    // Page changes come through the event loop, so a wrong one needs time to show before the page
    // is checked.
    QTest::qWait(50);
    EXPECT_EQ(page(), OnboardingState::permission);

    permissions.accessibility = true;
    // Called directly, so that the checks below need not wait for the timer.
    view().pollPermissions();
    EXPECT_TRUE(view().nextButton()->isEnabled());
    EXPECT_TRUE(view().nextButton()->toolTip().isEmpty());
    EXPECT_TRUE(view().permissionPage()->inputCard()->isGranted());

    // The same key press that was refused above now moves on, which shows that it was the missing
    // trust that stopped it.
    pressReturn(&view());
    ASSERT_TRUE(settleOn(OnboardingState::source));
    view().backButton()->click();
    ASSERT_TRUE(settleOn(OnboardingState::permission));
    view().backButton()->click();
    ASSERT_TRUE(settleOn(OnboardingState::start));
    EXPECT_FALSE(visible(view().backButton()));
}

// Here nobody calls pollPermissions(): the open page has to notice the change by itself, in both
// directions.
TEST_F(OnboardingTest, ThePollFollowsTheTrustWithinASecond)
{
    permissions.accessibility = false;
    UserDefaults::setValue(Key::onboardingResumeStep, 1);
    open();
    ASSERT_FALSE(view().nextButton()->isEnabled());
    permissions.accessibility = true;
    EXPECT_TRUE(waitFor([&] { return view().nextButton()->isEnabled(); }));
    // Taken away again: reflected the same way.
    permissions.accessibility = false;
    EXPECT_TRUE(waitFor([&] { return !view().nextButton()->isEnabled(); }));
}

TEST_F(OnboardingTest, TheTryStepFlagFollowsThePage)
{
    UserDefaults::setValue(Key::onboardingResumeStep, 3);
    // Opens on the role page, one step before the try page, so that one click on Next and one on
    // Back cross the boundary that the flag follows.
    open();
    EXPECT_FALSE(OnboardingWindow::isTryStepShowing);
    view().nextButton()->click();
    ASSERT_TRUE(settleOn(OnboardingState::tryIt));
    EXPECT_TRUE(OnboardingWindow::isTryStepShowing);
    EXPECT_EQ(view().stepRail()->current(), 4);
    view().backButton()->click();
    ASSERT_TRUE(settleOn(OnboardingState::role));
    EXPECT_FALSE(OnboardingWindow::isTryStepShowing);
    // The shell's jump to the connect-AI page moves the open window too.
    OnboardingState::shared().setPage(OnboardingState::source);
    // Checked without settleOn(): the stored step and the rail follow setPage() at once, before
    // control returns to the event loop.
    EXPECT_EQ(storedStep(), 2);
    EXPECT_EQ(view().stepRail()->current(), 2);
}

// Next depends on X11 input alone. Text access is optional: in the second row it is missing, yet
// Next is enabled and no notice is shown.
TEST_F(OnboardingTest, ThePermissionPageShowsWhatTheSessionGrants)
{
    const struct {
        const char *what;
        bool input;
        bool x11;
        bool bus;
        // Part of the expected text, not the whole of it.
        const char *notice; // empty: none
    } cases[] = {
        {"X11 with text access", true, true, true, ""},
        {"X11 without text access", true, true, false, ""},
        {"X11 without XTEST", false, true, true, "lacks the XTEST or XInput 2 extension"},
        {"Wayland without X11", false, false, false, "shortcuts cannot work here"},
    };
    UserDefaults::setValue(Key::onboardingResumeStep, 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        permissions.accessibility = c.input;
        permissions.x11 = c.x11;
        permissions.assistiveText = c.bus;
        // A view built without a controller takes its page from the shared state, so the page is
        // set before the view is made.
        OnboardingState::shared().setPage(OnboardingState::permission);
        // The three callbacks are empty because this test presses no button that should reach
        // them.
        onboarding::OnboardingView shown(store, permissions, {[] {}, [] {}, [] {}}, choice);
        shown.show();
        onboarding::PermissionPage *page = shown.permissionPage();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->inputCard()->isGranted(), c.input);
        // Nothing on this page can grant X11 input.
        EXPECT_EQ(page->inputCard()->actionButton(), nullptr);
        EXPECT_EQ(page->textCard()->isGranted(), c.bus);
        // The button turns text access on, so it is offered just while that is off.
        EXPECT_EQ(page->textCard()->actionButton()->isVisibleTo(page), !c.bus);
        EXPECT_EQ(shown.nextButton()->isEnabled(), c.input);
        const QString notices = page->shownNotices();
        // Tests the first character, which is the terminator in an empty text.
        if (*c.notice)
            EXPECT_TRUE(notices.contains(QString::fromLatin1(c.notice))) << notices.toStdString();
        else
            EXPECT_TRUE(notices.isEmpty()) << notices.toStdString();
        // These words belong to steps that do not exist here. findChildren() returns hidden labels
        // as well, so they are kept out of notices that this row does not show, too.
        for (const QString &word : {QStringLiteral("Allow"), QStringLiteral("restart Tavrenix"),
                                    QStringLiteral("System Settings"), QStringLiteral("no relaunch")})
            for (const QLabel *label : page->findChildren<QLabel *>())
                EXPECT_FALSE(label->text().contains(word)) << label->text().toStdString();
    }
}

// Compares the pixels around the card between two views that differ in the trust alone. A shadow
// cut off at the card or at the page's edge would leave the pixels equal.
TEST_F(OnboardingTest, AGrantedPermissionCardCastsAnAccentShadowBeyondThePageEdge)
{
    // Without animation the grabbed image shows the final look and not a stage on the way to it.
    design::Motion::setReduceMotion(true);
    // Keeps the other card the same in both images, so that it cannot cause the difference.
    permissions.assistiveText = false;
    // The page colour just below the shortcuts card and just left of it, past the page's edge.
    const auto around = [this](bool granted) {
        permissions.accessibility = granted;
        OnboardingState::shared().setPage(OnboardingState::permission);
        onboarding::OnboardingView shown(store, permissions, {[] {}, [] {}, [] {}}, choice);
        // One fixed size, so that both images are sampled at the same places.
        shown.resize(720, 540);
        shown.show();
        EXPECT_TRUE(waitFor(design::Motion::isSettled));
        QWidget *card = shown.permissionPage()->inputCard();
        EXPECT_EQ(shown.permissionPage()->inputCard()->isGranted(), granted);
        const QImage image = shown.grab().toImage();
        // For a card of 400 by 60 the points are (200, 64) and (-6, 38) in its own coordinates.
        // Both lie outside it, so they are mapped to the whole view, whose image is the one
        // sampled.
        return std::pair{image.pixelColor(card->mapTo(&shown, QPoint(card->width() / 2, card->height() + 4))),
                         image.pixelColor(card->mapTo(&shown, QPoint(-6, card->height() / 2 + 8)))};
    };
    const auto [plainBelow, plainBeside] = around(false);
    const auto [shadowedBelow, shadowedBeside] = around(true);
    EXPECT_NE(shadowedBelow, plainBelow);
    EXPECT_NE(shadowedBeside, plainBeside);
    // Tinted by the accent, a blue: its blue outweighs its red more than the plain page's does.
    EXPECT_GT(shadowedBelow.blue() - shadowedBelow.red(), plainBelow.blue() - plainBelow.red());
}

TEST_F(OnboardingTest, PageTitlesAreHeavyNotBlack)
{
    const onboarding::Heading heading(QStringLiteral("Title"), QStringLiteral("Subtitle"));
    const auto labels = heading.findChildren<QLabel *>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.first()->text(), QStringLiteral("Title"));
    // ExtraBold is one step below Black, the heaviest named weight in Qt.
    EXPECT_EQ(labels.first()->font().weight(), QFont::ExtraBold);
}

// One press asks the system to switch the bus on, and the card shows the outcome at once: success
// adds a hint about restarting, failure adds a notice and leaves the button in place.
TEST_F(OnboardingTest, TurnOnSwitchesTheAccessibilityBusOnAndSaysWhatFollows)
{
    UserDefaults::setValue(Key::onboardingResumeStep, 1);
    for (const bool turnsOn : {true, false}) {
        SCOPED_TRACE(turnsOn);
        permissions.assistiveText = false;
        // Decides whether the fake lets the request succeed.
        permissions.busTurnsOn = turnsOn;
        // The fake counts over its whole life, so the count starts again for each pass.
        permissions.accessibilityPrompts = 0;
        OnboardingState::shared().setPage(OnboardingState::permission);
        onboarding::OnboardingView shown(store, permissions, {[] {}, [] {}, [] {}}, choice);
        shown.show();
        onboarding::PermissionPage *page = shown.permissionPage();
        ASSERT_TRUE(page);
        page->textCard()->actionButton()->click();
        EXPECT_EQ(permissions.accessibilityPrompts, 1);
        EXPECT_EQ(page->textCard()->isGranted(), turnsOn);
        EXPECT_EQ(page->textCard()->detail().contains(QStringLiteral("may need a restart")), turnsOn);
        EXPECT_EQ(page->shownNotices().contains(QStringLiteral("Text access did not turn on")), !turnsOn);
        // Every press asks again: the bus may have come up meanwhile.
        if (!turnsOn) {
            // Takes the count from 1 to 2: a failed attempt is not remembered as an answer.
            page->textCard()->actionButton()->click();
            EXPECT_EQ(permissions.accessibilityPrompts, 2);
        }
    }
}

// Ready means that the shortcuts are trusted and that an enabled provider row could really send a
// request. Each row is checked with the trust and then again without it, where the answer has to
// be no.
TEST_F(OnboardingTest, ReadinessNeedsTheTrustAndAnEnabledRowThatCanAnswer)
{
    Secrets secrets(crypto);
    // The one key in the file; the name "missing" used below has none behind it.
    ASSERT_TRUE(secrets.setKey(QStringLiteral("sk-1"), QStringLiteral("stored")));
    // Varies the three fields that the rows compare and fixes the id, which plays no part in the
    // outcome.
    const auto row = [](ProviderKind kind, std::optional<QString> account, bool enabled) {
        ProviderConfig config;
        config.id = QStringLiteral("r");
        config.kind = kind;
        config.keychainAccount = std::move(account);
        config.enabled = enabled;
        return config;
    };
    const struct {
        const char *what;
        // The one provider in the configuration, so the answer rests on it alone.
        ProviderConfig row;
        bool ready;
    } cases[] = {
        {"stored key", row(ProviderKind::openaiCompatible, QStringLiteral("stored"), true), true},
        {"key name without a key", row(ProviderKind::openaiCompatible, QStringLiteral("missing"), true), false},
        {"disabled row with a stored key", row(ProviderKind::anthropic, QStringLiteral("stored"), false), false},
        {"keyless server", row(ProviderKind::openaiCompatible, std::nullopt, true), true},
        {"keyless server with an empty key name", row(ProviderKind::openaiCompatible, QString(), true), true},
        {"disabled keyless server", row(ProviderKind::openaiCompatible, std::nullopt, false), false},
        // These kinds send a key even without a key name.
        {"anthropic without key name", row(ProviderKind::anthropic, std::nullopt, true), false},
        {"gateway without token", row(ProviderKind::subscription, std::nullopt, true), false},
    };
    for (const auto &c : cases) {
        const ProvidersConfig providers{{c.row}};
        EXPECT_EQ(OnboardingWindow::isReady(providers, permissions, secrets), c.ready) << c.what;
        // Trust is taken away for one check and given back, since the next row expects it again.
        permissions.accessibility = false;
        EXPECT_FALSE(OnboardingWindow::isReady(providers, permissions, secrets)) << c.what;
        permissions.accessibility = true;
    }
    // A secrets file that cannot be opened holds no keys.
    writeFile(Secrets::url(), "garbage");
    // The first row was ready above, so the spoilt file is what changes the answer. The same
    // `secrets` object notices it, without being built again.
    EXPECT_FALSE(OnboardingWindow::isReady(ProvidersConfig{{cases[0].row}}, permissions, secrets));
}

// The argument says whether the setup is ready. The environment variable or a stored step opens
// the window regardless; otherwise it opens just when the setup is neither ready nor postponed.
TEST_F(OnboardingTest, LaunchDecision)
{
    // The variable may be set in the shell that runs the tests, and it would override every other
    // condition.
    qunsetenv("TAVRENIX_OPEN_ONBOARDING");
    EXPECT_TRUE(OnboardingWindow::opensAtLaunch(false)); // fresh home
    EXPECT_FALSE(OnboardingWindow::opensAtLaunch(true));
    UserDefaults::setValue(Key::onboardingSnoozed, true);
    // Not ready, but postponed: the user is left alone.
    EXPECT_FALSE(OnboardingWindow::opensAtLaunch(false));
    UserDefaults::setValue(Key::onboardingResumeStep, 2);
    // Ready and postponed, yet a stored step means that a walkthrough was interrupted, and that
    // wins over both.
    EXPECT_TRUE(OnboardingWindow::opensAtLaunch(true));
    UserDefaults::remove(Key::onboardingResumeStep);
    qputenv("TAVRENIX_OPEN_ONBOARDING", "1");
    EXPECT_TRUE(OnboardingWindow::opensAtLaunch(true));
    // The environment belongs to the process and would force the window open in later tests.
    qunsetenv("TAVRENIX_OPEN_ONBOARDING");
}

// Points the system data folders into the test's home, so that the applications installed on the
// machine cannot sway the guess.
class ProfessionGuessTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        m_dataDirs = qgetenv("XDG_DATA_DIRS");
        // Replaces the whole list, so that the usual system folders are not searched at all.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(path(QStringLiteral("system"))));
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_DIRS", m_dataDirs);
        TempHomeTest::TearDown();
    }
    // With `figma-linux` and `system` this creates system/applications/figma-linux.desktop in the
    // test's home; without the second argument the entry goes to the user's own folder.
    void install(const QString &id, const QString &under = QStringLiteral(".local/share"))
    {
        // The content is the same for every entry, so the guess can rest on nothing but the file
        // name.
        writeFile(path(under + QStringLiteral("/applications/") + id + QStringLiteral(".desktop")), "[Desktop Entry]\n");
    }

private:
    // The value from before the test, put back in TearDown.
    QByteArray m_dataDirs;
};

// Installs add up: the design tool is still there when the developer tool arrives, so the last
// check shows which one wins. The two lie in different folders, so both the system's and the
// user's are searched.
TEST_F(ProfessionGuessTest, DeveloperToolsBeforeDesignToolsElseOffice)
{
    EXPECT_EQ(Profession::guess(), Profession::office);
    install(QStringLiteral("figma-linux"), QStringLiteral("system"));
    EXPECT_EQ(Profession::guess(), Profession::designer);
    install(QStringLiteral("jetbrains-pycharm-ce"));
    EXPECT_EQ(Profession::guess(), Profession::dev);
}

// The first id merely begins like a developer tool's; a loose match on the start of the name would
// take it for one.
TEST_F(ProfessionGuessTest, AnUnrelatedEntryIsNotADeveloperTool)
{
    install(QStringLiteral("codeblocks-notes"));
    install(QStringLiteral("org.gnome.Calculator"));
    EXPECT_EQ(Profession::guess(), Profession::office);
}

TEST_F(OnboardingTest, EveryControlHasAnAccessibleName)
{
    permissions.accessibility = false;
    for (int step = 0; step <= OnboardingState::lastPage; ++step) {
        UserDefaults::setValue(Key::onboardingResumeStep, step);
        // Without trust the later pages could not be opened, so it is withheld on page 1 alone,
        // which then shows its ungranted state.
        permissions.accessibility = step != 1;
        open();
        // Hidden buttons are included, such as Back on the first page.
        for (const QAbstractButton *button : window()->findChildren<QAbstractButton *>())
            EXPECT_FALSE(button->accessibleName().isEmpty()) << button->text().toStdString();
        controller.reset();
    }
}

// Tab has to visit the page's controls first and the footer's last button at the end, and
// Shift+Tab the same stops in reverse, with no trap and no stop left out.
TEST_F(OnboardingTest, EveryPageIsOneRoundOfStopsWithTheFooterLast)
{
    struct Case {
        int page;
        QString firstOfPage;   // the page's first control, before the footer; empty: the footer's Later
        QString last;
    };
    const QList<Case> cases{{OnboardingState::start, QString(), QStringLiteral("Next")},
                            {OnboardingState::role, QString(), QStringLiteral("Next")}, // the chosen card
                            {OnboardingState::tryIt, QStringLiteral("Scratch"), QStringLiteral("Done")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        UserDefaults::setValue(Key::onboardingResumeStep, c.page);
        open();
        // Focus moves by Tab need an active window, so the test waits until the window has become
        // one.
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        // The view itself is no stop: the focus given to it goes on to a control.
        window()->findChild<OnboardingView *>()->setFocus(Qt::TabFocusReason);
        ASSERT_NE(QApplication::focusWidget(), window()->findChild<OnboardingView *>());
        // The round is taken from the footer's last button, which ends it.
        QWidget *end = nullptr;
        // Keeps the last visible match, in case several buttons carry the name.
        for (QAbstractButton *button : window()->findChildren<QAbstractButton *>())
            end = button->isVisible() && accessibleNameOf(button) == c.last ? button : end;
        ASSERT_NE(end, nullptr);
        end->setFocus(Qt::TabFocusReason);

        // Starts at the focused button and lists the stops until the focus returns to it; an empty
        // list means that it never did.
        QList<QWidget *> forward = tabRound(window());
        ASSERT_FALSE(forward.isEmpty()) << "Tab never came back";
        // The focus is back on the same button, so this round starts where the first one did.
        // Reversed, it can be compared with the forward order stop by stop.
        QList<QWidget *> backward = tabRound(window(), Qt::Key_Backtab);
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(describe(backward), describe(forward));
        // The round leaves out its starting point, so it is added for the failure text and for the
        // count of cards.
        forward.append(end);
        const std::string round = describe(forward).toStdString();
        QString first = c.firstOfPage.isEmpty() ? QStringLiteral("Later") : c.firstOfPage;
        // The role grid is one stop: its chosen card.
        if (c.page == OnboardingState::role)
            first = L::professionName(OnboardingState::shared().profession());
        EXPECT_EQ(accessibleNameOf(forward.constFirst()), first) << round;
        // If each role card were a stop of its own, the user would have to tab through the whole
        // grid to reach the footer.
        const auto cards = std::count_if(forward.cbegin(), forward.cend(), [](QWidget *stop) {
            return qobject_cast<onboarding::RoleCard *>(stop) != nullptr;
        });
        EXPECT_EQ(cards, c.page == OnboardingState::role ? 1 : 0) << round;
        controller.reset();
    }
}

// Saves a picture of each page in both palettes and both languages, for people to look at. Nothing
// is compared: the test fails if a window does not settle or a file cannot be written.
TEST_F(OnboardingTest, Screenshots)
{
    // The macro has to expand to a string literal, because QStringLiteral accepts nothing else.
    const QDir folder(QStringLiteral(TVX_SCREENSHOTS));
    QDir().mkpath(folder.path());
    design::Motion::setReduceMotion(true);
    for (const bool dark : {false, true}) {
        // Palette and language are set before open(), so that the widgets are built with them.
        for (const Language::Value language : {Language::english, Language::vietnamese}) {
            QApplication::setPalette(design::Palette::qtPalette(dark));
            Language::setResolved(language);
            for (int step = 0; step <= OnboardingState::lastPage + 1; ++step) {
                // One more: the permission page without X11 input and with the accessibility bus off.
                const bool missing = step == OnboardingState::lastPage + 1;
                UserDefaults::setValue(Key::onboardingResumeStep, missing ? 1 : step);
                permissions.accessibility = !missing;
                permissions.assistiveText = !missing;
                open();
                ASSERT_TRUE(waitFor([] { return design::Motion::isSettled(); }));
                // Gives names such as onboarding-3-dark-vi.png, or
                // onboarding-1-missing-light-en.png for the extra picture.
                const QString name = QStringLiteral("onboarding-%1-%2-%3.png")
                                         .arg(missing ? QStringLiteral("1-missing") : QString::number(step),
                                              dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                              language == Language::english ? QStringLiteral("en") : QStringLiteral("vi"));
                EXPECT_TRUE(window()->grab().save(folder.filePath(name)));
                controller.reset();
            }
        }
    }
    // Both settings are process-wide; light and English are what the other tests expect.
    QApplication::setPalette(design::Palette::qtPalette(false));
    Language::setResolved(Language::english);
}

} // namespace
