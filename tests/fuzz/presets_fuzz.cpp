// presets.json as the preset list reads it at start-up.
#include "fuzzinput.h"

#include "model/presetstore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::home().write(QStringLiteral("presets.json"), fuzz::bytes(data, size));
    PresetStore store;
    store.load();
    store.chordTable();
    return 0;
}
