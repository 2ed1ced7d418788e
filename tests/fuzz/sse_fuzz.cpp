// The event-stream line splitter, cut into chunks at input-chosen places, and the error-body message.
#include "fuzzinput.h"

#include "providers/sse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input = fuzz::bytes(data + 1, size - 1);
    // A small line limit, so that inputs of any size reach it.
    SSE::LineSplitter lines{qsizetype(data[0]) * 16 + 1};
    const qsizetype step = data[0] % 7 + 1;
    for (qsizetype at = 0; at < input.size(); at += step) {
        lines.push(input.mid(at, step), [](const QString &line) {
            SSE::payload(line);
            return true;
        });
    }
    SSE::payload(lines.finish());
    SSE::errorMessage(QString::fromUtf8(input));
    return 0;
}
