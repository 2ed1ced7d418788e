#pragma once

#include <QString>

namespace platform {

/// Whether the application opens when the user logs in, kept by the desktop as an XDG autostart entry
/// `$XDG_CONFIG_HOME/autostart/app.tavrenix.desktop`. The entry is the only state: every read looks at it
/// afresh, so a change made outside the application shows the next time it is read. Main thread.
namespace LaunchAtLogin {

/// The autostart entry's path.
QString entryPath();

/// True when the entry exists and the desktop is not told to skip it (`Hidden=true` or
/// `X-GNOME-Autostart-enabled=false`).
bool enabled();

/// Writes the entry, starting `executable` (default: the running one), or removes it. A failure writes a
/// log line and is otherwise silent: callers read `enabled()` back to show what the desktop now has.
void setEnabled(bool on, const QString &executable = {});

} // namespace LaunchAtLogin

} // namespace platform
