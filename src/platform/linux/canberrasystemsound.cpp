#include "platform/linux/canberrasystemsound.h"

#include "platform/log.h"

#include <QHash>

#include <canberra.h>

namespace platform {

CanberraSystemSound::~CanberraSystemSound()
{
    if (m_context)
        ca_context_destroy(m_context);
}

void CanberraSystemSound::play(const QString &eventId)
{
    if (!m_opened) {
        m_opened = true;
        if (ca_context_create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            log(QStringLiteral("no sound: libcanberra context unavailable"));
        }
    }
    if (!m_context)
        return;
    // One playback id per event, so a repeat cuts the sound that still plays and starts it again.
    const uint32_t id = qHash(eventId) | 1u;
    ca_context_cancel(m_context, id);
    ca_context_play(m_context, id, CA_PROP_EVENT_ID, eventId.toUtf8().constData(), nullptr);
}

} // namespace platform
