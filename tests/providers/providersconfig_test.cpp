/*
 * Checks the provider list as text, on disk and in use: strict decoding, byte-exact encoding,
 * loading, saving and picking rows by id. The disk tests read or plant the file at
 * ProvidersConfig::url() directly, because what load returns and what the file holds can differ:
 * load gives defaults for a file it cannot decode but leaves its bytes alone, and save puts such a
 * file aside before writing.
 */
#include "providers/providersconfig.h"
#include "providers/subscription.h"
#include "support/temphome.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

class ProvidersConfigTest : public TempHomeTest {
protected:
    // Both settings outlive the test object. A gateway address left behind would rewrite
    // subscription rows in later loads, and a Vietnamese default locale would reach later number
    // formatting.
    void TearDown() override
    {
        qunsetenv("TAVRENIX_GATEWAY");
        QLocale::setDefault(QLocale::c());
        TempHomeTest::TearDown();
    }
};

ProviderConfig row(const QString &id, bool enabled = true, const QString &name = {})
{
    ProviderConfig r;
    r.id = id;
    r.name = name;
    r.baseURL = QStringLiteral("http://127.0.0.1:1/v1");
    r.model = QStringLiteral("m");
    r.enabled = enabled;
    return r;
}

TEST_F(ProvidersConfigTest, RoundTripWithDefaultsAndOptionalMembers)
{
    const QByteArray stored = R"({"providers":[
        {"id":"local","kind":"openai-compatible","baseURL":"http://localhost:11434/v1/","model":"llama","unknown":1},
        {"id":"claude","name":"Claude","kind":"anthropic","baseURL":"https://api.anthropic.com","model":"c",
         "enabled":false,"keychainAccount":"anthropic","extraHeaders":{"X-A":"1"},
         "extraBody":{"a":1,"b":1.5,"c":1e16,"d":true,"e":null,"f":[1,"x"],"g":{"h":0.15}}}]})";
    Result<ProvidersConfig> decoded = ProvidersConfig::decode(stored);
    ASSERT_TRUE(decoded) << decoded.error().toStdString();
    const ProvidersConfig config = decoded.value();
    ASSERT_EQ(config.providers.size(), 2u);
    EXPECT_EQ(config.providers[0].name, QString());
    EXPECT_TRUE(config.providers[0].enabled);
    // A missing keychainAccount stays unset, while a missing name becomes an empty string.
    EXPECT_FALSE(config.providers[0].keychainAccount);
    EXPECT_EQ(config.providers[1].kind, ProviderKind::anthropic);

    // A Vietnamese locale writes decimals with a comma; no JSON we write may follow it.
    QLocale::setDefault(QLocale(QLocale::Vietnamese, QLocale::Vietnam));
    // Compared byte for byte: members come out sorted by name, the defaults for name and enabled
    // are written out, the unknown member is gone, and unset optional members are left out.
    // Numbers keep their kind, so 1 stays 1 while 1e16 is written as 1e+16.
    const QByteArray expected = R"({
  "providers" : [
    {
      "baseURL" : "http://localhost:11434/v1/",
      "enabled" : true,
      "id" : "local",
      "kind" : "openai-compatible",
      "model" : "llama",
      "name" : ""
    },
    {
      "baseURL" : "https://api.anthropic.com",
      "enabled" : false,
      "extraBody" : {
        "a" : 1,
        "b" : 1.5,
        "c" : 1e+16,
        "d" : true,
        "e" : null,
        "f" : [
          1,
          "x"
        ],
        "g" : {
          "h" : 0.15
        }
      },
      "extraHeaders" : {
        "X-A" : "1"
      },
      "id" : "claude",
      "keychainAccount" : "anthropic",
      "kind" : "anthropic",
      "model" : "c",
      "name" : "Claude"
    }
  ]
}
)";
    EXPECT_EQ(config.encode(), expected);
    EXPECT_EQ(ProvidersConfig::decode(config.encode()).value(), config);
}

TEST_F(ProvidersConfigTest, NumberRule)
{
    struct Case { double value; bool integer; };
    // The switch from integer to double lies between 8.99e15 and 1e16. That brackets 2^53, about
    // 9.007e15, up to which a double holds every whole number exactly.
    const Case cases[] = {{3.0, true}, {-42, true}, {2.5, false}, {0.15, false}, {8.99e15, true}, {1e16, false}, {-1e16, false}};
    for (const Case &c : cases) {
        const QJsonValue raw = JSONValue::number(c.value).raw();
        EXPECT_EQ(raw.toVariant().typeId() == QMetaType::LongLong, c.integer) << c.value;
        EXPECT_EQ(raw.toDouble(), c.value);
    }
    EXPECT_EQ(JSONValue::number(3.0), JSONValue::number(3));
    EXPECT_NE(JSONValue::number(1), JSONValue::string("1"));
}

