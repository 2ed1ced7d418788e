#pragma once

#include "platform/systemsound.h"

struct ca_context;

namespace platform {

/// Plays freedesktop sound-theme events through libcanberra. The context is opened on the first sound; when it
/// cannot be opened, every sound stays silent.
class CanberraSystemSound final : public SystemSound {
public:
    CanberraSystemSound() = default;
    ~CanberraSystemSound() override;

    void play(const QString &eventId) override;

private:
    ca_context *m_context = nullptr;
    bool m_opened = false;
};

} // namespace platform
