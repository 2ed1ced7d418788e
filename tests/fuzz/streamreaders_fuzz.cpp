// A streamed answer as both chat clients read it: lines, event payloads, JSON events and the ending.
#include "fuzzinput.h"

#include "providers/anthropicprovider.h"
#include "providers/openaicompatibleprovider.h"
#include "providers/sse.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const AnthropicProvider anthropic;
    const OpenAICompatibleProvider openAI;
    for (const ChatProvider *provider : {static_cast<const ChatProvider *>(&anthropic),
                                         static_cast<const ChatProvider *>(&openAI)}) {
        // A fresh reader, splitter and answer for each provider, so the second one starts without
        // state left by the first.
        const std::unique_ptr<ChatEventReader> reader = provider->newReader();
        QString answer;
        const auto onDelta = [&](const QString &piece) { answer += piece; };
        SSE::LineSplitter lines;
        bool failed = false;
        const auto handle = [&](const QString &line) {
            const QJsonDocument event = QJsonDocument::fromJson(SSE::payload(line).toUtf8());
            // A payload that is not a JSON object is passed over without failing; only a value
            // returned by the reader, its error, sets the flag.
            failed = event.isObject() && reader->handle(event.object(), onDelta).has_value();
            return !failed;
        };
        lines.push(fuzz::bytes(data, size), handle);
        // The last line may lack its line end, so it goes through the same handler before the
        // reader is told that the stream is over.
        if (!failed && handle(lines.finish()))
            reader->finish();
    }
    return 0;
}
