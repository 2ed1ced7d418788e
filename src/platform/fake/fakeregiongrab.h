#pragma once

#include "platform/regiongrab.h"

namespace platform {

/// Answers every grab with `next` and counts the grabs.
class FakeRegionGrab final : public RegionGrab {
public:
    Outcome next;
    int grabs = 0;

    Outcome grabRegion() override
    {
        ++grabs;
        return next;
    }
};

} // namespace platform
