/*
 * Turns Qt's live screens into plain CardScreen values, either the whole list or the one under the
 * cursor.
 */
#include "presentation/cardscreens.h"

#include "presentation/screenundercursor.h"

#include <QGuiApplication>
#include <QScreen>

namespace presentation {

namespace {
CardScreen describe(const QScreen &screen)
{
    // Copies the name and both rectangles, so the result outlives the QScreen but does not follow
    // later geometry changes.
    return {screen.name(), screen.geometry(), screen.availableGeometry()};
}
} // namespace

std::vector<CardScreen> QtCardScreens::screens() const
{
    std::vector<CardScreen> result;
    for (const QScreen *screen : QGuiApplication::screens())
        result.push_back(describe(*screen));
    return result;
}

std::optional<CardScreen> QtCardScreens::underCursor() const
{
    if (const QScreen *screen = screenUnderCursor())
        return describe(*screen);
    return std::nullopt;
}

} // namespace presentation
