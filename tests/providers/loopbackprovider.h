#pragma once

#include "platform/linux/opensslmachinecrypto.h"
#include "providers/fakeaiserver.h"
#include "providers/providersconfig.h"
#include "providers/secrets.h"

/// For tests that run the real application: makes `server` the only provider row ("local", OpenAI-style,
/// model "test-model") with the key "sk-test" stored under it, where the application reads them.
inline bool useAsOnlyProvider(const FakeAiServer &server)
{
    ProviderConfig row;
    row.id = QStringLiteral("local");
    row.kind = ProviderKind::openaiCompatible;
    row.baseURL = server.baseUrl() + QStringLiteral("/v1");
    row.model = QStringLiteral("test-model");
    row.keychainAccount = QStringLiteral("local");
    if (!ProvidersConfig::save({{row}}))
        return false;
    platform::OpenSslMachineCrypto crypto;
    return Secrets(crypto).setKey(QStringLiteral("sk-test"), QStringLiteral("local"));
}
