#pragma once

#include <QString>

namespace platform {

/// `$XDG_CONFIG_HOME` (default ~/.config), read from the environment on every call so tests can move it.
QString configHome();

/// The configuration folder `$XDG_CONFIG_HOME/Tavrenix`; not created.
QString configFolder();

/// The path of `name` inside the configuration folder.
QString configFile(const QString &name);

/// Creates the configuration folder owner-only (0700) when missing; false when it cannot be made.
bool ensureConfigFolder();

} // namespace platform
