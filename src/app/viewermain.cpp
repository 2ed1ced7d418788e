#include "design/controlaccessibility.h"
#include "design/keyboardfocus.h"
#include "platform/linux/x11windownames.h"
#include "presentation/renderedview.h"
#include "presentation/renderer.h"
#include "presentation/resultwindow.h"
#include "presentation/viewerhost.h"

#include <QApplication>
#include <QQuickWindow>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

// The result viewer: shows the results that the tray process sends on standard input in the result window,
// and answers on what was standard output. Ends when its input ends.
int main(int argc, char **argv)
{
    // The answers get their own descriptor, and anything a library prints goes to standard error instead.
    const int answers = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (answers < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 1;
    // A tray process that went away shows as a failed write, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);

#ifdef __SANITIZE_ADDRESS__
    // Checked builds unwind a whole stack for every allocation (see javascriptcore.cpp). OpenGL drawn in
    // software compiles code and registers its unwind tables, and an allocation meanwhile deadlocks in the
    // unwinder's own lock: such a build draws the web view without OpenGL.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
#endif
    // The web engine needs both before the application object exists.
    presentation::RenderedView::registerUrlScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrenix"));
    QApplication::setDesktopFileName(QStringLiteral("app.tavrenix"));
    QApplication::setQuitOnLastWindowClosed(false);
    // The result window is one of our windows like the others: to a screen reader, to the keyboard and to
    // window lists.
    design::installAccessibility();
    design::installKeyboardFocus();
    platform::installX11WindowNames();

    presentation::ResultWindow window(presentation::Renderer::defaultScriptsFolder());
    presentation::ViewerHost host(window, STDIN_FILENO, answers);
    QObject::connect(&host, &presentation::ViewerHost::finished, &application, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    return application.exec();
}
