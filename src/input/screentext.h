#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace platform {
class RegionGrab;
class TextRecognizer;
} // namespace platform

namespace input {

/// Reads the text inside a screen region that the user drags.
namespace ScreenText {

/// How one region read ended.
struct Outcome {
    enum Kind {
        text,      ///< `value` holds the recognised lines, top to bottom, joined by "\n"; never empty
        failed,    ///< `value` holds a reason to show the user
        cancelled, ///< the user ended the selection without a capture; `value` is empty
    };
    Kind kind;
    QString value;
};

/// Waits for the shortcut's modifiers to be released: nothing when they are, else the names of those
/// still held when it gave up (TextAccess::waitForModifiersClear).
using ModifierWait = std::function<std::optional<QString>()>;

/// The diagnostics line of a region read: how many characters were recognised, or why none were.
QString describe(const Outcome &outcome);

/// Waits for released modifiers, lets the user drag a region and recognises its text. Pipeline thread;
/// blocks for as long as the user takes to drag, and while the text is read.
Outcome selectRegionAndRecognize(platform::RegionGrab &grab, platform::TextRecognizer &recognizer,
                                 const ModifierWait &waitForModifiersClear);

} // namespace ScreenText
} // namespace input
