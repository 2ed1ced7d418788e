/*
 * Checks what choosing a role does to the presets and how the role grid shows it. The work is
 * split: clicking a card just sets the profession in the OnboardingState singleton, and
 * RolePage::applyProfession() then puts that profession's presets into the store and the file.
 * Tests therefore set the profession first, apply it, and compare the store with a fresh read from
 * disk. A .bak file next to the presets is taken as the trace of a write.
 */
#include "design/motion.h"
#include "design/palette.h"
#include "model/config.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "onboarding/onboardingstate.h"
#include "onboarding/rolepage.h"
#include "settings/settingsstore.h"
#include "support/settingshometest.h"
#include "support/waitfor.h"

#include <QAccessible>
#include <QDir>
#include <QFile>

using onboarding::OnboardingState;
using onboarding::RoleCard;
using onboarding::RolePage;

namespace {

// Adds a hook to the settings fixture that keeps the presets in use in step with each save.
class RolePageTest : public SettingsHomeTest {
protected:
    void SetUp() override
    {
        SettingsHomeTest::SetUp();
        // As the application does: a save reloads the presets in use.
        store.setOnApply([this](const Status &) { inUse.load(); });
    }
    void TearDown() override
    {
        // The singleton outlives the test, and the next one expects to start from the office role.
        OnboardingState::shared().setProfession(Profession::office);
        SettingsHomeTest::TearDown();
    }
    // Reads the file with a new store each time, so that the result cannot come from what `store`
    // has in memory.
    static QList<Preset> onDisk()
    {
        PresetStore fresh;
        fresh.load();
        return fresh.all();
    }
};

// The roles run one after another on the same store, so each pass also shows that the untouched
// presets of the role before are replaced and not added to.
TEST_F(RolePageTest, EachRoleInstallsItsPresetsOnceAndNothingElse)
{
    for (const Profession::Value profession : Profession::allCases) {
        SCOPED_TRACE(Profession::rawValue(profession).toStdString());
        OnboardingState::shared().setProfession(profession);
        RolePage::applyProfession(store);
        const QList<Preset> seeds = PresetStore::seed(profession);
        EXPECT_EQ(onDisk(), seeds);
        EXPECT_EQ(store.presets(), seeds);
        EXPECT_FALSE(store.isDirty());
        // Choosing the same role again neither duplicates the presets nor writes anything.
        QFile::remove(PresetStore::url() + QStringLiteral(".bak"));
        // The backup left by the first call was removed just above, so finding one now would mean
        // that this call had written.
        RolePage::applyProfession(store);
        EXPECT_EQ(onDisk(), seeds);
        EXPECT_FALSE(QFile::exists(PresetStore::url() + QStringLiteral(".bak")));
    }
}

TEST_F(RolePageTest, FirstRunWithTheOfficeGuessWritesNothing)
{
    // The home starts out with the office presets, so applying the office role has nothing to
    // change.
    ASSERT_EQ(store.presets(), PresetStore::seed(Profession::office));
    OnboardingState::shared().setProfession(Profession::office);
    RolePage::applyProfession(store);
    EXPECT_FALSE(QFile::exists(PresetStore::url() + QStringLiteral(".bak")));
}

// Applying a role saves the presets alone. Other edits in the same store have to stay in memory,
// out of the files, and still count as unsaved.
TEST_F(RolePageTest, UnsavedBindingEditsSurviveAndStayUnsaved)
{
    // Taken before the edit: with 3 saved bindings, the file has to stay at 3 while the store
    // holds 4.
    const int savedBindings = int(Config::load().size());
    store.addBinding();
    ProvidersConfig providers = store.providers();
    store.addProvider(ProviderTemplate::openAI);
    const ProvidersConfig edited = store.providers();
    // Guards the later comparisons, which would mean nothing if the added provider changed
    // nothing.
    ASSERT_FALSE(edited == providers);
    OnboardingState::shared().setProfession(Profession::dev);
    RolePage::applyProfession(store);
    EXPECT_EQ(onDisk(), PresetStore::seed(Profession::dev));
    EXPECT_EQ(int(Config::load().size()), savedBindings);
    EXPECT_EQ(int(store.bindings().size()), savedBindings + 1);
    EXPECT_TRUE(store.providers() == edited);
    EXPECT_FALSE(ProvidersConfig::load() == edited);
    EXPECT_EQ(store.presets(), PresetStore::seed(Profession::dev));
    // The presets are on disk, but the binding and the provider still wait for a save.
    EXPECT_TRUE(store.isDirty());
}

TEST_F(RolePageTest, OwnPresetsShowTheNoticeAndAreKept)
{
    QList<Preset> own = PresetStore::seed(Profession::dev);
    // One changed prompt is enough to make the whole set the user's own, which a role must not
    // overwrite.
    own[4].systemPrompt = QStringLiteral("my own prompt");
    store.setPresets(own);
    store.save();
    RolePage page(store);
    EXPECT_TRUE(page.showsNotice());
    // With the notice there is no grid, so no card can be clicked by mistake.
    EXPECT_TRUE(page.cards().isEmpty());
    OnboardingState::shared().setProfession(Profession::student);
    RolePage::applyProfession(store);
    EXPECT_EQ(onDisk(), own);
    // A rename alone keeps it a built-in set: the grid shows again.
    store.setPresets(PresetStore::seed(Profession::dev));
    // Built from the built-in preset, so that everything except the name, its id included, stays
    // the same.
    store.updatePreset([] {
        Preset renamed = PresetStore::seed(Profession::dev)[3];
        renamed.name = QStringLiteral("Mine");
        return renamed;
    }());
    // The page made before the change follows the store without being built again.
    EXPECT_FALSE(page.showsNotice());
    EXPECT_EQ(page.cards().size(), 8);
}

TEST_F(RolePageTest, CardsChooseTheProfessionWithoutSaving)
{
    RolePage page(store);
    ASSERT_EQ(page.cards().size(), 8);
    for (RoleCard *card : page.cards())
        EXPECT_FALSE(card->accessibleName().isEmpty());
    // The cards stand in the order of the Profession values, so a value serves as the index.
    page.cards()[Profession::student]->click();
    EXPECT_EQ(OnboardingState::shared().profession(), Profession::student);
    EXPECT_TRUE(page.cards()[Profession::student]->isSelected());
    EXPECT_FALSE(page.cards()[Profession::office]->isSelected());
    // The store is untouched: installing the presets is left to applyProfession().
    EXPECT_FALSE(store.isDirty());
    EXPECT_FALSE(QFile::exists(PresetStore::url() + QStringLiteral(".bak")));
}

/// The colour well inside a card, clear of its symbol and name.
QColor fillOf(RoleCard *card)
{
    // grab() paints the card as it looks at this moment, so during an animation the result lies
    // between the two looks.
    return card->grab().toImage().pixelColor(card->width() - 8, card->height() / 2);
}

/// The colour of the page in the gap just below a card, where its shadow falls.
QColor under(QWidget *page, RoleCard *card)
{
    // For a card of 140 by 90 this is (70, 94), outside the card; the page is grabbed instead,
    // since the card's own image would not contain it.
    const QPoint below = card->mapTo(page, QPoint(card->width() / 2, card->height() + 4));
    return page->grab().toImage().pixelColor(below);
}

// Samples colours before, during and after a click. With motion the cards have to be between their
// looks right after it; with reduced motion they have to be there at once.
TEST_F(RolePageTest, AChosenCardSpringsIntoItsLookUnlessMotionIsReduced)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        design::Motion::setReduceMotion(reduced);
        // The first pass leaves another role chosen, so the start is set again for the second.
        OnboardingState::shared().setProfession(Profession::office);
        RolePage page(store);
        page.resize(632, 470);
        page.show();
        ASSERT_TRUE(waitFor(design::Motion::isSettled));
        // Both in the bottom row, whose shadows fall below the grid.
        RoleCard *chosen = page.cards()[Profession::student];
        RoleCard *left = page.cards()[Profession::office];
        const QColor accent = design::Palette::accent.in(chosen);
        const QColor raised = design::Palette::raised.in(chosen);
        ASSERT_EQ(fillOf(chosen), raised);
        ASSERT_EQ(fillOf(left), accent);
        // Taken while the card is not chosen, as the plain colour to compare with later.
        const QColor shadowless = under(&page, chosen);
        chosen->click();
        ASSERT_TRUE(chosen->isSelected());
        // The preview rows the new choice brings fade in with the cards, or are there at once.
        int fading = 0;
        // A preview row is known by the colon in its accessible name, and a fade by the graphics
        // effect on it.
        for (const QWidget *widget : page.findChildren<QWidget *>())
            fading += widget->accessibleName().contains(QLatin1Char(':')) && widget->graphicsEffect();
        EXPECT_EQ(fading > 0, !reduced);
        if (reduced) {
            EXPECT_EQ(fillOf(chosen), accent);
            EXPECT_EQ(fillOf(left), raised);
        } else {
            // Both cards are still on their way, and land on their new looks.
            EXPECT_NE(fillOf(chosen), accent);
            EXPECT_NE(fillOf(left), raised);
            EXPECT_TRUE(waitFor([&] { return fillOf(chosen) == accent && fillOf(left) == raised; }));
        }
        // The fills may match before everything else has settled, and the shadow is compared next.
        ASSERT_TRUE(waitFor(design::Motion::isSettled));
        EXPECT_EQ(fillOf(chosen), accent);
        // Only the chosen card casts a shadow.
        EXPECT_NE(under(&page, chosen), shadowless);
        EXPECT_EQ(under(&page, left), shadowless);
    }
    // This fixture does not reset the setting itself.
    design::Motion::setReduceMotion(false);
}

