// Key names: any key code, any letter, any modifier list.
#include "fuzzinput.h"

#include "model/keynames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    // Low byte first: 0x34 then 0x12 gives code 0x1234.
    const quint16 code = quint16(data[0] | data[1] << 8);
    QList<ModifierKind> mods;
    for (int bit = 0; bit < 8; ++bit) {
        // Bits 4 to 7 repeat the kinds of bits 0 to 3, so 0x11 lists kind 0 twice and duplicates
        // are covered too.
        if (data[2] & (1 << bit))
            mods.append(ModifierKind(bit % 4));
    }
    KeyNames::name(code);
    KeyNames::combination(mods, code);
    for (const ModifierKind kind : mods)
        KeyNames::modifierName(kind);
    KeyNames::codeForLetter(QString::fromUtf8(fuzz::bytes(data + 3, size - 3)));
    return 0;
}
