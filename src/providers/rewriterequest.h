#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

/// What goes into the provider chain.
struct RewriteRequest {
    QString systemPrompt;
    QString userText;
    int maxTokens = 0;
    /// Passed on by the Anthropic client only.
    QString effort;
    /// Replaces the row's model for this request.
    std::optional<QString> modelOverride;
};

/// What comes back from the chain when a row answered.
struct RewriteOutcome {
    QString text;
    /// The answering row's name, or its id when the name is empty.
    QString providerID;
    /// The request's model override, else the row's model.
    QString model;
    /// One "<id>: <message>" entry per row that failed before the one that answered, in order.
    QStringList failures;
};

/// Receives each piece of a streamed answer, in order.
using DeltaHandler = std::function<void(const QString &piece)>;
