#include "platform/linux/canberrasystemsound.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

bool canberraMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libcanberra");
}

// Most sessions never play a sound: the library and what it brings are opened by the first one only.
TEST(CanberraSystemSound, OpensTheLibraryWithTheFirstSoundOnly)
{
    platform::CanberraSystemSound sound;
    EXPECT_FALSE(canberraMapped());
    // An event no sound theme has: nothing is heard, and a missing sound server only leaves it silent.
    sound.play(QStringLiteral("tavrenix-test-no-such-event"));
    EXPECT_TRUE(canberraMapped());
    sound.play(QStringLiteral("tavrenix-test-no-such-event"));
}

} // namespace
