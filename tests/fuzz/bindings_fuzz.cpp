// bindings.json: triggers, actions, application scopes and tuning.
#include "fuzzinput.h"

#include "model/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (const Result<QList<KeyBinding>> bindings = Config::decode(fuzz::bytes(data, size))) {
        // Only input that decodes gets this far, so display and encode are exercised on bindings
        // the decoder has already accepted.
        for (const KeyBinding &binding : bindings.value())
            binding.trigger.display();
        Config::encode(bindings.value());
    }
    return 0;
}
