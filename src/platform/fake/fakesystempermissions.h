/*
 * Answers permission queries from public flags and counts the prompts. Prompting leaves the
 * accessibility and screenRecording flags alone, so the test sets those itself. Only assistiveText
 * can change through a prompt.
 */
#pragma once

#include "platform/systempermissions.h"

namespace platform {

/// Permissions the test grants, counting the prompts.
class FakeSystemPermissions final : public SystemPermissions {
public:
    bool accessibilityGranted() override { return accessibility; }
    void promptAccessibility() override
    {
        ++accessibilityPrompts;
        // Asking never turns the bus off: with busTurnsOn false, assistiveText keeps its value.
        assistiveText = assistiveText || busTurnsOn;
    }
    bool screenRecordingGranted() override { return screenRecording; }
    void promptScreenRecording() override { ++screenRecordingPrompts; }
    bool x11Session() override { return x11; }
    bool assistiveTextEnabled() override { return assistiveText; }

    bool accessibility = false;
    bool screenRecording = true;
    bool x11 = true;
    bool assistiveText = true;
    /// Whether asking turns the accessibility bus on.
    bool busTurnsOn = true;
    int accessibilityPrompts = 0;
    int screenRecordingPrompts = 0;
};

} // namespace platform
