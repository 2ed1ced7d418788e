#pragma once

#include "settings/providertemplate.h"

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

/// The template last picked on the connect-AI page and the provider row picking it added. Lives as long as
/// the onboarding view, so coming back to the page keeps the choice and adds no second row.
struct PickedTemplate {
    ProviderTemplate::Value from;
    QString id;
};

} // namespace onboarding
