#pragma once

#include "chatprovider.h"

/// OpenAI-style chat completions (also the maker's gateway): POST <base>/chat/completions, streamed as
/// server-sent events.
class OpenAICompatibleProvider final : public ChatProvider {
public:
    /// The one host that takes "max_completion_tokens" instead of "max_tokens".
    static inline const QString openAIHost = QStringLiteral("api.openai.com");

    std::variant<ChatPost, ProviderError> prepare(const RewriteRequest &request, const ProviderConfig &config,
                                                  const Secrets &secrets) const override;
    std::unique_ptr<ChatEventReader> newReader() const override;
};
