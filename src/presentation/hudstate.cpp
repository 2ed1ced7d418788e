/*
 * Stores each change before signalling it, so slots read the new value; model changes always
 * signal, while the shown flag signals only when it differs.
 */
#include "presentation/hudstate.h"

#include <utility>

namespace presentation {

void HUDState::setModel(HUDModel model)
{
    m_model = std::move(model);
    emit modelChanged();
}

void HUDState::setStreaming(const QString &text)
{
    m_model.streaming = text;
    emit modelChanged();
}

void HUDState::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged(shown);
}

} // namespace presentation
