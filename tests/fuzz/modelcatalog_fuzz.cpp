// A model list answer and its prices.
#include "fuzzinput.h"

#include "providers/modelcatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ModelCatalog::parseList(fuzz::bytes(data, size));
    return 0;
}
