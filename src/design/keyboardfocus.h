#pragma once

class QWidget;

namespace design {

/// Makes every window usable from the keyboard alone: while the focus moves by keyboard, an accent ring marks
/// the control that has it (the design's controls draw no focus of their own), and Return or Enter press a
/// focused button as Space does. Main thread; installing again does nothing.
void installKeyboardFocus();

/// The widget that draws the ring, while one is shown (tests look at it).
QWidget *focusRing();

} // namespace design
