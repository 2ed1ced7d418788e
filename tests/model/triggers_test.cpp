#include "model/config.h"
#include "model/keynames.h"
#include "model/language.h"
#include "support/temphome.h"

#include <QFileInfo>

namespace {

class BindingsFileTest : public TempHomeTest {
protected:
    QString bindingsPath() const { return configFolder() + QStringLiteral("/bindings.json"); }
};

KeyBinding comboBinding(QList<ModifierKind> mods)
{
    return KeyBinding{"b", Trigger::keyCombo(40, std::move(mods)), TriggerAction::runPreset("p"), true, AppScope::all(),
                      TriggerTuning{}, std::nullopt};
}

const QByteArray validBinding = R"({"id":"x/y","trigger":{"kind":"keyCombo","key":40,"mods":["control","option"]},
  "action":{"kind":"runPreset","preset":"fix/grammar"},"enabled":false,
  "appScope":{"kind":"only","bundles":["org.kde.kate"]},
  "tuning":{"tapThresholdMs":1,"doubleTapWindowMs":2,"leaderTimeoutMs":3,"hintDelayMs":4,"unboundKeyPassthrough":false}})";

QByteArray withBinding(QByteArray binding) { return "[" + binding + "]"; }

QByteArray replaced(const char *from, const char *to)
{
    QByteArray text = validBinding;
    return withBinding(text.replace(from, to));
}

} // namespace

