/*
 * Drives the onboarding page where the user edits a sample sentence, working its box, checkbox and
 * requirement button as a user would and checking what it then shows. The tests set up the
 * inherited store and the secrets, open a page on them, and read the page back; navigation
 * requests land in a list on the fixture. The route and proof rules are also asked directly,
 * without a widget. Language, reduced motion, the application palette and the onboarding state are
 * shared by the whole process, so what a test changes there is put back at its end or in TearDown.
 */
#include "design/keycap.h"
#include "design/motion.h"
#include "design/palette.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "onboarding/onboardingstate.h"
#include "onboarding/trypage.h"
#include "platform/fake/fakemachinecrypto.h"
#include "providers/secrets.h"
#include "settings/settingsstore.h"
#include "support/settingshometest.h"
#include "support/waitfor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>

using onboarding::OnboardingState;
using onboarding::TryPage;

namespace {

// The two triggers differ only in side, so a route that took the wrong binding shows up as a wrong
// trigger.
const Trigger leftAlt = Trigger::modifierDoubleTap({ModifierKind::option, ModifierSide::left});
const Trigger rightAlt = Trigger::modifierDoubleTap({ModifierKind::option, ModifierSide::right});

// Builds an enter-leader binding for all apps. Without a source it is the leader the route cases
// accept; with TextSource::ocr they expect it to be passed over.
KeyBinding leader(const Trigger &trigger, bool enabled = true, std::optional<TextSource> source = std::nullopt)
{
    // Kept across calls, so no two bindings share an id: b-1, b-2 and so on.
    static int made = 0;
    return KeyBinding{QStringLiteral("b-%1").arg(++made), trigger, TriggerAction::enterLeader(), enabled,
                      AppScope::all(), {}, source};
}

// The id doubles as the name, so a case can tell its presets apart by id alone. Fields not set
// here keep the defaults of Preset.
Preset preset(const QString &id, const QString &chord, OutputMode::Value output)
{
    Preset made;
    made.id = id;
    made.name = id;
    made.chord = chord;
    made.output = output;
    return made;
}

// Pages are locals of the test bodies, so they are gone before TearDown runs and before the
// members they were given are destroyed.
class TryPageTest : public SettingsHomeTest {
protected:
    void TearDown() override
    {
        // The shared state outlives the test: a profession left at student would change the
        // sentence the next test's page starts with. TearDown also runs after a failed ASSERT,
        // which a reset at the end of the test body would not.
        OnboardingState::shared().setProfession(Profession::office);
        SettingsHomeTest::TearDown();
    }
    // The caller owns the page. In open(true)->blocker() the page dies with the full expression,
    // so the returned pointer may be compared there but not kept.
    std::unique_ptr<TryPage> open(bool trusted = true)
    {
        // The callback holds the fixture, so a page must not outlive it.
        auto page = std::make_unique<TryPage>(store, &secrets, trusted, [this](int target) { wentTo << target; });
        page->resize(632, 470);
        page->show();
        return page;
    }
    // Leaves exactly one provider in the store, and a key under the same account name, p, which
    // ties the row to its secret. The list is replaced as a whole: storeKey(false) followed by
    // storeKey() gives one enabled row, not two rows.
    void storeKey(bool enabled = true)
    {
        ProvidersConfig providers;
        ProviderConfig row = ProviderTemplate::row(ProviderTemplate::openAI);
        row.id = QStringLiteral("p");
        row.keychainAccount = QStringLiteral("p");
        row.enabled = enabled;
        providers.providers.push_back(row);
        store.setProviders(providers);
        // An ASSERT in a helper returns from the helper only; the calling test records the failure
        // and goes on.
        ASSERT_TRUE(secrets.setKey(QStringLiteral("sk-1"), QStringLiteral("p")));
    }

