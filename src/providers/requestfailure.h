#pragma once

#include "providererror.h"

#include <QNetworkReply>
#include <QString>

#include <variant>

/// A failure of the connection itself, with a message in the interface language (Qt's own texts are
/// English only).
struct TransportError {
    QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;
    /// Qt's description, for the log.
    QString detail;

    /// No connection, no route to the host or its network, a time-out or an unknown host.
    bool isConnectivity() const;
    QString description() const;
};

/// Why a request to a provider or the gateway produced no answer.
using RequestFailure = std::variant<ProviderError, TransportError>;

/// The user message of a failure: a ProviderError's description or a transport failure's.
QString describe(const RequestFailure &failure);
