/*
 * Checks how files and settings left under a former application name are taken over, and that
 * present ones win. Each test plants old state in the fixture's home, calls LegacyMigration::run()
 * and looks at what is left. The folder, the settings file and the stored provider rows are
 * covered one after the other.
 */
#include "platform/configfolder.h"
#include "platform/userdefaults.h"
#include "providers/legacymigration.h"
#include "providers/providersconfig.h"
#include "support/temphome.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

class LegacyMigrationTest : public TempHomeTest {
protected:
    QString former() const { return platform::configHome() + QStringLiteral("/Morvella"); }
    QString formerSettings() const { return platform::configHome() + QStringLiteral("/Morvella.conf"); }
};

TEST_F(LegacyMigrationTest, FormerFolderMovesOnlyWhenThereIsNoCurrentOne)
{
    writeFile(former() + "/presets.json", "former presets");
    LegacyMigration::run();
    EXPECT_FALSE(QFile::exists(former()));
    EXPECT_EQ(readFile(platform::configFile("presets.json")), "former presets");

    // A former folder appears again while the current one exists: it stays where it is, and
    // nothing is logged.
    writeFile(former() + "/presets.json", "second former");
    LegacyMigration::run();
    EXPECT_EQ(readFile(former() + "/presets.json"), "second former");
    EXPECT_EQ(readFile(platform::configFile("presets.json")), "former presets");
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(LegacyMigrationTest, FormerSettingsFillOnlyWhatIsMissing)
{
    {
        // The block matters: QSettings writes its pending values out when destroyed, and the file
        // has to be there before run().
        QSettings old(formerSettings(), QSettings::IniFormat);
        old.setValue("language", "vi");
        old.setValue("showAdvanced", true);
    }
    platform::UserDefaults::setValue("language", "en");
    LegacyMigration::run();
    EXPECT_EQ(platform::UserDefaults::string("language"), QStringLiteral("en"));
    EXPECT_TRUE(platform::UserDefaults::boolean("showAdvanced"));
    EXPECT_FALSE(QFile::exists(formerSettings()));
}

TEST_F(LegacyMigrationTest, ManagedRowIsRenamedOnce)
{
    // The second row bears the former name under another id and must keep it, which shows that a
    // name alone isn't enough.
    const auto rowsWith = [](const QString &id, const QString &name) {
        return QByteArray(R"({"providers":[{"id":")") + id.toUtf8() + R"(","name":")" + name.toUtf8()
               + R"(","kind":"subscription","baseURL":"x","model":"m"},)"
               + R"({"id":"local","name":"Morvella","kind":"openai-compatible","baseURL":"y","model":"m"}]})";
    };
    struct Case { QString id; QString name; bool rewritten; };
    // Renamed only when id and name both match; otherwise the file has to stay byte for byte the
    // same.
    const Case cases[] = {
        {"morvella", "Morvella", true},
        {"morvella", "My gateway", false},
        {"other", "Morvella", false},
    };
    for (const Case &c : cases) {
        const QByteArray stored = rowsWith(c.id, c.name);
        writeFile(ProvidersConfig::url(), stored);
        LegacyMigration::run();
        if (!c.rewritten) {
            EXPECT_EQ(readFile(ProvidersConfig::url()), stored) << c.name.toStdString();
            continue;
        }
        const ProvidersConfig config = ProvidersConfig::load();
        EXPECT_EQ(config.providers[0].name, QStringLiteral("Tavrenix"));
        EXPECT_EQ(config.providers[1].name, QStringLiteral("Morvella"));
    }

    // With no file stored, run() mustn't create one.
    QFile::remove(ProvidersConfig::url());
    LegacyMigration::run();
    EXPECT_FALSE(QFile::exists(ProvidersConfig::url()));
}

} // namespace
