#pragma once

#include "input/capture.h"
#include "platform/accessibility.h"
#include "platform/frontmostapp.h"

#include <QString>

#include <optional>

namespace platform {
class Clipboard;
class KeySender;
class ModifierState;
} // namespace platform

namespace input {

class CapabilityStore;
class ClipboardRestore;

/// How long text access waits for each thing; the defaults are the product's.
struct TextAccessTiming {
    int snapshotTimeoutMs = 250;   // each accessibility call while the trigger's focus is taken
    int appTimeoutMs = 600;        // each accessibility call during the whole-application attempts
    int focusReturnMs = 160;       // for the focus to come back to the application once the trigger let go
    int retryPauseMs = 200;        // before each whole-application attempt
    int modifierWaitMs = 3000;     // for the user to let go of the shortcut's modifiers
    int clipboardWaitMs = 1500;    // for the application to answer a synthetic copy
    int restoreDelayMs = 1000;     // before the user's clipboard comes back after a synthetic paste
    int pollMs = 8;                // between looks at the modifiers or the clipboard
};

/// The platform services text access works through, owned by the caller.
struct TextAccessServices {
    platform::Accessibility &accessibility;
    platform::Clipboard &clipboard;
    ClipboardRestore &clipboardRestore;
    platform::KeySender &keys;
    platform::ModifierState &modifiers;
    platform::FrontmostApp &frontmost;
    CapabilityStore &capabilities;
    TextAccessTiming timing = {};
};

/// Reading and replacing the selected text of the frontmost application: accessibility first, then a
/// synthetic Ctrl+C / Ctrl+V around which the user's clipboard is kept. Learns per application which way
/// works. Everything but snapshotFocus blocks and runs on the pipeline thread.
namespace TextAccess {

/// The application and element that had the focus when a trigger fired.
struct FocusSnapshot {
    std::optional<platform::RunningApp> app;
    platform::ElementRef element;
    QString note; // "ok" when the element was obtained, else why not
    bool focusAway = false; // the application answered, but nothing in it had the focus (the trigger held it)
};

/// Main thread, as soon as the trigger fires; blocks at most the snapshot time-out.
FocusSnapshot snapshotFocus(TextAccessServices &services);

/// The selected text of `focus`'s application; absent when neither way produced text (the reasons are in
/// `diagnostics`). `skipAX` reads by synthetic copy only and learns nothing.
std::optional<Capture> readSelection(TextAccessServices &services, const FocusSnapshot &focus, bool skipAX,
                                     CaptureDiagnostics &diagnostics);

/// A write that changed the document without leaving the whole result there.
struct PartialWrite {
    int kept = 0;  // characters at the start of the result that the field kept; 0: it holds something else
    int total = 0; // characters of the result
    bool operator==(const PartialWrite &) const = default;
};

/// Writes `text` over the selection `capture` was read from. Returns the way that worked, or absent; `note`
/// (passed empty) receives what happened, every reason in order separated by "; ". When absent and the
/// document changed all the same, `partial` (when given) receives how: then nothing was pasted on top.
std::optional<CaptureMethod> replaceSelection(TextAccessServices &services, const Capture &capture,
                                              const QString &text, QString &note,
                                              std::optional<PartialWrite> *partial = nullptr);

/// The title of the active window when it belongs to process `pid`, without a leading "(N) " counter.
std::optional<QString> focusedWindowTitle(TextAccessServices &services, qint64 pid);

/// Waits until no modifier is held; absent then, else after the wait the names of those still held
/// ("Super", "Alt", "Ctrl", "Shift", in that order, joined by "+").
std::optional<QString> waitForModifiersClear(TextAccessServices &services);

/// `title` without a leading counter such as "(3) " that some applications put before their title.
QString withoutCounterPrefix(const QString &title);

/// The user's wording of an accessibility failure.
QString describe(platform::AccessError error);

} // namespace TextAccess
} // namespace input
