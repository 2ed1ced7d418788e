#pragma once

#include "model/presetstore.h"
#include "platform/fake/fakesystemsound.h"
#include "presentation/chime.h"
#include "settings/plan/gatewaysignin.h"
#include "settings/settingsstore.h"
#include "support/loopbackgateway.h"

#include <QList>
#include <QUrl>

/// A browser sign-in through the loopback gateway into a settings store; the pages it would open in the
/// browser are collected in `opened`. Call loadSettings() once the test's home is in place.
struct SignInRig : LoopbackGateway {
    SignInRig()
    {
        signIn.openUrl = [this](const QUrl &url) { opened << url; };
    }

    /// Loads the application's preset list and the store from the home, as the windows find them.
    void loadSettings()
    {
        inUse.load();
        store.reload();
    }

    PresetStore inUse;
    SettingsStore store{inUse};
    platform::FakeSystemSound sound;
    presentation::Chime chime{sound};
    settings::GatewaySignIn signIn{subscription, store, chime};
    QList<QUrl> opened;
};
