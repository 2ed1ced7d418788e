/*
 * Checks how the interface language is chosen and that the message texts follow it. The stored
 * choice and the preferred languages go through compute(), setResolved() puts the result in
 * effect, and the functions in L read that when they are called. The language in effect is shared
 * by the whole process, so storing a choice alone changes no message.
 */
#include "model/language.h"
#include "model/messages.h"
#include "platform/userdefaults.h"
#include "support/temphome.h"

class LanguageTest : public TempHomeTest {
protected:
    void TearDown() override
    {
        // The resolved language outlives a test; without this, a later one in the same process
        // could meet Vietnamese texts where it expects English.
        Language::setResolved(Language::english);
        TempHomeTest::TearDown();
    }
};

TEST_F(LanguageTest, StoredChoiceAndResolution)
{
    using platform::UserDefaults::setValue;
    const QString key = platform::DefaultsKey::language;
    // Nothing is stored yet, and that counts as following the system. So does the unknown code
    // stored next, which is not treated as an error.
    EXPECT_EQ(Language::current(), Language::system);
    setValue(key, QStringLiteral("klingon"));
    EXPECT_EQ(Language::current(), Language::system);
    setValue(key, QStringLiteral("vi"));
    EXPECT_EQ(Language::current(), Language::vietnamese);

    struct Case { Language::Value stored; QStringList preferred; Language::Value expected; };
    // Only the first preferred language decides: "en-US" before "vi" gives English. A region
    // suffix is ignored, an empty list falls back to English, and an explicit choice beats the
    // list.
    const Case cases[] = {
        {Language::system, {"vi-VN", "en"}, Language::vietnamese},
        {Language::system, {"vi"}, Language::vietnamese},
        {Language::system, {"en-US", "vi"}, Language::english},
        {Language::system, {}, Language::english},
        {Language::english, {"vi-VN"}, Language::english},
        {Language::vietnamese, {"en"}, Language::vietnamese},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Language::compute(c.stored, c.preferred), c.expected) << c.preferred.join(',').toStdString();
}

TEST_F(LanguageTest, CatalogueFollowsTheResolvedLanguage)
{
    Language::setResolved(Language::english);
    EXPECT_EQ(L::charCount(1), QStringLiteral("1 character"));
    // English takes the singular for exactly 1, so zero is plural. The Vietnamese texts below have
    // one form for both.
    EXPECT_EQ(L::charCount(0), QStringLiteral("0 characters"));
    EXPECT_EQ(L::forgetLearnedApps(1), QStringLiteral("Forget learned apps (1 app learned)"));
    EXPECT_EQ(L::creditCost(1), QStringLiteral("1 credit per run"));
    EXPECT_EQ(L::creditCost(0), QStringLiteral("0 credits per run"));
    // An empty reason is still a reason and leaves empty parentheses; only an absent one drops
    // them.
    EXPECT_EQ(L::refusal(QString()), QStringLiteral("the model refused the request ()"));
    EXPECT_EQ(L::refusal(std::nullopt), QStringLiteral("the model refused the request"));
    EXPECT_EQ(L::modifierWithSide(QStringLiteral("Alt"), false), QStringLiteral("left Alt"));
    // Numbers are written without a thousands separator.
    EXPECT_EQ(L::modelTiming(1234567, 89), QStringLiteral("1234567 ms (first token 89 ms)"));
    EXPECT_EQ(L::charCountManualAX(1, 2), QStringLiteral("1 character (manual a11y, attempt 2)"));
    EXPECT_EQ(L::providerIDHint(QStringLiteral("p1")),
              QStringLiteral("Presets and the provider order find this provider as “p1”, a name given to it that cannot "
                             "change."));

    Language::setResolved(Language::vietnamese);
    EXPECT_EQ(L::charCount(1), QStringLiteral("1 ký tự"));
    EXPECT_EQ(L::forgetLearnedApps(1), QStringLiteral("Quên nhận diện app (1 app đã học)"));
    EXPECT_EQ(L::creditCost(2), QStringLiteral("2 credit mỗi lần"));
    EXPECT_EQ(L::modifierWithSide(QStringLiteral("Alt"), false), QStringLiteral("Alt trái"));
    EXPECT_EQ(L::retryNote(QStringLiteral("ok"), false), QStringLiteral(" · retry: ok (set manual a11y hỏng)"));
}

TEST_F(LanguageTest, PickingALanguageChangesTheNextMessage)
{
    platform::UserDefaults::setValue(platform::DefaultsKey::language, QStringLiteral("en"));
    // Without arguments compute() goes by the stored choice, here "en", so the languages of the
    // machine do not matter.
    Language::setResolved(Language::compute());
    EXPECT_EQ(L::historyMenu(3), QStringLiteral("History (3)"));
    platform::UserDefaults::setValue(platform::DefaultsKey::language, QStringLiteral("vi"));
    EXPECT_EQ(L::historyMenu(3), QStringLiteral("History (3)")) << "resolved only when the user picks";
    Language::setResolved(Language::compute());
    EXPECT_EQ(L::historyMenu(3), QStringLiteral("Lịch sử (3)"));
}
