#include "keycodes.h"

#include <array>
#include <utility>

namespace platform::KeyCodes {
namespace {

// X11 adds this to the kernel's evdev key codes.
constexpr unsigned evdevOffset = 8;

// macOS virtual key code -> evdev code of the key at the same place on a PC keyboard.
constexpr std::pair<quint16, unsigned> positions[] = {
    {0, 30},    {1, 31},    {2, 32},    {3, 33},    {4, 35},    {5, 34},    {6, 44},    {7, 45},    // A S D F H G Z X
    {8, 46},    {9, 47},    {10, 86},   {11, 48},   {12, 16},   {13, 17},   {14, 18},   {15, 19},   // C V § B Q W E R
    {16, 21},   {17, 20},   {18, 2},    {19, 3},    {20, 4},    {21, 5},    {22, 7},    {23, 6},    // Y T 1 2 3 4 6 5
    {24, 13},   {25, 10},   {26, 8},    {27, 12},   {28, 9},    {29, 11},   {30, 27},   {31, 24},   // = 9 7 - 8 0 ] O
    {32, 22},   {33, 26},   {34, 23},   {35, 25},   {36, 28},   {37, 38},   {38, 36},   {39, 40},   // U [ I P ↩ L J '
    {40, 37},   {41, 39},   {42, 43},   {43, 51},   {44, 53},   {45, 49},   {46, 50},   {47, 52},   // K ; \ , / N M .
    {48, 15},   {49, 57},   {50, 41},   {51, 14},   {53, 1},                                        // ⇥ Space ` ⌫ Esc
    {54, 126},  {55, 125},  {56, 42},   {57, 58},   {58, 56},   {59, 29},   {60, 54},   {61, 100},  // modifiers
    {62, 97},
    {64, 187},  {65, 83},   {67, 55},   {69, 78},   {71, 69},   {72, 115},  {73, 114},  {74, 113},  // F17, keypad, volume
    {75, 98},   {76, 96},   {78, 74},   {79, 188},  {80, 189},  {81, 117},  {82, 82},   {83, 79},
    {84, 80},   {85, 81},   {86, 75},   {87, 76},   {88, 77},   {89, 71},   {90, 190},  {91, 72},
    {92, 73},   {93, 124},  {94, 89},   {95, 95},                                                   // JIS
    {96, 63},   {97, 64},   {98, 65},   {99, 61},   {100, 66},  {101, 67},  {102, 123}, {103, 87},  // function keys
    {104, 122}, {105, 183}, {106, 186}, {107, 184}, {109, 68},  {110, 127}, {111, 88},  {113, 185},
    {114, 110}, {115, 102}, {116, 104}, {117, 111}, {118, 62},  {119, 107}, {120, 60},  {121, 109}, // navigation
    {122, 59},  {123, 105}, {124, 106}, {125, 108}, {126, 103},
};

struct Tables {
    std::array<std::optional<unsigned>, 128> toX11{};
    std::array<std::optional<quint16>, 256> toMac{};
    Tables()
    {
        for (const auto &[mac, evdev] : positions) {
            toX11[mac] = evdev + evdevOffset;
            toMac[evdev + evdevOffset] = mac;
        }
    }
};

const Tables &tables()
{
    static const Tables instance;
    return instance;
}

} // namespace

std::optional<unsigned> x11FromMac(quint16 macKeyCode)
{
    return macKeyCode < tables().toX11.size() ? tables().toX11[macKeyCode] : std::nullopt;
}

std::optional<quint16> macFromX11(unsigned x11KeyCode)
{
    return x11KeyCode < tables().toMac.size() ? tables().toMac[x11KeyCode] : std::nullopt;
}

unsigned x11StateFromMacFlags(quint64 flags)
{
    unsigned state = 0;
    if (flags & shiftFlag)
        state |= x11Shift;
    if (flags & controlFlag)
        state |= x11Control;
    if (flags & optionFlag)
        state |= x11Alt;
    if (flags & commandFlag)
        state |= x11Super;
    return state;
}

quint64 macFlagsFromX11State(unsigned state)
{
    quint64 flags = 0;
    if (state & x11Shift)
        flags |= shiftFlag;
    if (state & x11Control)
        flags |= controlFlag;
    if (state & (x11Alt | x11AltGr))
        flags |= optionFlag;
    if (state & x11Super)
        flags |= commandFlag;
    return flags;
}

} // namespace platform::KeyCodes
