#include "x11windownames.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xproto.h>

#include <algorithm>
#include <optional>

namespace platform {

namespace {

/// A text property of `window` as raw bytes, with its type; none when absent.
std::optional<std::pair<Atom, QByteArray>> readProperty(Display *display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 4096, False, AnyPropertyType, &type, &format, &count, &left,
                           &data) != Success || type == None || format != 8) {
        if (data)
            XFree(data);
        return std::nullopt;
    }
    QByteArray bytes(reinterpret_cast<const char *>(data), int(count));
    XFree(data);
    return std::pair(type, bytes);
}

// Qt writes WM_NAME again whenever it sets a title, the same one included, without telling anyone: every change
// of either name property of our windows is answered by writing WM_NAME from _NET_WM_NAME, unless it already
// says the same (so our own write ends there). Latin-1 titles are STRING, the type every reader knows; others
// UTF8_STRING, which Xlib's own text-property readers and the common tools decode.
// A child of the application, so it goes with it.
class WindowNames : public QObject, public QAbstractNativeEventFilter {
public:
    explicit WindowNames(Display *display)
        : QObject(qApp)
        , m_display(display)
        , m_utf8(XInternAtom(display, "UTF8_STRING", False))
        , m_netName(XInternAtom(display, "_NET_WM_NAME", False))
    {
        for (QWindow *window : QGuiApplication::allWindows()) {
            if (window->handle())
                copyName(window->winId());
        }
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (change->atom == XA_WM_NAME || change->atom == m_netName)
            copyName(change->window);
        return false;
    }

private:
    void copyName(Window window)
    {
        const auto title = readProperty(m_display, window, m_netName);
        if (!title || title->first != m_utf8)
            return;
        const QString text = QString::fromUtf8(title->second);
        const bool latin1 = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
        const std::pair<Atom, QByteArray> wanted{latin1 ? XA_STRING : m_utf8, latin1 ? text.toLatin1() : title->second};
        if (readProperty(m_display, window, XA_WM_NAME) == wanted)
            return;
        XChangeProperty(m_display, window, XA_WM_NAME, wanted.first, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(wanted.second.constData()), int(wanted.second.size()));
        XFlush(m_display);
    }

    Display *m_display;
    Atom m_utf8;
    Atom m_netName;
};

} // namespace

void installX11WindowNames()
{
    [[maybe_unused]] static const bool installed = [] {
        auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->display())
            return false;
        qApp->installNativeEventFilter(new WindowNames(x11->display()));
        return true;
    }();
}

} // namespace platform