TEST_F(BindingsFileTest, MissingFileYieldsTheDefaultsAndWritesThem)
{
    EXPECT_FALSE(QFileInfo::exists(Config::bindingsURL()));
    EXPECT_EQ(Config::bindingsURL(), bindingsPath());
    EXPECT_EQ(Config::load(), Config::defaults());
    EXPECT_EQ(readFile(bindingsPath()), Config::encode(Config::defaults()));
    EXPECT_EQ(Config::load(), Config::defaults());
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(BindingsFileTest, DefaultsAreTheTwoLeaderBindings)
{
    const auto &defaults = Config::defaults();
    ASSERT_EQ(defaults.size(), 2);
    EXPECT_EQ(defaults[0].id, "leader-lang");
    EXPECT_EQ(defaults[0].trigger, Trigger::modifierDoubleTap({ModifierKind::option, ModifierSide::left}));
    EXPECT_EQ(defaults[0].appScope.kind(), AppScope::Kind::except);
    EXPECT_TRUE(defaults[0].appScope.bundles().contains("org.gnome.Terminal"));
    EXPECT_EQ(defaults[0].source, std::nullopt);
    EXPECT_EQ(defaults[1].id, "leader-lang-ocr");
    EXPECT_EQ(defaults[1].trigger, Trigger::modifierDoubleTap({ModifierKind::shift, ModifierSide::left}));
    EXPECT_EQ(defaults[1].appScope, AppScope::all());
    EXPECT_EQ(defaults[1].source, TextSource::ocr);
    for (const KeyBinding &binding : defaults) {
        EXPECT_EQ(binding.action, TriggerAction::enterLeader());
        EXPECT_TRUE(binding.enabled);
        EXPECT_EQ(binding.tuning, (TriggerTuning{300, 350, 3000, 400, true}));
    }
}

TEST_F(BindingsFileTest, WritesSortedKeysEscapedSlashesAndNoAbsentSource)
{
    writeFile(bindingsPath(), withBinding(validBinding));
    const auto bindings = Config::load();
    ASSERT_EQ(bindings.size(), 1);
    EXPECT_EQ(bindings[0].id, "x/y");
    EXPECT_EQ(bindings[0].action, TriggerAction::runPreset("fix/grammar"));
    EXPECT_EQ(bindings[0].tuning, (TriggerTuning{1, 2, 3, 4, false}));
    EXPECT_FALSE(bindings[0].enabled);

    ASSERT_TRUE(Config::save(bindings));
    const QByteArray text = readFile(bindingsPath());
    EXPECT_TRUE(text.contains(R"("x\/y")")) << text.constData();
    EXPECT_TRUE(text.contains(R"("fix\/grammar")"));
    EXPECT_FALSE(text.contains("source"));
    const char *keysInOrder[] = {"\"action\"", "\"appScope\"", "\"enabled\"", "\"id\"", "\"trigger\"", "\"tuning\""};
    qsizetype last = -1;
    for (const char *key : keysInOrder) {
        const qsizetype at = text.indexOf(key);
        EXPECT_GT(at, last) << key;
        last = at;
    }
    EXPECT_EQ(Config::load(), bindings);
}

TEST_F(BindingsFileTest, DecodesEveryValidShape)
{
    struct Case { const char *name; QByteArray text; std::optional<QList<KeyBinding>> expected; };
    KeyBinding hold = comboBinding({});
    hold.trigger = Trigger::modifierHold({ModifierKind::command, ModifierSide::right});
    hold.action = TriggerAction::openPalette();
    const Case cases[] = {
        {"empty list", "[]", QList<KeyBinding>{}},
        {"source null", replaced(R"("enabled":false)", R"("enabled":true,"source":null)"), std::nullopt},
        {"unknown scope kind reads as all",
         replaced(R"({"kind":"only","bundles":["org.kde.kate"]})", R"({"kind":"somewhere","bundles":7})"), std::nullopt},
        {"extra keys ignored", replaced(R"("enabled":false)", R"("enabled":false,"colour":"red")"), std::nullopt},
        {"hold", withBinding(R"({"id":"b","trigger":{"kind":"modifierHold","mod":{"kind":"command","side":"right"}},
           "action":{"kind":"openPalette"},"enabled":true,"appScope":{"kind":"all"},
           "tuning":{"tapThresholdMs":300,"doubleTapWindowMs":350,"leaderTimeoutMs":3000,"hintDelayMs":400,
                     "unboundKeyPassthrough":true}})"),
         QList<KeyBinding>{hold}},
    };
    for (const Case &c : cases) {
        writeFile(bindingsPath(), c.text);
        auto decoded = Config::decode(c.text);
        ASSERT_TRUE(decoded.has_value()) << c.name << ": " << decoded.error().toStdString();
        if (c.expected) {
            EXPECT_EQ(decoded.value(), *c.expected) << c.name;
        }
        EXPECT_EQ(Config::load(), decoded.value()) << c.name;
        EXPECT_EQ(readFile(bindingsPath()), c.text) << c.name;
    }
    EXPECT_TRUE(logLines().isEmpty());

    auto scoped = Config::decode(replaced(R"({"kind":"only","bundles":["org.kde.kate"]})", R"({"kind":"x"})"));
    ASSERT_TRUE(scoped.has_value());
    EXPECT_EQ(scoped.value()[0].appScope, AppScope::all());
    EXPECT_EQ(scoped.value()[0].source, std::nullopt);
    ASSERT_TRUE(Config::save(scoped.value()));
    const QByteArray saved = readFile(bindingsPath());
    EXPECT_FALSE(saved.contains("bundles"));
    EXPECT_FALSE(saved.contains("source"));
}

