#pragma once

namespace design {

class TrackControl;

/// Shows assistive technologies each item of a `TrackControl` as an element of its own (named, placed, the chosen
/// one selected, pressable). Main thread; installing again does nothing.
void installControlAccessibility();

/// Tells assistive technologies that item `index` of `control` was chosen or left; an index outside the items is
/// ignored. Main thread.
void notifySelectionChanged(TrackControl &control, int index);

} // namespace design
