#pragma once

#include <QString>

namespace platform {

/// The desktop's sound theme.
class SystemSound {
public:
    SystemSound() = default;
    virtual ~SystemSound() = default;
    SystemSound(const SystemSound &) = delete;
    SystemSound &operator=(const SystemSound &) = delete;

    /// Main thread. Plays the sound-theme event `eventId` (such as "complete"), from its beginning when it is
    /// still playing; silent when there is no sound system or the theme lacks the event.
    virtual void play(const QString &eventId) = 0;
};

} // namespace platform
