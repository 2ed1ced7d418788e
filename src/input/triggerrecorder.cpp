/*
 * Turns raw key events into one captured trigger. `start` clears the previous attempt and opens
 * the recording; key presses then end in a combination, a refusal with a hint, or a cancel, while
 * modifier changes are timed from press to release to tell a hold from a tap. The two paths share
 * the press and tap tables, so that an ordinary key spoils a hold or double-tap in progress. A
 * successful capture closes the recording through `stop`, as Escape does.
 */
#include "triggerrecorder.h"

#include "model/language.h"
#include "triggerkeys.h"

#include <QElapsedTimer>

#include <algorithm>
#include <set>

namespace input {
namespace {

constexpr quint16 escapeKey = 53, tabKey = 48, spaceKey = 49;

bool isLetter(quint16 code)
{
    // The 26 letter keys of the ANSI layout, as macOS key codes.
    static const std::set<quint16> letters = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17,
                                              31, 32, 34, 35, 37, 38, 40, 45, 46};
    return letters.contains(code);
}

// What the desktop and common applications already own: Super with or without Shift (the window manager),
// Ctrl or Ctrl+Shift with a letter (copy, paste, undo, find...), and any combination with Tab or Space
// (switching windows and keyboard layouts).
bool isReserved(quint16 code, const QList<ModifierKind> &mods)
{
    // True for an empty list as well, and for Shift alone, so each caller below also checks that
    // the modifier it is about is really there. Ctrl+Alt+C fails both tests because Option is in
    // neither list.
    const auto onlyFrom = [&](std::initializer_list<ModifierKind> allowed) {
        return std::all_of(mods.begin(), mods.end(), [&](ModifierKind kind) { return std::find(allowed.begin(), allowed.end(), kind) != allowed.end(); });
    };
    if (onlyFrom({ModifierKind::command, ModifierKind::shift}) && mods.contains(ModifierKind::command))
        return true;
    if (onlyFrom({ModifierKind::control, ModifierKind::shift}) && mods.contains(ModifierKind::control) && isLetter(code))
        return true;
    return code == tabKey || code == spaceKey;
}

} // namespace

TriggerRecorder &TriggerRecorder::shared()
{
    // The clock starts at its first reading, which is therefore about 0; that is enough because
    // times are only subtracted from each other.
    static TriggerRecorder recorder([] {
        static QElapsedTimer elapsed;
        if (!elapsed.isValid())
            elapsed.start();
        return elapsed.elapsed();
    });
    return recorder;
}

TriggerRecorder::TriggerRecorder(std::function<qint64()> nowMs) : m_nowMs(std::move(nowMs)) {}

QList<ModifierKind> TriggerRecorder::modifiers(quint64 flags)
{
    QList<ModifierKind> mods;
    for (ModifierKind kind : {ModifierKind::control, ModifierKind::option, ModifierKind::shift, ModifierKind::command}) {
        if (flags & modifierFlag(kind))
            mods.append(kind);
    }
    return mods;
}

void TriggerRecorder::start()
{
    if (m_isRecording)
        return;
    // An unset `canRecord` counts as permission. The check precedes the resets, so a refused start
    // keeps the earlier capture.
    if (canRecord && !canRecord()) {
        setHint(Language::pick(
            QStringLiteral("Can't record right now: Tavrenix is paused or can't reach the X11 display. Turn it back on "
                           "from the tray icon and try again."),
            QStringLiteral("Không ghi được phím lúc này: Tavrenix đang tạm dừng hoặc không dùng được màn hình X11. Bật "
                           "lại ở biểu tượng khay hệ thống rồi thử lại.")));
        return;
    }
    m_captured.reset();
    m_hint = Language::pick(QStringLiteral("Press a combination, or hold / double-tap a modifier. Esc to cancel."),
                            QStringLiteral("Bấm một tổ hợp phím, hoặc giữ / gõ nhanh 2 lần một phím như Alt. Esc để huỷ."));
    // A modifier already down at this moment has no entry, so its release is ignored instead of
    // being timed from an unknown press.
    m_modDown.clear();
    m_lastTapAt.clear();
    m_isRecording = true;
    emit changed();
    if (onStart)
        onStart();
}

