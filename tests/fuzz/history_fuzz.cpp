// history.json as the history reads it on first use.
#include "fuzzinput.h"

#include "model/historystore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::home().write(QStringLiteral("history.json"), fuzz::bytes(data, size));
    HistoryStore history;
    history.entries();
    return 0;
}
