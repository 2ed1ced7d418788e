/*
 * Tests the functions that translate between a preset's stored fields and what its editor shows.
 * The processing mode is not stored but read from whether the preset has a script, and a stash
 * string owned by the caller keeps the script while the other mode is chosen. Text for the chain,
 * the model and the token limit is converted both ways, with nullopt standing for a field left
 * unset or a number that cannot be read.
 */
#include "settings/presets/presetfields.h"

#include <gtest/gtest.h>

namespace {

using namespace settings::PresetFields;

TEST(PresetFieldsTest, SwitchingToScriptAndBackKeepsBothSides)
{
    Preset preset;
    preset.systemPrompt = "Fix it.";
    QString stash;
    EXPECT_EQ(processing(preset), Processing::reasoning);

    // With no script and an empty stash, the switch to custom has nothing to restore and falls
    // back to the template.
    setProcessing(preset, Processing::custom, stash);
    EXPECT_EQ(preset.script, scriptTemplate());
    // Size and line count pin the template's text, so an edit to it has to be matched here.
    EXPECT_EQ(scriptTemplate().size(), 82);
    EXPECT_EQ(scriptTemplate().count('\n'), 4);

    preset.script = *preset.script + "\n// edited";
    const QString edited = *preset.script;
    setProcessing(preset, Processing::custom, stash);
    EXPECT_EQ(preset.script, edited) << "choosing the shown mode changes nothing";
    EXPECT_TRUE(stash.isEmpty());

    // Leaving custom moves the script into the stash and clears the field, which is what makes
    // processing() answer reasoning.
    setProcessing(preset, Processing::reasoning, stash);
    EXPECT_EQ(preset.script, std::nullopt);
    EXPECT_EQ(stash, edited);
    setProcessing(preset, Processing::reasoning, stash);
    EXPECT_EQ(stash, edited) << "choosing the shown mode leaves the stash alone";

    setProcessing(preset, Processing::custom, stash);
    EXPECT_EQ(preset.script, edited);
    EXPECT_EQ(stash, edited) << "the stash keeps its text";
    EXPECT_EQ(preset.systemPrompt, "Fix it.");
}

TEST(PresetFieldsTest, AnEmptyScriptCountsAsNone)
{
    Preset preset;
    // The optional holds a value here, but an empty one; the mode must go by the text and not by
    // has_value() alone.
    preset.script = QString();
    QString stash;
    EXPECT_EQ(processing(preset), Processing::reasoning);
    setProcessing(preset, Processing::custom, stash);
    EXPECT_EQ(preset.script, scriptTemplate()) << "an empty stash brings the template";
    stash = "return input;";
    preset.script = QString();
    setProcessing(preset, Processing::custom, stash);
    EXPECT_EQ(preset.script, "return input;");
}

TEST(PresetFieldsTest, ChainText)
{
    struct Case {
        const char *name;
        QString typed;
        std::optional<QStringList> chain;
        QString shown;
    };
    // Text is split at commas, entries are trimmed, empty ones dropped and the rest joined with ",
    // ". So " a ,, b\t,c ," becomes a, b and c, shown as "a, b, c".
    const Case cases[] = {
        {"blanks, an empty entry and a trailing comma", " a ,, b\t,c ,", QStringList{"a", "b", "c"}, "a, b, c"},
        {"duplicates and unknown ids stay, in order", "z, a, z", QStringList{"z", "a", "z"}, "z, a, z"},
        {"no-break and ideographic spaces are trimmed", "\u00a0a\u3000, b", QStringList{"a", "b"}, "a, b"},
        {"line feeds are not trimmed", "a\n, b", QStringList{"a\n", "b"}, "a\n, b"},
        {"empty means no chain", "", std::nullopt, ""},
        {"only separators means no chain", " , \t,", std::nullopt, ""},
    };
    for (const Case &c : cases) {
        Preset preset;
        // Starting from an old chain shows that input without entries clears the field and does
        // not merely leave it alone.
        preset.providerChain = QStringList{"old"};
        setChainText(preset, c.typed);
        EXPECT_EQ(preset.providerChain, c.chain) << c.name;
        EXPECT_EQ(chainText(preset), c.shown) << c.name;
    }
}

TEST(PresetFieldsTest, ModelText)
{
    Preset preset;
    setModelText(preset, "  ");
    EXPECT_EQ(preset.model, "  ") << "spaces are stored as typed";
    EXPECT_EQ(modelText(preset), "  ");
    setModelText(preset, "");
    EXPECT_EQ(preset.model, std::nullopt);
    EXPECT_EQ(modelText(preset), "");
}

TEST(PresetFieldsTest, KnownProviderIDsListEveryRow)
{
    ProvidersConfig providers;
    EXPECT_EQ(knownProviderIDs(providers), "");
    ProviderConfig named;
    named.id = "provider-1";
    named.name = "OpenAI";
    ProviderConfig unnamed;
    unnamed.id = "local";
    unnamed.enabled = false;
    // The disabled provider is listed too, and one without a name appears as its bare id, without
    // brackets.
    providers.providers = {named, unnamed};
    EXPECT_EQ(knownProviderIDs(providers), "provider-1 (OpenAI), local");
}

TEST(PresetFieldsTest, TokensFollowTheLocale)
{
    // Locales are passed explicitly, so the results do not depend on the machine's settings.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale vietnamese(QLocale::Vietnamese, QLocale::Vietnam);
    EXPECT_EQ(tokenText(4096, english), "4,096");
    EXPECT_EQ(tokenText(4096, vietnamese), "4.096");
    EXPECT_EQ(parseTokens("8,192", english), 8192);
    EXPECT_EQ(parseTokens("8192", english), 8192);
    EXPECT_EQ(parseTokens("8.192", vietnamese), 8192);
    EXPECT_EQ(parseTokens("0", english), 0);
    EXPECT_EQ(parseTokens("-5", english), -5) << "no lower limit";
    EXPECT_EQ(parseTokens("12k", english), std::nullopt);
    EXPECT_EQ(parseTokens("", english), std::nullopt);
    EXPECT_EQ(parseTokens("1.5", english), std::nullopt);
    // Only what a request carries: it holds the limit in 32 bits.
    EXPECT_EQ(parseTokens("2,147,483,647", english), 2147483647);
    // Both 32-bit ends are included; the checks below go one step past each and expect no value,
    // not a clamped one.
    EXPECT_EQ(parseTokens("-2147483648", english), -2147483648LL);
    EXPECT_EQ(parseTokens("2147483648", english), std::nullopt);
    EXPECT_EQ(parseTokens("3000000000", english), std::nullopt);
    EXPECT_EQ(parseTokens("-2147483649", english), std::nullopt);
}

} // namespace
