/*
 * Tells which application owns the active window and what its title is, from properties read off
 * the display. frontmost() first drains the queued events; on a change, or with nothing cached,
 * readFrontmost() reads the window and resolves a display name through the desktop entries.
 * activeWindowTitle() bypasses that cache and asks the display each time. Both take the
 * connection's lock and check that it is usable, and the private helpers rely on that.
 */
#include "x11frontmostapp.h"

#include "x11connection.h"
#include "x11errortrap.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform {
namespace {

struct DesktopEntry {
    QString name;
    QString startupWMClass;
};

DesktopEntry readDesktopEntry(const QString &path)
{
    DesktopEntry entry;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    QTextStream in(&file);
    // Other groups, such as [Desktop Action new-window], have a Name of their own that would
    // otherwise overwrite the application's.
    bool inMainGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inMainGroup = line == QLatin1String("[Desktop Entry]");
        else if (inMainGroup && line.startsWith(QLatin1String("Name=")))
            entry.name = line.mid(5);
        else if (inMainGroup && line.startsWith(QLatin1String("StartupWMClass=")))
            entry.startupWMClass = line.mid(15);
    }
    return entry;
}

} // namespace

std::optional<QString> desktopEntryName(const std::optional<QString> &id, const QString &windowClass)
{
    const QStringList folders =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("applications"),
                                  QStandardPaths::LocateDirectory);
    QStringList candidates;
    if (id)
        candidates << *id << id->toLower();
    candidates << windowClass << windowClass.toLower();
    // The name decides before the folder: the exact id is tried in every folder before its
    // lower-case form, and the window class comes last. A file without a Name does not end the
    // search.
    for (const QString &candidate : candidates) {
        for (const QString &folder : folders) {
            const QString path = folder + QLatin1Char('/') + candidate + QStringLiteral(".desktop");
            if (QFile::exists(path)) {
                const QString name = readDesktopEntry(path).name;
                if (!name.isEmpty())
                    return name;
            }
        }
    }
    for (const QString &folder : folders) {
        for (const QString &file : QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files)) {
            const DesktopEntry entry = readDesktopEntry(folder + QLatin1Char('/') + file);
            if (!entry.name.isEmpty() && entry.startupWMClass == windowClass)
                return entry.name;
        }
    }
    return std::nullopt;
}

X11FrontmostApp::X11FrontmostApp(X11Connection &connection)
    : m_connection(connection), m_display(connection.display())
{
    const auto lock = m_connection.lock();
    if (!m_connection.usable())
        return;
    m_activeWindowAtom = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    // The window manager announces every change of the active window on the root: the answer is kept until then.
    XSelectInput(m_display, DefaultRootWindow(m_display), PropertyChangeMask);
    // Sends the selection now, since activeWindowChanged() reads from the socket without flushing
    // pending requests.
    XFlush(m_display);
}

unsigned long X11FrontmostApp::activeWindow()
{
    const Atom property = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    Window window = None;
    if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), property, 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success && data) {
        // Xlib delivers format 32 items as unsigned long, 8 bytes each on 64-bit Linux, hence the
        // cast to Window rather than to a 32-bit type.
        if (type == XA_WINDOW && format == 32 && count == 1)
            window = *reinterpret_cast<Window *>(data);
        XFree(data);
    }
    return window;
}

std::optional<QString> X11FrontmostApp::stringProperty(unsigned long window, const char *name)
{
    const Atom property = XInternAtom(m_display, name, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::optional<QString> value;
    // The length counts 32-bit units, so at most 4096 × 4 = 16384 bytes are read and a longer
    // value is cut there.
    if (XGetWindowProperty(m_display, window, property, 0, 4096, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success && data) {
        // An empty property counts as no value, which lets activeWindowTitle() fall back from
        // _NET_WM_NAME to WM_NAME.
        if (format == 8 && count > 0) {
            const auto bytes = QByteArray(reinterpret_cast<const char *>(data), int(count));
            value = type == XA_STRING ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
        }
        XFree(data);
    }
    return value;
}

// Gives 0 when the window carries no usable process id; activeWindowTitle() refuses such a pid, so
// these windows never match there.
qint64 X11FrontmostApp::pidOf(unsigned long window)
{
    const Atom property = XInternAtom(m_display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    qint64 pid = 0;
    if (XGetWindowProperty(m_display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success && data) {
        if (format == 32 && count == 1)
            pid = qint64(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    return pid;
}

// Takes every event off the shared connection, not only its own, so no other user of that
// connection can count on receiving events. Several changes in the queue cost a single new
// reading.
bool X11FrontmostApp::activeWindowChanged()
{
    bool changed = false;
    // Reads what has arrived without waiting for the display.
    while (XEventsQueued(m_display, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == PropertyNotify && event.xproperty.atom == m_activeWindowAtom)
            changed = true;
    }
    return changed;
}

std::optional<RunningApp> X11FrontmostApp::frontmost()
{
    const auto lock = m_connection.lock();
    if (!m_connection.usable())
        return std::nullopt;
    // The queue is drained before the cache is tested and before the window is read, so a change
    // arriving during the reading stays queued and causes another one on the next call. An empty
    // answer is cached too.
    if (activeWindowChanged() || !m_cached)
        m_cached = readFrontmost();
    return *m_cached;
}

std::optional<RunningApp> X11FrontmostApp::readFrontmost()
{
    // The active window may vanish while we read it; its errors are trapped and read as "no value".
    X11ErrorTrap trap(m_display);
    const Window window = activeWindow();
    if (window == None)
        return std::nullopt;
    RunningApp app;
    app.pid = pidOf(window);
    QString windowClass;
    XClassHint hint{nullptr, nullptr};
    if (XGetClassHint(m_display, window, &hint)) {
        windowClass = QString::fromLocal8Bit(hint.res_class);
        app.windowClass = {QString::fromLocal8Bit(hint.res_name), windowClass};
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    app.bundleID = stringProperty(window, "_GTK_APPLICATION_ID");
    if (!app.bundleID && !windowClass.isEmpty())
        app.bundleID = windowClass;
    // Checked before the name lookup, so that values half read from a vanished window never become
    // a key in m_names.
    if (trap.failed())
        return std::nullopt;
    if (!app.bundleID && windowClass.isEmpty())
        return app;
    // Looking through the desktop entries takes milliseconds: once per application is enough.
    const QString key = app.bundleID.value_or(QString()) + QLatin1Char('\n') + windowClass;
    // The newline keeps id and class apart, so "ab" with "c" and "a" with "bc" get different keys.
    // A failed lookup is stored as well, which spares an application without a desktop entry the
    // full scan next time.
    auto known = m_names.find(key);
    if (known == m_names.end())
        known = m_names.insert(key, desktopEntryName(app.bundleID, windowClass));
    app.name = *known;
    if (!app.name && !windowClass.isEmpty())
        app.name = windowClass;
    return app;
}

std::optional<QString> X11FrontmostApp::activeWindowTitle(qint64 pid)
{
    const auto lock = m_connection.lock();
    if (!m_connection.usable())
        return std::nullopt;
    // Declared after the lock and so destroyed before it: the trap's closing XSync still runs with
    // the connection locked.
    X11ErrorTrap trap(m_display);
    const Window window = activeWindow();
    // The active window may have changed since the caller learned the pid; another process's title
    // must not be returned for it.
    if (pid <= 0 || window == None || pidOf(window) != pid)
        return std::nullopt;
    auto title = stringProperty(window, "_NET_WM_NAME");
    if (!title)
        title = stringProperty(window, "WM_NAME");
    if (trap.failed())
        return std::nullopt;
    return title;
}

} // namespace platform