    // Declared before secrets, which is built from it: members are constructed in the order of
    // declaration.
    platform::FakeMachineCrypto crypto;
    Secrets secrets{crypto};
    // Page numbers the callback was given, oldest first.
    QList<int> wentTo;
};

// The page opens under Vietnamese and still holds an English sentence: the sample follows the
// profession, not the language of the interface.
TEST_F(TryPageTest, TheBoxStartsWithTheProfessionsSentenceInEveryLanguage)
{
    OnboardingState::shared().setProfession(Profession::student);
    Language::setResolved(Language::vietnamese);
    auto page = open();
    // The spelling mistakes belong to the sample and have to match letter for letter.
    EXPECT_EQ(page->box()->toPlainText(), QStringLiteral("could i submitt my assigment one day late?"));
    Language::setResolved(Language::english);
}

// A usable leader is enabled and has no screen source; a usable preset has a chord that no earlier
// preset holds. In the cases with a route, the expected preset is the first usable one that
// replaces, or the first usable one when none does.
TEST_F(TryPageTest, TheRouteIsTheLeaderTheTriggerHandlingArmsAndAPresetThatOwnsItsKey)
{
    // Starts as a working leader, so its action is the only thing that rules it out.
    KeyBinding palette = leader(rightAlt);
    palette.action = TriggerAction::openPalette();
    const QList<Preset> withFix = {preset("a", "A", OutputMode::preview), preset("fix", "F", OutputMode::replace)};
    // In the case that expects d, a comes first and owns F, so fix with the same F is out, and c
    // has no chord. That leaves a, which only previews, and d, which replaces, so d is taken.
    const struct {
        const char *name;
        QList<KeyBinding> bindings;
        QList<Preset> presets;
        std::optional<Trigger> trigger; // absent: no route
        QString presetID;
    } cases[] = {
        {"fix first", {leader(leftAlt)}, withFix, leftAlt, "fix"},
        {"disabled leader passed over", {leader(rightAlt, false), leader(leftAlt)}, withFix, leftAlt, "fix"},
        {"the screen leader is not the selection's", {leader(rightAlt, true, TextSource::ocr), leader(leftAlt)}, withFix,
         leftAlt, "fix"},
        {"only the screen leader", {leader(rightAlt, true, TextSource::ocr)}, withFix, std::nullopt, ""},
        {"only the palette", {palette}, withFix, std::nullopt, ""},
        {"no presets", {leader(leftAlt)}, {}, std::nullopt, ""},
        {"first replacing preset",
         {leader(leftAlt)},
         {preset("a", "A", OutputMode::preview), preset("b", "B", OutputMode::replace)},
         leftAlt,
         "b"},
        {"first preset when none replaces",
         {leader(leftAlt)},
         {preset("a", "A", OutputMode::preview), preset("b", "B", OutputMode::clipboard)},
         leftAlt,
         "a"},
        {"a fix without a key of its own is passed over",
         {leader(leftAlt)},
         {preset("a", "F", OutputMode::preview), preset("fix", "F", OutputMode::replace), preset("c", "", OutputMode::replace),
          preset("d", "D", OutputMode::replace)},
         leftAlt,
         "d"},
        {"no preset with a key", {leader(leftAlt)}, {preset("fix", "", OutputMode::replace)}, std::nullopt, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are replaced in full, so nothing carries over from the case before.
        store.setBindings(c.bindings);
        store.setPresets(c.presets);
        const auto route = TryPage::route(store);
        // Has to stop the test on a mismatch: the block below reads both optionals but asks only
        // about the route.
        ASSERT_EQ(route.has_value(), c.trigger.has_value());
        if (route) {
            EXPECT_EQ(route->trigger, *c.trigger);
            EXPECT_EQ(route->preset.id, c.presetID);
        }
    }
}

TEST_F(TryPageTest, ProofComesFromAChangeInsideTheSentence)
{
    const QString sample = TryPage::sample(Profession::office);
    // Adding words at the end keeps the sample whole, and cutting it leaves a bare beginning;
    // neither proves anything, nor does an empty box. The changed text need not be good English:
    // the informal one counts too.
    const struct {
        QString text;
        bool proves;
    } cases[] = {
        {sample + QStringLiteral(" thanks"), false},
        {sample.left(10), false},
        {QString(), false},
        {QStringLiteral("hey pls send me the file when ur done"), true},
        {QStringLiteral("Hey, please send me the file when you're done."), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TryPage::proves(c.text, sample), c.proves) << c.text.toStdString();

    auto page = open();
    // The signal carries the new state as its first argument. Two edits must give two signals,
    // true and then false, so a repeat for an unchanged state would break the count.
    QSignalSpy spy(page.get(), &TryPage::provedChanged);
    page->box()->setPlainText(QStringLiteral("Hey, please send me the file when you're done."));
    EXPECT_TRUE(page->proved());
    for (design::Keycap *key : page->keys())
        EXPECT_EQ(key->state(), design::KeycapState::selected);
    // Putting the starting sentence back withdraws the proof, so a proof is not remembered once
    // the text returns to the sample.
    page->box()->setPlainText(sample);
    EXPECT_FALSE(page->proved());
    ASSERT_EQ(spy.size(), 2);
    EXPECT_TRUE(spy[0][0].toBool());
    EXPECT_FALSE(spy[1][0].toBool());
}

// The store holds no working provider for either of the first two pages, yet the untrusted one
// names X11 input: the permission is reported before the missing AI.
TEST_F(TryPageTest, OneRequirementRowLeadsToThePageThatMendsIt)
{
    auto untrusted = open(false);
    ASSERT_TRUE(untrusted->blocker());
    EXPECT_TRUE(untrusted->blocker()->text().startsWith(QStringLiteral("Without X11 input")));
    untrusted->blocker()->click();
    auto noKey = open(true);
    ASSERT_TRUE(noKey->blocker());
    EXPECT_TRUE(noKey->blocker()->text().startsWith(QStringLiteral("No AI connected")));
    noKey->blocker()->click();
    // Both pages share one list, so its order is the order of the clicks.
    EXPECT_EQ(wentTo, (QList<int>{OnboardingState::permission, OnboardingState::source}));
    // A disabled row cannot answer, whatever its key.
    storeKey(false);
    EXPECT_TRUE(open(true)->blocker());
    storeKey();
    EXPECT_EQ(open(true)->blocker(), nullptr);
    // A server that needs no key can.
    ProvidersConfig keyless = store.providers();
    // With no account and another id, nothing in the row points to the key stored under p, so that
    // key cannot be what clears the page.
    keyless.providers[0].keychainAccount.reset();
    keyless.providers[0].id = QStringLiteral("local");
    store.setProviders(keyless);
    EXPECT_EQ(open(true)->blocker(), nullptr);
}

// One page stays open throughout, so every change has to reach it through the store or setTrusted.
// The blocker and the keys are fetched again after each change instead of being held, since an
// update may replace the widgets.
TEST_F(TryPageTest, ThePageFollowsTheStoreWhileItShows)
{
    store.setBindings({});
    store.setPresets({preset("fix", "F", OutputMode::replace)});
    auto page = open(true);
    ASSERT_TRUE(page->blocker());
    EXPECT_TRUE(page->keys().isEmpty());
    // A server and a shortcut set up elsewhere, with the page still showing.
    ProviderConfig server = ProviderTemplate::row(ProviderTemplate::custom);
    server.id = QStringLiteral("local");
    store.setProviders({{server}});
    // There is still no leader at this point: a missing route empties the keys but is not what the
    // blocker reports.
    EXPECT_EQ(page->blocker(), nullptr);
    store.setBindings({leader(leftAlt)});
    EXPECT_EQ(page->keys().size(), 3);
    store.setPresets({preset("fix", "G", OutputMode::replace)});
    ASSERT_EQ(page->keys().size(), 3);
    // The last key is the preset's chord. Going from F to G renames it and leaves the count at
    // three.
    EXPECT_EQ(page->keys().last()->accessibleName(), QStringLiteral("G"));
    // A provider is set up by now, so the row that returns can only be about the permission.
    page->setTrusted(false);
    ASSERT_TRUE(page->blocker());
    EXPECT_TRUE(page->blocker()->text().startsWith(QStringLiteral("Without X11 input")));
}

TEST_F(TryPageTest, AProofBlurFadesTheHeadingToItsNewTextUnlessMotionIsReduced)
{
    const QString start = QStringLiteral("Try it right here");
    const QString done = QStringLiteral("Job done.");
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        design::Motion::setReduceMotion(reduced);
        auto page = open();
        // Searches all labels because two headings can be up during a fade. isVisibleTo asks about
        // visibility within the page, whatever the state of the window itself.
        const auto shows = [&page](const QString &title) {
            for (const QLabel *label : page->findChildren<QLabel *>())
                if (label->text() == title && label->isVisibleTo(page.get()))
                    return true;
            return false;
        };
        // Lets the animations of opening finish, so that the checks below see only the fade
        // started by the edit.
        ASSERT_TRUE(waitFor(design::Motion::isSettled));
        ASSERT_TRUE(shows(start));
        ASSERT_FALSE(shows(done));
        // Runs the change both ways: giving the proof swaps the start heading for the done one,
        // and withdrawing it swaps them back.
        for (const bool proof : {true, false}) {
            page->box()->setPlainText(proof ? QStringLiteral("changed") : TryPage::sample(OnboardingState::shared().profession()));
            const QString entering = proof ? done : start;
            const QString leaving = proof ? start : done;
            // Checked right after the edit, before any waiting: with motion both headings are up
            // at this moment, with reduced motion only the new one.
            EXPECT_TRUE(shows(entering));
            // The old heading fades out while the new one fades in.
            EXPECT_EQ(shows(leaving), !reduced);
            EXPECT_TRUE(waitFor([&] { return !shows(leaving); }));
            ASSERT_TRUE(waitFor(design::Motion::isSettled));
            EXPECT_TRUE(shows(entering));
            EXPECT_FALSE(shows(leaving));
        }
    }
    design::Motion::setReduceMotion(false);
}

TEST_F(TryPageTest, TheKeyDemoRestsWithReducedMotionOrWithoutKeys)
{
    // With a provider in place, a missing AI cannot be the reason the demo rests.
    storeKey();
    // Each case leaves one reason standing: the first has keys but reduced motion, the second has
    // motion but no leader and so no keys.
    const struct {
        const char *what;
        bool reduced;
        bool keys;
    } cases[] = {{"reduced motion", true, true}, {"no route", false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        design::Motion::setReduceMotion(c.reduced);
        store.setBindings(c.keys ? QList<KeyBinding>{leader(leftAlt)} : QList<KeyBinding>{});
        store.setPresets({preset("fix", "F", OutputMode::replace)});
        auto page = open(true);
        // A proof given and withdrawn.
        page->box()->setPlainText(QStringLiteral("changed"));
        ASSERT_TRUE(page->proved());
        // Back to unproved, so a finished proof is not what keeps the demo still.
        page->box()->setPlainText(TryPage::sample(OnboardingState::shared().profession()));
        ASSERT_FALSE(page->proved());
        EXPECT_FALSE(page->isDemoRunning());
    }
    design::Motion::setReduceMotion(false);
}

// The flag belongs to the shared onboarding state, so a click must reach it and leave the settings
// store clean.
TEST_F(TryPageTest, TheCheckboxEditsOnlyTheFlag)
{
    auto page = open();
    ASSERT_TRUE(page->openAtLogin()->isChecked());
    page->openAtLogin()->click();
    EXPECT_FALSE(OnboardingState::shared().openAtLogin());
    // Later pages in the same process expect the box to start checked.
    OnboardingState::shared().setOpenAtLogin(true);
    EXPECT_FALSE(store.isDirty());
}

// Writes 2 x 2 x 2 = 8 pictures, one for each mix of palette, language and proof, such as
// try-proved-dark-vi.png.
TEST_F(TryPageTest, Screenshots)
{
    const QDir folder(QStringLiteral(TVX_SCREENSHOTS));
    QDir().mkpath(folder.path());
    // Headings change at once this way, so a picture does not catch a fade halfway.
    design::Motion::setReduceMotion(true);
    storeKey();
    for (const bool dark : {false, true}) {
        for (const Language::Value language : {Language::english, Language::vietnamese}) {
            // Palette and language are set before the page is built, so it is created with them.
            QApplication::setPalette(design::Palette::qtPalette(dark));
            Language::setResolved(language);
            for (const bool proved : {false, true}) {
                auto page = open();
                if (proved)
                    page->box()->setPlainText(QStringLiteral("Hey, please send me the file when you're done."));
                for (QWidget *control : page->findChildren<QAbstractButton *>())
                    EXPECT_FALSE(control->accessibleName().isEmpty());
                ASSERT_TRUE(waitFor([] { return design::Motion::isSettled(); }));
                EXPECT_TRUE(page->grab().save(folder.filePath(
                    QStringLiteral("try-%1-%2-%3.png")
                        .arg(proved ? QStringLiteral("proved") : QStringLiteral("start"),
                             dark ? QStringLiteral("dark") : QStringLiteral("light"),
                             language == Language::english ? QStringLiteral("en") : QStringLiteral("vi")))));
            }
        }
    }
    design::Motion::setReduceMotion(false);
    QApplication::setPalette(design::Palette::qtPalette(false));
    Language::setResolved(Language::english);
}

} // namespace
