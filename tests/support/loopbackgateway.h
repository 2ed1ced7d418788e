#pragma once

#include "platform/fake/fakemachinecrypto.h"
#include "providers/fakeaiserver.h"
#include "providers/secrets.h"
#include "providers/subscription.h"

#include <QNetworkAccessManager>

/// The loopback server as the gateway, through TAVRENIX_GATEWAY while this lives, and a subscription to it
/// with its own secrets. Reads nothing from the home, so it may be built before the test's home is in place.
struct LoopbackGateway {
    LoopbackGateway() { qputenv("TAVRENIX_GATEWAY", server.baseUrl().toUtf8()); }
    ~LoopbackGateway() { qunsetenv("TAVRENIX_GATEWAY"); }
    LoopbackGateway(const LoopbackGateway &) = delete;
    LoopbackGateway &operator=(const LoopbackGateway &) = delete;

    /// Stores `token` as the signed-in account's, as a finished sign-in leaves it; whether it could be stored.
    [[nodiscard]] bool storeToken(const QString &token = QStringLiteral("tok-1"))
    {
        return secrets.setKey(token, Subscription::managedID);
    }

    FakeAiServer server;
    QNetworkAccessManager network;
    platform::FakeMachineCrypto crypto;
    Secrets secrets{crypto};
    Subscription subscription{network, secrets};
};
