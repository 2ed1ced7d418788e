#pragma once

#include <optional>

namespace settings {

/// The arithmetic of dragging one row of the provider list: where the row would land and how far every row
/// is drawn from its place. Rows are `rowHeight` high with a 2-point gap below each, so one pitch is
/// `rowHeight` + 2.
struct ProviderDrag {
    /// Position of the dragged row before the drag; absent when nothing is dragged.
    std::optional<int> source;
    /// Vertical travel of the pointer since the drag began, positive downwards.
    double offset = 0;
    double rowHeight = 40;
    /// Number of rows in the list.
    int count = 0;

    double pitch() const { return rowHeight + 2; }
    /// Where the row would land if dropped now: the source moved by the travel in whole pitches (halves
    /// rounded away from zero), kept inside the list.
    std::optional<int> target() const;
    /// How far the row at `position` is drawn from its place: the dragged row follows the pointer, the rows
    /// between the old and the new place make room by one pitch.
    double rowOffset(int position) const;
};

} // namespace settings
