// providers.json: provider rows, extra headers and extra body members.
#include "fuzzinput.h"

#include "providers/providersconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ProvidersConfig::decode(fuzz::bytes(data, size));
    return 0;
}