TEST_F(RolePageTest, AssistiveTechnologiesHearTheChosenCardAndTheWholeKeyOfEachPreset)
{
    RolePage page(store);
    page.cards()[Profession::dev]->click();
    for (RoleCard *card : page.cards()) {
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(card);
        EXPECT_EQ(item->role(), QAccessible::RadioButton);
        // Exactly the clicked card is checked, as in a group of radio buttons.
        EXPECT_EQ(item->state().checked, card == page.cards()[Profession::dev]) << card->text().toStdString();
    }

    QStringList heard;
    for (const QWidget *widget : page.findChildren<QWidget *>()) {
        if (widget->accessibleName().contains(QLatin1Char(':')))
            heard.append(widget->accessibleName());
    }
    // The rows of the profession chosen before may still be fading out.
    for (const Preset &preset : PresetStore::seed(Profession::dev)) {
        // A chord `f` with the name `Fix` has to be read as "Alt, Alt, F: Fix", so the whole key
        // is heard and not just its last letter.
        const QString expected = QStringLiteral("Alt, Alt, ") + preset.chord.toUpper() + QStringLiteral(": ") + preset.name;
        EXPECT_TRUE(heard.contains(expected)) << expected.toStdString();
    }
}

TEST_F(RolePageTest, NamesInAnotherLanguageAreRewritten)
{
    // The presets are installed with Vietnamese names, and the language then changes under them.
    Language::setResolved(Language::vietnamese);
    OnboardingState::shared().setProfession(Profession::dev);
    RolePage::applyProfession(store);
    Language::setResolved(Language::english);
    // The set still counts as built in although its names are not in the current language;
    // otherwise it would be kept as the user's own.
    EXPECT_TRUE(PresetStore::isSeed(store.presets()));
    // The role is the same as before, yet this call has to write, because the names differ.
    RolePage::applyProfession(store);
    EXPECT_EQ(onDisk(), PresetStore::seed(Profession::dev));
}

} // namespace
