#pragma once

#include "chatprovider.h"

/// The Anthropic Messages API: POST <base>/v1/messages, streamed as server-sent events.
class AnthropicProvider final : public ChatProvider {
public:
    std::variant<ChatPost, ProviderError> prepare(const RewriteRequest &request, const ProviderConfig &config,
                                                  const Secrets &secrets) const override;
    std::unique_ptr<ChatEventReader> newReader() const override;
};
