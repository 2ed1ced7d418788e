/*
 * Asks the desktop for a permission once, and from then on shows the user written steps instead.
 * Whether it has asked is kept in the user defaults, separately for each kind of permission. The
 * steps reach the user through the showInstructions callback, so that has to be set before a
 * repeated request can show anything. The rescue hot key only hands its registration on to the
 * platform.
 */
#include "permission.h"

#include "model/language.h"
#include "platform/log.h"
#include "platform/userdefaults.h"

namespace input {

// The result is part of the user defaults key, so a changed spelling would forget that the user
// was already asked.
QString Permission::name(Kind kind)
{
    return kind == Kind::accessibility ? QStringLiteral("accessibility") : QStringLiteral("screenRecording");
}

bool Permission::isGranted() const
{
    return m_kind == Kind::accessibility ? m_system.accessibilityGranted() : m_system.screenRecordingGranted();
}

void Permission::request()
{
    const QString key = platform::DefaultsKey::permissionAskedPrefix + name(m_kind);
    if (platform::UserDefaults::boolean(key)) {
        openPane();
        return;
    }
    // Stored before the prompt, so the request counts as made whatever comes of it; the next one
    // leads to the instructions even if the user declined.
    platform::UserDefaults::setValue(key, true);
    if (m_kind == Kind::accessibility)
        m_system.promptAccessibility();
    else
        m_system.promptScreenRecording();
}

void Permission::openPane()
{
    // Calling an empty std::function throws, so an unset callback ends in a log line instead.
    if (showInstructions)
        showInstructions(instructions());
    else
        platform::log(QStringLiteral("chưa có nơi hiện hướng dẫn cấp quyền ") + name(m_kind));
}

QString Permission::instructions() const
{
    if (m_kind == Kind::screenRecording)
        return Language::pick(
            QStringLiteral("Reading text from the screen needs no permission in an X11 session. If the captured "
                           "region comes out black, you are in a Wayland session: log out and choose an X11 (Xorg) "
                           "session on the login screen."),
            QStringLiteral("Trong phiên X11, đọc chữ trên màn hình không cần cấp quyền. Nếu vùng chụp ra màu đen, bạn "
                           "đang ở phiên Wayland: đăng xuất rồi chọn phiên X11 (Xorg) ở màn hình đăng nhập."));
    return Language::pick(
        QStringLiteral("Tavrenix watches shortcuts and reads the selected text through the X11 display. Log in to an "
                       "X11 (Xorg) session — on the login screen, choose the session marked \"Xorg\" or \"X11\" — and "
                       "turn on accessibility support in your desktop's settings if it has such a switch. Then "
                       "restart Tavrenix."),
        QStringLiteral("Tavrenix theo dõi phím tắt và đọc chữ đang bôi đen qua màn hình X11. Hãy đăng nhập phiên X11 "
                       "(Xorg) — ở màn hình đăng nhập, chọn phiên có chữ \"Xorg\" hoặc \"X11\" — và bật hỗ trợ trợ "
                       "năng trong cài đặt của màn hình nền nếu có. Sau đó mở lại Tavrenix."));
}

bool RescueHotKey::install(quint16 keyCode, quint64 modifiers, std::function<void()> action)
{
    return m_hotKey.install(keyCode, modifiers, std::move(action));
}

} // namespace input
