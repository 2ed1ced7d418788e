// app-capabilities.json as the learned methods are read on first use.
#include "fuzzinput.h"

#include "input/capabilitystore.h"
#include "platform/configfolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::home().write(QStringLiteral("app-capabilities.json"), fuzz::bytes(data, size));
    input::CapabilityStore store(platform::configFile(QStringLiteral("app-capabilities.json")));
    store.get(QStringLiteral("org.gnome.TextEditor"));
    store.learnedCount();
    return 0;
}
