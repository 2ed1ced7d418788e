#include "model/language.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrenix"));
    QApplication::setQuitOnLastWindowClosed(false);

    QMenu menu;
    menu.addAction(Language::pick(QStringLiteral("Quit Tavrenix"), QStringLiteral("Thoát Tavrenix")),
                   &app, &QApplication::quit);
    QSystemTrayIcon tray(QIcon::fromTheme(QStringLiteral("edit-paste")));
    tray.setToolTip(QStringLiteral("Tavrenix"));
    tray.setContextMenu(&menu);
    tray.show();
    return app.exec();
}