TEST_F(ProvidersConfigTest, DocumentsThatFailAsAWhole)
{
    const char *rowStart = R"({"providers":[{"id":"a","kind":"openai-compatible","baseURL":"u","model":"m")";
    // One bad row fails the whole document: the fourth case has a good first row and is still
    // refused for the unknown kind in its second.
    const QByteArray cases[] = {
        "not json",
        "[]",
        R"({"rows":[]})",
        QByteArray(rowStart) + R"(},{"id":"b","kind":"openai","baseURL":"u","model":"m"}]})",
        R"({"providers":[{"kind":"anthropic","baseURL":"u","model":"m"}]})",
        R"({"providers":[{"id":null,"kind":"anthropic","baseURL":"u","model":"m"}]})",
        QByteArray(rowStart) + R"(,"enabled":"yes"}]})",
        QByteArray(rowStart) + R"(,"extraHeaders":{"X":1}}]})",
        QByteArray(rowStart) + R"(,"extraBody":[1]}]})",
    };
    for (const QByteArray &json : cases)
        EXPECT_FALSE(ProvidersConfig::decode(json)) << json.toStdString();
    // Closing the prefix with nothing added decodes, so the refusals built on it come from what
    // each case appended.
    EXPECT_TRUE(ProvidersConfig::decode(QByteArray(rowStart) + "}]}"));
}

TEST_F(ProvidersConfigTest, MissingFileIsWrittenOwnerOnly)
{
    // Loading with no file also writes the defaults, unlike a broken file, which load must not
    // touch.
    EXPECT_EQ(ProvidersConfig::load(), ProvidersConfig::defaults());
    EXPECT_EQ(readFile(ProvidersConfig::url()), "{\n  \"providers\" : []\n}\n");
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_FALSE(QFile::permissions(ProvidersConfig::url()) & others);
}

TEST_F(ProvidersConfigTest, BrokenFileIsKeptAndCopiedOnceBeforeASave)
{
    // Valid JSON that still fails to decode: the kind is unknown, and baseURL and model are
    // missing.
    const QByteArray broken = R"({"providers":[{"id":"a","kind":"openai"}]})";
    writeFile(ProvidersConfig::url(), broken);
    EXPECT_EQ(ProvidersConfig::load(), ProvidersConfig::defaults());
    EXPECT_EQ(readFile(ProvidersConfig::url()), broken);

    ProvidersConfig config;
    config.providers.push_back(row("x"));
    ASSERT_TRUE(ProvidersConfig::save(config));
    EXPECT_EQ(readFile(ProvidersConfig::url() + ".broken"), broken);
    EXPECT_EQ(ProvidersConfig::load(), config);
    EXPECT_EQ(logLines().size(), 2) << "not loaded, then copied";

    // A second broken file never replaces the first copy.
    writeFile(ProvidersConfig::url(), "also broken");
    // The name ending in .broken is taken by now, so this copy goes to .broken.2.
    ASSERT_TRUE(ProvidersConfig::save(config));
    EXPECT_EQ(readFile(ProvidersConfig::url() + ".broken"), broken);
    EXPECT_EQ(readFile(ProvidersConfig::url() + ".broken.2"), "also broken");
}

TEST_F(ProvidersConfigTest, SubscriptionRowsPointAtTheGateway)
{
    ProvidersConfig config;
    config.providers.push_back(row("morvella"));
    config.providers[0].kind = ProviderKind::subscription;
    config.providers[0].baseURL = QStringLiteral("https://stale.example/v1");
    config.providers.push_back(row("local"));
    ASSERT_TRUE(ProvidersConfig::save(config));

    qputenv("TAVRENIX_GATEWAY", "http://127.0.0.1:9/");
    const ProvidersConfig loaded = ProvidersConfig::load();
    EXPECT_EQ(loaded.providers[0].baseURL, QStringLiteral("http://127.0.0.1:9/v1"));
    EXPECT_EQ(loaded.providers[1].baseURL, config.providers[1].baseURL);
    // The address is replaced only in memory; the file keeps what was saved.
    EXPECT_TRUE(readFile(ProvidersConfig::url()).contains("https://stale.example/v1"));
}

TEST_F(ProvidersConfigTest, ResolveAndActiveLabels)
{
    ProvidersConfig config;
    // Two rows share the id B, the first of them disabled, so a lookup that stopped at the first
    // match would lose B.
    config.providers = {row("A", true, "Alpha"), row("B", false), row("C"), row("B", true, "second B")};
    const auto ids = [](const std::vector<ProviderConfig> &rows) {
        QStringList out;
        for (const ProviderConfig &r : rows)
            out.append(r.label());
        return out;
    };
    EXPECT_EQ(ids(config.resolve(std::nullopt)), QStringList({"Alpha", "C", "second B"}));
    // The result follows the request, not the config: X matches nothing and is dropped, B skips
    // the disabled row for the enabled one, and C, asked for twice, comes out twice.
    EXPECT_EQ(ids(config.resolve(QStringList{"C", "B", "X", "A", "C"})), QStringList({"C", "second B", "Alpha", "C"}));
    // An empty list asks for nothing, whereas no list at all asks for every enabled row.
    EXPECT_EQ(ids(config.resolve(QStringList{})), QStringList());
    EXPECT_EQ(config.activeLabels(), QStringList({"Alpha", "C", "second B"}));
}

} // namespace
