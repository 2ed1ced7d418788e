#pragma once

class QScreen;

namespace presentation {

/// The screen whose full geometry holds the mouse pointer, else the primary screen; null without screens.
QScreen *screenUnderCursor();

} // namespace presentation
