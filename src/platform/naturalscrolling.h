#pragma once

#include <QtGlobal>

namespace platform {

/// The pointer devices' scrolling direction setting: with natural scrolling on, wheel deltas follow the
/// fingers on the touchpad rather than the content.
class NaturalScrolling {
public:
    NaturalScrolling() = default;
    virtual ~NaturalScrolling() = default;
    NaturalScrolling(const NaturalScrolling &) = delete;
    NaturalScrolling &operator=(const NaturalScrolling &) = delete;

    /// Main thread. Whether the input device with this system id (as a wheel event names it) scrolls naturally;
    /// for a device without the setting (a master or virtual device, an unknown id), whether any pointer device
    /// does. False when it cannot be told.
    virtual bool isEnabled(qint64 deviceId) = 0;
};

} // namespace platform