TEST_F(BindingsFileTest, AnyDecodingFaultFallsBackToTheDefaultsAndKeepsTheFile)
{
    const std::pair<const char *, QByteArray> cases[] = {
        {"not JSON", "[{"},
        {"top level object", "{}"},
        {"unknown trigger kind", replaced("keyCombo", "chord")},
        {"unknown action kind", replaced("runPreset", "launch")},
        {"key above 65535", replaced(R"("key":40)", R"("key":65536)")},
        {"key below 0", replaced(R"("key":40)", R"("key":-1)")},
        {"key not an integer", replaced(R"("key":40)", R"("key":4.5)")},
        {"unknown modifier", replaced(R"("control")", R"("hyper")")},
        {"missing tuning", replaced(R"("tuning":)", R"("tuningX":)")},
        {"missing hintDelayMs", replaced("hintDelayMs", "hint")},
        {"enabled not boolean", replaced(R"("enabled":false)", R"("enabled":"no")")},
        {"unknown source", replaced(R"("enabled":false)", R"("enabled":false,"source":"voice")")},
        {"missing preset id", replaced(R"("preset":)", R"("presetX":)")},
        {"scope bundles missing", replaced(R"("bundles")", R"("apps")")},
        {"trigger kind missing", replaced(R"({"kind":"keyCombo",)", "{")},
    };
    for (const auto &[name, text] : cases) {
        ASSERT_NE(text, withBinding(validBinding)) << name;
        writeFile(bindingsPath(), text);
        const qsizetype linesBefore = logLines().size();
        EXPECT_EQ(Config::load(), Config::defaults()) << name;
        ASSERT_EQ(logLines().size(), linesBefore + 1) << name;
        EXPECT_TRUE(logLines().last().startsWith("Tavrenix: bindings.json could not be read and is kept as it was. ("))
            << name;
        EXPECT_EQ(readFile(bindingsPath()), text) << name;
    }
    writeFile(bindingsPath(), replaced("keyCombo", "chord"));
    Config::load();
    EXPECT_TRUE(logLines().last().contains("Trigger kind không hỗ trợ: chord"));
    writeFile(bindingsPath(), replaced("runPreset", "launch"));
    Config::load();
    EXPECT_TRUE(logLines().last().contains("Action không hỗ trợ: launch"));
}

TEST_F(BindingsFileTest, SavingOverABrokenFileKeepsItOnceAsBroken)
{
    const QByteArray broken = "[{ my hand-edited shortcuts";
    writeFile(bindingsPath(), broken);
    EXPECT_EQ(Config::load(), Config::defaults());
    ASSERT_TRUE(Config::save({}));
    EXPECT_EQ(readFile(bindingsPath() + ".broken"), broken);
    EXPECT_EQ(Config::load(), QList<KeyBinding>{});

    // A valid file is replaced without a copy; a second broken one never overwrites the first copy.
    ASSERT_TRUE(Config::save(Config::defaults()));
    writeFile(bindingsPath(), "not json either");
    ASSERT_TRUE(Config::save(Config::defaults()));
    EXPECT_EQ(readFile(bindingsPath() + ".broken"), broken);
    EXPECT_EQ(Config::load(), Config::defaults());
}

TEST(TriggerModel, EqualityCountsModifierOrder)
{
    EXPECT_NE(comboBinding({ModifierKind::control, ModifierKind::shift}),
              comboBinding({ModifierKind::shift, ModifierKind::control}));
    EXPECT_EQ(comboBinding({ModifierKind::control}), comboBinding({ModifierKind::control}));
    KeyBinding withSource = comboBinding({});
    withSource.source = TextSource::selection;
    EXPECT_NE(withSource, comboBinding({}));
    EXPECT_NE(AppScope::only({"a", "b"}), AppScope::only({"b", "a"}));
    EXPECT_NE(AppScope::only({"a"}), AppScope::except({"a"}));
}

TEST(TriggerModel, AppScopeMatching)
{
    EXPECT_TRUE(AppScope::only({"kate"}).matches(QString("kate")));
    EXPECT_FALSE(AppScope::only({"kate"}).matches(QString("kitty")));
    EXPECT_FALSE(AppScope::except({"kitty"}).matches(QString("kitty")));
    EXPECT_TRUE(AppScope::except({"kitty"}).matches(QString("kate")));
    EXPECT_TRUE(AppScope::only({"kate"}).matches(std::nullopt));
    EXPECT_TRUE(AppScope::except({"kate"}).matches(std::nullopt));
}

