#include "app/appcontroller.h"
#include "app/singleinstance.h"
#include "design/controlaccessibility.h"
#include "design/keyboardfocus.h"
#include "input/capabilitystore.h"
#include "input/clipboardrestore.h"
#include "input/textaccess.h"
#include "platform/linux/atspiaccessibility.h"
#include "platform/linux/canberrasystemsound.h"
#include "platform/linux/moduletextrecognizer.h"
#include "platform/linux/opensslmachinecrypto.h"
#include "platform/linux/overlayregiongrab.h"
#include "platform/linux/portaldesktopappearance.h"
#include "platform/linux/qtclipboard.h"
#include "platform/linux/terminationsignal.h"
#include "platform/linux/x11connection.h"
#include "platform/linux/x11displayloss.h"
#include "platform/linux/x11frontmostapp.h"
#include "platform/linux/x11globalhotkey.h"
#include "platform/linux/x11keyboardhook.h"
#include "platform/linux/x11keysender.h"
#include "platform/linux/x11modifierstate.h"
#include "platform/linux/x11sessionpermissions.h"
#include "platform/linux/x11windownames.h"
#include "platform/syntheticeventmarker.h"
#include "presentation/hud.h"
#include "providers/legacymigration.h"

#include <QApplication>
#include <QFile>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QThreadPool>
#include <QTimer>

namespace {

/// The real platform services of an X11 session, in the order they depend on each other.
struct LinuxServices {
    platform::SyntheticEventMarker marker;
    platform::X11KeyboardHook keyboardHook{marker};
    platform::X11GlobalHotKey hotKey;
    platform::X11SessionPermissions permissions;
    platform::CanberraSystemSound sound;
    platform::PortalDesktopAppearance desktopAppearance;
    platform::OpenSslMachineCrypto crypto;
    platform::OverlayRegionGrab regionGrab;
    platform::ModuleTextRecognizer recognizer;
    platform::AtspiAccessibility accessibility;
    platform::QtClipboard clipboard;
    input::ClipboardRestore clipboardRestore{clipboard};
    platform::X11Connection display;   // shared by the services that only ask the display or post to it
    platform::X11KeySender keys{marker, display};
    platform::X11ModifierState modifiers{display};
    platform::X11FrontmostApp frontmost{display};
    input::CapabilityStore capabilities;
    input::TextAccessServices textAccess{accessibility, clipboard, clipboardRestore, keys, modifiers, frontmost,
                                         capabilities};
    app::AppServices app{keyboardHook, hotKey,     permissions, sound, desktopAppearance,
                         crypto,       regionGrab, recognizer,  textAccess, QSystemTrayIcon::isSystemTrayAvailable()};
};

/// Test hook: with TAVRENIX_HUD_LOG set, every HUD message's title and subtitle is appended to that file,
/// one tab-separated line each, so that end-to-end tests can follow what the user is shown.
void logHudMessagesTo(const QString &path)
{
    auto &state = presentation::HUD::shared().state();
    QObject::connect(&state, &presentation::HUDState::modelChanged, &state, [&state, path] {
        static QString last;
        const QString line = state.model().title + QLatin1Char('\t') + state.model().subtitle + QLatin1Char('\n');
        if (line == last)
            return;
        last = line;
        QFile file(path);
        if (file.open(QIODevice::Append))
            file.write(line.toUtf8());
    });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrenix"));
    QApplication::setDesktopFileName(QStringLiteral("app.tavrenix"));
    QApplication::setQuitOnLastWindowClosed(false);
    design::installAccessibility();
    design::installKeyboardFocus();
    platform::installX11WindowNames();
    // Qt draws large fills on pooled threads that otherwise idle on for 30 s after every burst of painting.
    QThreadPool::globalInstance()->setExpiryTimeout(2000);

    // A link the desktop hands over, such as the browser's sign-in link.
    const QString link = application.arguments().value(1);

    app::SingleInstance instance;
    switch (instance.handOverToRunningCopy(link)) {
    case app::SingleInstance::HandOver::taken: return 0;
    case app::SingleInstance::HandOver::notTaken: return 1; // logged
    case app::SingleInstance::HandOver::none: break;
    }

    LegacyMigration::run();
    LinuxServices services;
    app::AppController controller(services.app);
    instance.onReopen = [&controller] { controller.reopen(); };
    instance.onOpen = [&controller](const QString &opened) { return controller.openLink(opened); };
    // The session is ending: unsaved settings get the same question as a quit, and Cancel keeps the session.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &controller,
                     [&controller](QSessionManager &manager) {
                         if (manager.allowsInteraction() && !controller.settings().shouldQuit())
                             manager.cancel();
                         manager.release();
                     });
    // The session ending or `kill`: the same way out as Quit, without questions nobody is there to answer.
    platform::TerminationSignal termination([&controller] { controller.terminate(); });
    if (const QString hudLog = qEnvironmentVariable("TAVRENIX_HUD_LOG"); !hudLog.isEmpty())
        logHudMessagesTo(hudLog);

    // The X server going away (logout) ends the session: the hook lets go of its connection and watchdog first.
    platform::X11DisplayLossGuard displayLoss([&services] { services.keyboardHook.stop(); });

    QTimer::singleShot(0, &controller, &app::AppController::launch);
    if (!link.isEmpty())
        QTimer::singleShot(0, &controller, [&controller, link] { controller.openLink(link); });
    return application.exec();
}
