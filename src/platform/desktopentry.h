#pragma once

#include <QString>

namespace platform {

/// One argument of a desktop entry's Exec line, quoted and escaped so that the desktop hands it to the
/// program unchanged whatever it holds (spaces, quotes, `$`, backquotes, backslashes, `%`).
QString desktopExecArgument(const QString &argument);

} // namespace platform
