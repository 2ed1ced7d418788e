#pragma once

#include "platform/systemsound.h"

#include <QStringList>

namespace platform {

/// Records the events it is asked to play.
class FakeSystemSound final : public SystemSound {
public:
    void play(const QString &eventId) override { played << eventId; }

    QStringList played;
};

} // namespace platform
