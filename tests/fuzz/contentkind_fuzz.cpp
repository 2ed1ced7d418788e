// What the result window makes of a result text.
#include "fuzzinput.h"

#include "presentation/contentkind.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    presentation::detectContentKind(QString::fromUtf8(fuzz::bytes(data, size)));
    return 0;
}
