#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

/// Our own application id; windows of applications without an id never count as ours.
inline constexpr char16_t ownApplicationID[] = u"app.tavrenix";

/// The application that owns the active window.
struct RunningApp {
    std::optional<QString> bundleID; // application id, else the window's class
    std::optional<QString> name;     // the desktop entry's name, else the window's class
    qint64 pid = 0;                  // 0 when the window does not say
    QStringList windowClass;         // the window's WM_CLASS instance and class, when set
    bool operator==(const RunningApp &) const = default;

    /// Every name the application goes by: its id and its window's instance and class.
    QStringList names() const;
};

/// True when `app` is this process (by process id, or by our own application id).
bool isOwnApplication(const RunningApp &app);

/// The frontmost application and its active window. Any thread.
class FrontmostApp {
public:
    FrontmostApp() = default;
    FrontmostApp(const FrontmostApp &) = delete;
    FrontmostApp &operator=(const FrontmostApp &) = delete;
    virtual ~FrontmostApp() = default;

    /// The application of the active window; absent when no window is active or the display is gone.
    virtual std::optional<RunningApp> frontmost() = 0;
    /// The title of the active window when it belongs to process `pid`, as the window gives it; absent
    /// when another process's window is active or it has no title.
    virtual std::optional<QString> activeWindowTitle(qint64 pid) = 0;
};

} // namespace platform
