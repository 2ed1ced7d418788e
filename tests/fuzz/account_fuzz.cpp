// The gateway's account and plans answers.
#include "fuzzinput.h"

#include "providers/subscription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    Subscription::decodeAccount(input);
    Subscription::decodePlans(input);
    return 0;
}
