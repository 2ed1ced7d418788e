#pragma once

#include "platform/regiongrab.h"

namespace platform {

/// Region selection with a full-screen window of our own on every screen, each showing a frozen
/// screenshot of its screen: the user drags a rectangle, Escape cancels. Needs no external tool,
/// and the pixels are those the user saw when the selection began.
class OverlayRegionGrab final : public RegionGrab {
public:
    Outcome grabRegion() override;
};

} // namespace platform
