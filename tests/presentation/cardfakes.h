/*
 * Replaces the real screens and clock in card tests, so that placement and time come from the test
 * and not from the machine.
 */
#pragma once

#include "presentation/cardscreens.h"
#include "presentation/previewclock.h"
#include "support/fakeclock.h"

#include <vector>

/// Screens at fixed places and a pointer that the test moves.
class FakeCardScreens final : public presentation::CardScreens {
public:
    std::vector<presentation::CardScreen> list;
    QPoint pointer;

    std::vector<presentation::CardScreen> screens() const override { return list; }
    std::optional<presentation::CardScreen> underCursor() const override
    {
        // The first match wins where screens overlap. A pointer outside them all falls back to the
        // first screen.
        for (const presentation::CardScreen &screen : list) {
            if (screen.geometry.contains(pointer))
                return screen;
        }
        if (list.empty())
            return std::nullopt;
        return list.front();
    }
};

using FakePreviewClock = FakeClock<presentation::PreviewClock>;
