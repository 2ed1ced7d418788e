#pragma once

#include "platform/systemsound.h"

#include <memory>

struct ca_context;

namespace platform {

/// Plays freedesktop sound-theme events through libcanberra. The library and its context are opened on the
/// first sound; when either cannot be, every sound stays silent.
class CanberraSystemSound final : public SystemSound {
public:
    CanberraSystemSound();
    ~CanberraSystemSound() override;

    void play(const QString &eventId) override;

private:
    struct Library;
    std::unique_ptr<Library> m_library;
    ca_context *m_context = nullptr;
};

} // namespace platform
