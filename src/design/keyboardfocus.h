#pragma once

#include <initializer_list>

class QWidget;

namespace design {

/// Makes every window usable from the keyboard alone: while the focus moves by keyboard, an accent ring marks
/// the control that has it (the design's controls draw no focus of their own), and Return or Enter press a
/// focused button as Space does. Main thread; installing again does nothing.
void installKeyboardFocus();

/// The widget that draws the ring, while one is shown (tests look at it).
QWidget *focusRing();

/// Puts `last` at the end of their window's Tab order, in their order, unless they are already there. Widgets
/// built later join the order at its end; a view whose footer must stay last calls this before Tab moves on.
void keepLastInTabOrder(std::initializer_list<QWidget *> last);

} // namespace design
