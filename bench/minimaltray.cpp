#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>

// The baseline of the process benchmarks: a Qt Widgets program that shows one tray icon and waits.
int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::darkGray);
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.show();
    return application.exec();
}
