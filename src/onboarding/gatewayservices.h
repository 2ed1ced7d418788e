#pragma once

#include <QString>

class Secrets;
class Subscription;

namespace settings {
class GatewaySignIn;
}

namespace onboarding {

/// What the connect-AI page needs of the application besides the editing store.
struct GatewayServices {
    Secrets *secrets = nullptr;
    Subscription *subscription = nullptr;
    settings::GatewaySignIn *signIn = nullptr;
};

} // namespace onboarding
