#pragma once

#include "model/language.h"
#include "model/presetstore.h"
#include "settings/settingsstore.h"
#include "support/temphome.h"

/// A temporary home, in English, with the application's preset list and the settings store on it loaded
/// from that home, as the settings and onboarding windows find them.
class SettingsHomeTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        Language::setResolved(Language::english);
        inUse.load();
        store.reload();
    }

    PresetStore inUse;
    SettingsStore store{inUse};
};