void TriggerRecorder::clearCaptured()
{
    if (!m_captured)
        return;
    m_captured.reset();
    emit changed();
}

void TriggerRecorder::stop()
{
    if (!m_isRecording)
        return;
    m_isRecording = false;
    m_hint.clear();
    emit changed();
    if (onStop)
        onStop();
}

void TriggerRecorder::handleKeyDown(quint16 code, quint64 flags)
{
    // A modifier used with another key is part of a combination: in Ctrl down, K, Ctrl up, the
    // release must count neither as a hold nor as a tap. Clearing the taps likewise keeps tap, K,
    // tap from becoming a double-tap.
    for (auto &[key, press] : m_modDown)
        press.sawOtherKey = true;
    m_lastTapAt.clear();
    if (code == escapeKey) {
        stop();
        return;
    }
    const QList<ModifierKind> mods = modifiers(flags);
    if (mods.isEmpty()) {
        setHint(Language::pick(
            QStringLiteral("At least one modifier is required — a bare key would swallow your typing."),
            QStringLiteral("Cần kèm ít nhất một phím Ctrl, Alt, Shift hoặc Super — một phím trơn sẽ nuốt mất chữ bạn gõ.")));
        return;
    }
    if (isReserved(code, mods)) {
        setHint(Language::pick(
            QStringLiteral("The desktop or other apps already use this (Ctrl+C, Ctrl+V, Alt+Tab, Super shortcuts, "
                           "switching keyboards…). Add Alt, or double-tap a key like Alt."),
            QStringLiteral("Tổ hợp này màn hình nền hoặc app khác đang dùng (Ctrl+C, Ctrl+V, Alt+Tab, phím tắt Super, "
                           "đổi bàn phím…). Thêm Alt vào, hoặc gõ 2 lần một phím như Alt.")));
        return;
    }
    capture(Trigger::keyCombo(code, mods));
}

void TriggerRecorder::capture(const Trigger &trigger)
{
    // Stored before the signal so that listeners can read it. `stop` signals again, so a capture
    // emits `changed` twice, the first time with recording still on.
    m_captured = trigger;
    emit changed();
    stop();
}

void TriggerRecorder::handleFlagsChanged(quint16 code, quint64 flags)
{
    const auto key = modifierKey(code);
    if (!key)
        return;
    const qint64 now = m_nowMs();
    // The event doesn't say up or down, so the kind's flag decides: set is taken as a press and
    // timed, clear as a release.
    if (flags & modifierFlag(key->kind)) {
        m_modDown[code] = ModifierPress{now, false};
        return;
    }
    const auto press = m_modDown.find(code);
    if (press == m_modDown.end())
        return;
    // Both answers are read before the erase, which invalidates `press`. A press of 300 ms is a
    // hold, one of 299 ms a tap.
    const bool isLong = now - press->second.at >= holdThresholdMs;
    const bool clean = !press->second.sawOtherKey;
    m_modDown.erase(press);
    if (!clean)
        return;

    if (isLong)
        return capture(Trigger::modifierHold(*key));
    const auto lastTap = m_lastTapAt.find(code);
    // The window runs from release to release of the same key code, so left Alt then right Alt
    // doesn't count. After a tap released at 1000, a release at 1349 completes the pair; one at
    // 1350 is too late and is stored below as a new first tap.
    if (lastTap != m_lastTapAt.end() && now - lastTap->second < doubleTapWindowMs) {
        m_lastTapAt.erase(lastTap);
        return capture(Trigger::modifierDoubleTap(*key));
    }
    m_lastTapAt[code] = now;
    setHint(Language::pick(QStringLiteral("Tap once more for a double-tap, or hold longer for a hold."),
                           QStringLiteral("Gõ nhanh thêm một lần nữa để thành gõ 2 lần, hoặc giữ lâu hơn để thành giữ phím.")));
}

void TriggerRecorder::setHint(const QString &hint)
{
    m_hint = hint;
    emit changed();
}

} // namespace input
