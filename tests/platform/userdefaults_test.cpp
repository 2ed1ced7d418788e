#include "platform/userdefaults.h"
#include "support/temphome.h"

using UserDefaultsTest = TempHomeTest;

TEST_F(UserDefaultsTest, StoresUnderTheConfigHomeAndRemoves)
{
    using namespace platform;
    EXPECT_FALSE(UserDefaults::contains(DefaultsKey::language));
    UserDefaults::setValue(DefaultsKey::language, QStringLiteral("vi"));
    UserDefaults::setValue(DefaultsKey::showAdvanced, true);
    EXPECT_EQ(UserDefaults::string(DefaultsKey::language), QStringLiteral("vi"));
    EXPECT_TRUE(UserDefaults::boolean(DefaultsKey::showAdvanced));
    EXPECT_TRUE(readFile(home() + QStringLiteral("/.config/Tavrenix.conf")).contains("language=vi"));
    UserDefaults::remove(DefaultsKey::language);
    EXPECT_FALSE(UserDefaults::contains(DefaultsKey::language));
}
