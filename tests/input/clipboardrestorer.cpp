// Does what a replace through the clipboard does to the user's clipboard, in a process of its own so that a
// test can watch it quit: takes a snapshot, pastes "pasted", then
//   restore   restores the snapshot at once and prints "restored"
//   pending   schedules the restore for much later and prints "scheduled"
// and quits when its standard input says "quit" or closes.
#include "input/clipboardrestore.h"
#include "platform/linux/qtclipboard.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    if (argc < 2)
        return 2;
    const QByteArray mode = argv[1];
    platform::QtClipboard clipboard;
    input::ClipboardRestore restore(clipboard);

    const platform::ClipboardSnapshot snapshot = clipboard.snapshot();
    clipboard.setText(QStringLiteral("pasted"));
    if (mode == "restore") {
        clipboard.restore(snapshot);
        std::printf("restored\n");
    } else {
        restore.schedule(snapshot, QStringLiteral("pasted"), 600000);
        std::printf("scheduled\n");
    }
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0 || QByteArray(buffer, 4) == "quit")
            application.quit();
    });
    return application.exec();
}
