/*
 * Finds the screen by the global pointer position, which can miss every screen when layouts leave
 * gaps.
 */
#include "presentation/screenundercursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace presentation {

QScreen *screenUnderCursor()
{
    if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace presentation
