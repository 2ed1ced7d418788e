/*
 * Checks the translation between macOS and X11 key codes and modifier bits in both directions. Key
 * codes without a counterpart must give no value, while modifier bits without one are dropped.
 */
#include "platform/keycodes.h"

#include <gtest/gtest.h>

using namespace platform::KeyCodes;

TEST(KeyCodes, TranslatesByPhysicalPosition)
{
    // macOS code, X11 code (evdev + 8)
    const std::pair<quint16, unsigned> keys[] = {
        {0, 38},   {1, 39},   {40, 45},  {35, 33},  {29, 19},  {18, 10},  {36, 36},  {48, 23},  {49, 65},
        {51, 22},  {53, 9},   {55, 133}, {54, 134}, {56, 50},  {60, 62},  {58, 64},  {61, 108}, {59, 37},
        {62, 105}, {57, 66},  {122, 67}, {123, 113}, {126, 111}, {117, 119}, {50, 49}, {10, 94},
    };
    // Each pair is checked both ways, so a wrong entry in either direction shows up with the code
    // that was looked up.
    for (const auto &[mac, x11] : keys) {
        EXPECT_EQ(x11FromMac(mac), x11) << mac;
        EXPECT_EQ(macFromX11(x11), mac) << x11;
    }
    EXPECT_EQ(x11FromMac(63), std::nullopt);   // Fn
    EXPECT_EQ(x11FromMac(60000), std::nullopt);
    EXPECT_EQ(macFromX11(0), std::nullopt);
    EXPECT_EQ(macFromX11(255), std::nullopt);
    // Goes through all 256 X11 codes: one that has a macOS code must come back as itself, so two
    // X11 codes cannot share a macOS code.
    for (unsigned x11 = 0; x11 < 256; ++x11) {
        if (const auto mac = macFromX11(x11)) {
            EXPECT_EQ(x11FromMac(*mac), x11);
        }
    }
}

TEST(KeyCodes, ModifierStates)
{
    EXPECT_EQ(x11StateFromMacFlags(controlFlag | optionFlag | commandFlag | shiftFlag), x11Control | x11Alt | x11Super | x11Shift);
    // Lock and NumLock are states, not held modifiers, and must not show up among the flags.
    EXPECT_EQ(macFlagsFromX11State(x11Alt | x11Lock | x11NumLock), optionFlag);
    // AltGr counts as option, but option turns into x11Alt above, so this direction does not lead
    // back to AltGr.
    EXPECT_EQ(macFlagsFromX11State(x11AltGr), optionFlag);
    EXPECT_EQ(macFlagsFromX11State(x11Control | x11Super | x11Shift), controlFlag | commandFlag | shiftFlag);
    EXPECT_EQ(x11StateFromMacFlags(0x100), 0u);
}
