#pragma once

#include "platform/naturalscrolling.h"

#include <QList>
#include <QSet>

namespace platform {

/// Natural scrolling on for the listed devices only; records the devices it is asked about.
class FakeNaturalScrolling final : public NaturalScrolling {
public:
    bool isEnabled(qint64 deviceId) override
    {
        asked << deviceId;
        return naturalDevices.contains(deviceId);
    }

    QSet<qint64> naturalDevices;
    QList<qint64> asked;
};

} // namespace platform
