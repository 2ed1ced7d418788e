/*
 * Turns the pointer's travel into a landing position and into a drawing offset for each row;
 * rowOffset builds on target, so the gap that opens is the place a drop would fill.
 */
#include "providerdrag.h"

#include <algorithm>
#include <cmath>

namespace settings {

std::optional<int> ProviderDrag::target() const
{
    if (!source || pitch() <= 1 || count <= 0)
        return std::nullopt;
    // With a pitch of 42, a travel of 65 gives 1.55, so two steps.
    const int steps = int(std::round(offset / pitch())); // std::round takes halves away from zero
    return std::clamp(*source + steps, 0, count - 1);
}

double ProviderDrag::rowOffset(int position) const
{
    if (source && position == *source)
        return offset;
    const std::optional<int> to = target();
    if (!source || !to || *source == *to)
        return 0;
    if (*source < *to && *source < position && position <= *to)
        return -pitch();
    if (*to < *source && *to <= position && position < *source)
        return pitch();
    return 0;
}

} // namespace settings
