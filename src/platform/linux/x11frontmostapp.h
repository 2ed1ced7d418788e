#pragma once

#include "platform/frontmostapp.h"

#include <QHash>

typedef struct _XDisplay Display;

namespace platform {

class X11Connection;

/// The application of the window in the root's _NET_ACTIVE_WINDOW: its id (_GTK_APPLICATION_ID, else the
/// class of WM_CLASS), its name (the desktop entry's Name, else that class), its process (_NET_WM_PID) and
/// the window's title (_NET_WM_NAME, else WM_NAME). The application is read again only after the active
/// window changed, so asking costs no round trip to the display. On the shared connection; any thread.
class X11FrontmostApp final : public FrontmostApp {
public:
    explicit X11FrontmostApp(X11Connection &connection);

    std::optional<RunningApp> frontmost() override;
    std::optional<QString> activeWindowTitle(qint64 pid) override;

private:
    bool activeWindowChanged();
    std::optional<RunningApp> readFrontmost();
    unsigned long activeWindow();
    std::optional<QString> stringProperty(unsigned long window, const char *name);
    qint64 pidOf(unsigned long window);

    X11Connection &m_connection;
    Display *const m_display;
    unsigned long m_activeWindowAtom = 0;
    std::optional<std::optional<RunningApp>> m_cached;   // unset until read
    QHash<QString, std::optional<QString>> m_names;      // desktop entry name by application id and class
};

/// The Name of the desktop entry for application `id` or window class `windowClass` (a file named after
/// either, else one whose StartupWMClass is the class), searched in the XDG data folders.
std::optional<QString> desktopEntryName(const std::optional<QString> &id, const QString &windowClass);

} // namespace platform
