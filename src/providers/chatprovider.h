#pragma once

#include "providererror.h"
#include "providersconfig.h"
#include "rewriterequest.h"

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkRequest>

#include <memory>
#include <variant>

class Secrets;

/// A POST ready to send: address and headers, and the JSON body.
struct ChatPost {
    QNetworkRequest request;
    QByteArray body;
};

/// The state of reading one streamed response: the events in, the answer out.
class ChatEventReader {
public:
    virtual ~ChatEventReader() = default;
    /// Handles one event object in arrival order, passing accepted text to `onDelta`; a returned error ends
    /// the stream at once.
    virtual std::optional<ProviderError> handle(const QJsonObject &event, const DeltaHandler &onDelta) = 0;
    /// The outcome once the body has ended: the whole answer, or the failure its stop reason calls for.
    virtual std::variant<QString, ProviderError> finish() const = 0;
};

/// The contract of a streaming client; implementations hold no state. Any thread.
class ChatProvider {
public:
    virtual ~ChatProvider() = default;
    /// The POST for `request` to `config`, or the failure that stops it before anything is sent.
    virtual std::variant<ChatPost, ProviderError> prepare(const RewriteRequest &request, const ProviderConfig &config,
                                                          const Secrets &secrets) const = 0;
    /// A fresh reader for one response.
    virtual std::unique_ptr<ChatEventReader> newReader() const = 0;
};
