/*
 * Pins the text forms of a provider's extra body and extra headers, and how those texts are read
 * back. Values are printed, compared with exact strings and parsed again, so printing and reading
 * must agree. The last two tests check the provider templates: a label that follows the language,
 * and the rows that new providers start from. The language is shared by the process, which is why
 * the label test puts English back.
 */
#include "model/language.h"
#include "settings/providers/jsontext.h"
#include "settings/providertemplate.h"

#include <gtest/gtest.h>

namespace {

using Body = JSONText::Body;
using Headers = JSONText::Headers;

TEST(JSONTextTest, BodyIsPrettyWithSortedKeysAndPlainSlashes)
{
    const Body body{
        {QStringLiteral("b"), JSONValue::number(1)},
        {QStringLiteral("a"), JSONValue::object({{QStringLiteral("y"), JSONValue::boolean(true)},
                                                 {QStringLiteral("x"), JSONValue()}})},
        {QStringLiteral("url"), JSONValue::string(QStringLiteral("https://x/y"))},
    };
    const QString text = JSONText::string(body);
    EXPECT_EQ(text, QStringLiteral("{\n  \"a\" : {\n    \"x\" : null,\n    \"y\" : true\n  },\n  \"b\" : 1,\n"
                                   "  \"url\" : \"https://x/y\"\n}"));
    const auto back = JSONText::parse(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), std::optional<Body>(body));
}

TEST(JSONTextTest, AbsentOrEmptyBodyIsEmptyText)
{
    // No body and a body without entries print the same, so the difference is lost in text: an
    // empty body printed and parsed again comes back as no body.
    EXPECT_EQ(JSONText::string(std::optional<Body>()), QString());
    EXPECT_EQ(JSONText::string(std::optional<Body>(Body{})), QString());
}

TEST(JSONTextTest, ParseBlankEmptyAndRefusedTexts)
{
    for (const char *blank : {"", "   ", "\n \t\n"}) {
        // The result has two layers: the outer one says whether the text was accepted, the inner
        // optional whether it held a body. Blank text is accepted without a body, while {} below
        // gives a body with no entries.
        const auto parsed = JSONText::parse(QString::fromUtf8(blank));
        ASSERT_TRUE(parsed) << blank;
        EXPECT_FALSE(parsed.value().has_value()) << blank;
    }
    const auto empty = JSONText::parse(QStringLiteral(" {} "));
    ASSERT_TRUE(empty);
    ASSERT_TRUE(empty.value().has_value());
    EXPECT_TRUE(empty.value()->empty());

    // The last check in this test looks for English words in the message.
    Language::setResolved(Language::english);
    // The first four are valid JSON but not objects; the last two are broken, by a trailing comma
    // and by a missing value.
    for (const char *refused : {"[1, 2]", "\"text\"", "42", "true", "{\"a\": 1,}", "{\"a\":"}) {
        const auto parsed = JSONText::parse(QString::fromUtf8(refused));
        ASSERT_FALSE(parsed) << refused;
        EXPECT_FALSE(parsed.error().isEmpty()) << refused;
    }
    EXPECT_TRUE(JSONText::parse(QStringLiteral("[1]")).error().contains(QStringLiteral("JSON object")));
}

TEST(JSONTextTest, HeadersAreSortedLines)
{
    const Headers headers{{QStringLiteral("X-B"), QStringLiteral("2")},
                          {QStringLiteral("Authorization"), QStringLiteral("Bearer k")}};
    EXPECT_EQ(JSONText::string(headers), QStringLiteral("Authorization: Bearer k\nX-B: 2"));
    EXPECT_EQ(JSONText::headers(JSONText::string(headers)), std::optional<Headers>(headers));
    EXPECT_EQ(JSONText::string(std::optional<Headers>()), QString());
}

TEST(JSONTextTest, HeaderLinesAreRead)
{
    struct Case {
        const char *text;
        std::optional<Headers> expected;
    };
    // Names and values are trimmed, the first colon splits, and a later duplicate wins, so A ends
    // as 2. Lines without a name or a colon are skipped; when no header is left the result is
    // nullopt, not an empty map.
    const Case cases[] = {
        {"  X-Key \t:  abc  ", Headers{{QStringLiteral("X-Key"), QStringLiteral("abc")}}},
        {"no colon here", std::nullopt},
        {": value", std::nullopt},
        {"A: 1\nA: 2", Headers{{QStringLiteral("A"), QStringLiteral("2")}}},
        {"Referer: https://a.example:8080/x", Headers{{QStringLiteral("Referer"), QStringLiteral("https://a.example:8080/x")}}},
        {"X-Empty:\n\n a: b\r\n", Headers{{QStringLiteral("X-Empty"), QString()}, {QStringLiteral("a"), QStringLiteral("b")}}},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JSONText::headers(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(ProviderTemplateTest, CustomLabelFollowsTheLanguage)
{
    Language::setResolved(Language::english);
    EXPECT_EQ(ProviderTemplate::label(ProviderTemplate::custom), QStringLiteral("Other (enter the address)…"));
    Language::setResolved(Language::vietnamese);
    EXPECT_EQ(ProviderTemplate::label(ProviderTemplate::custom), QStringLiteral("Khác (tự điền địa chỉ)…"));
    EXPECT_EQ(ProviderTemplate::label(ProviderTemplate::openAI), QStringLiteral("OpenAI (ChatGPT)"));
    Language::setResolved(Language::english);
}

TEST(ProviderTemplateTest, RowsStartFromTheServiceAddresses)
{
    for (const ProviderTemplate::Value t : ProviderTemplate::allCases) {
        const ProviderConfig row = ProviderTemplate::row(t);
        EXPECT_TRUE(row.baseURL.startsWith(QStringLiteral("https://"))) << int(t);
        EXPECT_FALSE(row.model.isEmpty()) << int(t);
        EXPECT_EQ(row.kind, t == ProviderTemplate::anthropic ? ProviderKind::anthropic : ProviderKind::openaiCompatible);
    }
    EXPECT_TRUE(ProviderTemplate::row(ProviderTemplate::gemini).baseURL.endsWith(QStringLiteral("/v1beta/openai")));
    EXPECT_TRUE(ProviderTemplate::row(ProviderTemplate::custom).name.isEmpty());
    EXPECT_EQ(ProviderTemplate::row(ProviderTemplate::custom).baseURL,
              ProviderTemplate::row(ProviderTemplate::openRouter).baseURL);
}

} // namespace
