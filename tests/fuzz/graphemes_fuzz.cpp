// Counting and cutting user-visible characters.
#include "fuzzinput.h"

#include "model/graphemes.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte is the length limit, the rest is the text.
    const QString text = QString::fromUtf8(fuzz::bytes(data + 1, size - 1));
    const int count = Graphemes::count(text);
    const QString first = Graphemes::first(text, data[0]);
    // With data[0] = 3, the cut must be a prefix of at most 3 characters.
    if (count < 0 || count > text.size() || !text.startsWith(first) || Graphemes::count(first) > data[0])
        std::abort();
    return 0;
}
