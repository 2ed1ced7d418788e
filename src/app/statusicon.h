#pragma once

#include <QIcon>

namespace app {

/// The status item's mark: an outlined square overlapped towards the lower right by a filled one, drawn in
/// black on 18 × 18 points and marked as a mask for desktops that tint tray icons.
QIcon menuBarIcon();
/// The status item while setup is incomplete: the desktop's warning symbol.
QIcon setupIncompleteIcon();

} // namespace app