// Terminals name themselves in their window's class and instance, in either case.
TEST(TriggerModel, AppScopeMatchesAnyNameOfTheApplicationIgnoringCase)
{
    const AppScope terminals = AppScope::except({"terminator", "xfce4-terminal", "org.gnome.Terminal"});
    struct Case {
        QStringList names;
        bool matches;
    };
    const Case cases[] = {
        {{"Terminator", "terminator", "Terminator"}, false},
        {{"Xfce4-terminal", "xfce4-terminal", "Xfce4-terminal"}, false},
        {{"org.gnome.Terminal", "gnome-terminal-server", "Gnome-terminal"}, false},
        {{"org.kde.kate", "kate", "kate"}, true},
        {{}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.names.join(' ').toStdString());
        EXPECT_EQ(terminals.matchesAny(c.names), c.matches);
    }
    EXPECT_TRUE(AppScope::only({"TERMINATOR"}).matchesAny({"Terminator", "terminator", "Terminator"}));
    EXPECT_FALSE(AppScope::only({"terminator"}).matchesAny({"org.kde.kate", "kate", "kate"}));
}

TEST(KeyNames, NamesAndLetters)
{
    EXPECT_EQ(KeyNames::name(36), "↩");
    EXPECT_EQ(KeyNames::name(10), "key10");
    EXPECT_EQ(KeyNames::name(49), "Space");
    EXPECT_EQ(KeyNames::name(53), "Esc");
    EXPECT_EQ(KeyNames::codeForLetter("s"), 1);
    EXPECT_EQ(KeyNames::codeForLetter("S"), 1);
    EXPECT_EQ(KeyNames::codeForLetter("0"), 29);
    EXPECT_EQ(KeyNames::codeForLetter("⌫"), 51);
    EXPECT_EQ(KeyNames::codeForLetter("é"), std::nullopt);
    EXPECT_EQ(KeyNames::codeForLetter("-"), std::nullopt);
    EXPECT_EQ(KeyNames::codeForLetter("ß"), std::nullopt);
}

TEST(KeyNames, TriggerDisplayInBothLanguages)
{
    struct Case { Trigger trigger; const char *english; const char *vietnamese; };
    const Case cases[] = {
        {Trigger::keyCombo(40, {ModifierKind::command, ModifierKind::shift}), "Super+Shift+K", "Super+Shift+K"},
        {Trigger::keyCombo(40, {ModifierKind::shift, ModifierKind::command}), "Shift+Super+K", "Shift+Super+K"},
        {Trigger::keyCombo(49, {ModifierKind::option}), "Alt+Space", "Alt+Space"},
        {Trigger::keyCombo(122, {}), "key122", "key122"},
        {Trigger::modifierHold({ModifierKind::shift, ModifierSide::right}), "Hold right Shift", "Giữ Shift phải"},
        {Trigger::modifierDoubleTap({ModifierKind::option, ModifierSide::left}), "Double-tap left Alt", "Gõ 2 lần Alt trái"},
        {Trigger::modifierDoubleTap({ModifierKind::control, ModifierSide::any}), "Double-tap Ctrl", "Gõ 2 lần Ctrl"},
        {Trigger::modifierHold({ModifierKind::command, ModifierSide::any}), "Hold Super", "Giữ Super"},
    };
    const Language::Value before = Language::resolved();
    for (const Case &c : cases) {
        Language::setResolved(Language::english);
        EXPECT_EQ(c.trigger.display(), QString::fromUtf8(c.english));
        Language::setResolved(Language::vietnamese);
        EXPECT_EQ(c.trigger.display(), QString::fromUtf8(c.vietnamese));
    }
    EXPECT_EQ(TextSources::label(TextSource::ocr), "Chữ trong ảnh");
    Language::setResolved(Language::english);
    EXPECT_EQ(TextSources::label(TextSource::selection), "Selected text");
    Language::setResolved(before);
}
