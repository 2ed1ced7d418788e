#pragma once

#include <QtGlobal>

#include <functional>
#include <vector>

namespace platform {

/// One keyboard or mouse event, as the trigger engine matches it. Key codes are macOS virtual key codes;
/// keys without one never reach the handler.
struct KeyEvent {
    enum class Type { keyDown, flagsChanged, mouseDown };
    Type type = Type::keyDown;
    quint16 keyCode = 0;
    /// The four modifier flags (macOS masks) held after the event.
    quint64 flags = 0;
    /// When the event happened, in milliseconds on the display's clock; 0 when unknown.
    qint64 timeMs = 0;
};

/// A key with exactly these modifier flags held.
struct KeyCombo {
    quint16 keyCode = 0;
    quint64 flags = 0;
    bool operator==(const KeyCombo &) const = default;
};

enum class Verdict { pass, swallow };

/// Watches the keyboard of every application and holds back the keys the handler swallows. A key can be
/// held back only while it is a listed combination or the hook is exclusive; every other event is only
/// observed (the handler's verdict is ignored). Of observed key presses with no modifier change between them,
/// only the first is reported: the others cannot change what a trigger waits for. Main thread unless a method
/// says otherwise.
class KeyboardHook {
public:
    using Handler = std::function<Verdict(const KeyEvent &)>;
    using UnavailableHandler = std::function<void(const std::vector<KeyCombo> &)>;
    using GrabLostHandler = std::function<void()>;

    KeyboardHook() = default;
    KeyboardHook(const KeyboardHook &) = delete;
    KeyboardHook &operator=(const KeyboardHook &) = delete;
    virtual ~KeyboardHook() = default;

    /// Starts delivering events to `handler` on the main thread, in order; true when running (also when it
    /// already ran); false when the display refuses (no X display, XTEST or XInput 2.2).
    virtual bool start(Handler handler) = 0;
    /// Releases every grab and stops; no event reaches the handler after it returns.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    /// The combinations that reach the handler before any application; replaces the earlier list. Those
    /// another program already owns are reported to the unavailable handler (main thread).
    virtual void setCombos(const std::vector<KeyCombo> &combos) = 0;
    /// While exclusive, every key press and modifier change reaches the handler before any application
    /// (leader armed, recording a shortcut); what it swallows reaches no application, the key's release
    /// neither, and everything else goes on to the application.
    virtual void setExclusive(bool exclusive) = 0;
    virtual void setUnavailableHandler(UnavailableHandler handler) = 0;
    /// Called (main thread) when the hook stopped holding keys back on its own while exclusive: the handler
    /// did not answer in time, or the display connection was lost and a fresh one taken. Keys since then
    /// reached the applications; exclusive must be asked for again.
    virtual void setGrabLostHandler(GrabLostHandler handler) = 0;
};

} // namespace platform
