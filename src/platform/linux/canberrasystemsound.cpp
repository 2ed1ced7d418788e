#include "platform/linux/canberrasystemsound.h"

#include "platform/log.h"

#include <QHash>
#include <QLibrary>

#include <canberra.h>

namespace platform {

// libcanberra and the codecs and sound-server libraries it brings are opened with the first sound, not at
// start: most sessions never play one.
struct CanberraSystemSound::Library {
    QLibrary library{QStringLiteral("canberra"), 0};
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_destroy) destroy = nullptr;
    decltype(&ca_context_cancel) cancel = nullptr;
    decltype(&ca_context_play) play = nullptr;

    bool load()
    {
        if (!library.load())
            return false;
        create = reinterpret_cast<decltype(create)>(library.resolve("ca_context_create"));
        destroy = reinterpret_cast<decltype(destroy)>(library.resolve("ca_context_destroy"));
        cancel = reinterpret_cast<decltype(cancel)>(library.resolve("ca_context_cancel"));
        play = reinterpret_cast<decltype(play)>(library.resolve("ca_context_play"));
        return create && destroy && cancel && play;
    }
};

CanberraSystemSound::CanberraSystemSound() = default;

CanberraSystemSound::~CanberraSystemSound()
{
    if (m_context)
        m_library->destroy(m_context);
}

void CanberraSystemSound::play(const QString &eventId)
{
    if (!m_library) {
        m_library = std::make_unique<Library>();
        if (!m_library->load())
            log(QStringLiteral("no sound: libcanberra unavailable (") + m_library->library.errorString() + ')');
        else if (m_library->create(&m_context) != CA_SUCCESS)
            log(QStringLiteral("no sound: libcanberra context unavailable"));
    }
    if (!m_context)
        return;
    // One playback id per event, so a repeat cuts the sound that still plays and starts it again.
    const uint32_t id = qHash(eventId) | 1u;
    m_library->cancel(m_context, id);
    m_library->play(m_context, id, CA_PROP_EVENT_ID, eventId.toUtf8().constData(), nullptr);
}

} // namespace platform
