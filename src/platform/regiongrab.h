#pragma once

#include <QImage>

namespace platform {

/// Lets the user drag a rectangle anywhere on screen and hands back its pixels.
class RegionGrab {
public:
    /// How one grab ended.
    struct Outcome {
        enum Kind {
            captured,
            cancelled,
            screenUnreadable, ///< a screen's pixels could not be read
            noScreen,         ///< there is no screen to select on
        };
        Kind kind = cancelled;
        QImage image; ///< the selected pixels when captured; null when they could not be read
    };

    RegionGrab() = default;
    RegionGrab(const RegionGrab &) = delete;
    RegionGrab &operator=(const RegionGrab &) = delete;
    virtual ~RegionGrab() = default;

    /// Shows the selection and blocks until the user drags a rectangle (`captured`) or presses Escape or
    /// right-clicks (`cancelled`; a click without a drag too when the keyboard could not be taken), or why
    /// no screen could be shown. Any thread but the GUI thread, whose
    /// event loop must be running.
    virtual Outcome grabRegion() = 0;
};

} // namespace platform
