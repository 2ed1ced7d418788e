/*
 * Maps success to the "complete" system sound and anything else to "dialog-error".
 */
#include "presentation/chime.h"

#include "platform/systemsound.h"

namespace presentation {

void Chime::play(Sound sound)
{
    m_sound.play(sound == Sound::success ? QStringLiteral("complete") : QStringLiteral("dialog-error"));
}

} // namespace presentation
