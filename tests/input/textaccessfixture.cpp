/*
 * Builds the text-access services on the fixture's fakes before a test, with waits cut to
 * milliseconds, and takes them down before the temporary home.
 */
#include "textaccessfixture.h"

#include "model/language.h"

void TextAccessTest::SetUp()
{
    TempHomeTest::SetUp();
    Language::setResolved(Language::english);
    store = std::make_unique<input::CapabilityStore>();
    restore = std::make_unique<input::ClipboardRestore>(clipboard);
    services.reset(new input::TextAccessServices{ax, clipboard, *restore, keys, modifiers, frontmost, *store});
    services->timing.focusReturnMs = 3; // three looks, one each pollMs
    services->timing.retryPauseMs = 1;
    services->timing.modifierWaitMs = 100;
    services->timing.clipboardWaitMs = 100;
    services->timing.restoreDelayMs = 50;
    services->timing.pollMs = 1;
}

void TextAccessTest::TearDown()
{
    // services was built from *restore and *store, so it has to go first.
    services.reset();
    restore.reset();
    store.reset();
    TempHomeTest::TearDown();
}
