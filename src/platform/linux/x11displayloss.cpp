#include "x11displayloss.h"

#include "platform/log.h"

#include <QGuiApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <xcb/xcb.h>

namespace platform {
namespace {

const std::function<void()> *guardedShutDown = nullptr;   // main thread only

bool displayConnectionBroken()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && x11->connection() && xcb_connection_has_error(x11->connection());
}

void endWithTheDisplay()
{
    if (!guardedShutDown || QThread::currentThread() != qGuiApp->thread() || !displayConnectionBroken())
        return;
    log(QStringLiteral("màn hình X đã đóng (phiên làm việc kết thúc); thoát"));
    (*guardedShutDown)();
    std::fflush(nullptr);
    // Nothing past this point may run: the rest of exit destroys what other threads may still be using.
    std::_Exit(0);
}

} // namespace

X11DisplayLossGuard::X11DisplayLossGuard(std::function<void()> shutDown) : m_shutDown(std::move(shutDown))
{
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(endWithTheDisplay); });
    guardedShutDown = &m_shutDown;
}

X11DisplayLossGuard::~X11DisplayLossGuard()
{
    guardedShutDown = nullptr;
}

} // namespace platform
