// Plays the other side of the X11 clipboard for tests, speaking the protocol directly so that what the
// application offers is seen exactly as other programs see it:
//   targets              prints each target the CLIPBOARD owner offers, one per line, then "end"
//   get TARGET           prints the data of TARGET in base64 (or "none"), then "end"
//   own TYPE BASE64...   owns CLIPBOARD with exactly these formats; prints "owning", and "lost" when it loses it
//   manager              a clipboard manager: on SAVE_TARGETS prints "saved TARGET BASE64" for every target
//                        of the CLIPBOARD owner, then "done"
#include <QByteArray>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/select.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Opened once in main before any other function runs, and then shared by all of them, so none
// takes a display or window argument.
Display *display = nullptr;
Window window = 0;

Atom atom(const char *name)
{
    return XInternAtom(display, name, False);
}

std::string nameOf(Atom a)
{
    // The name is allocated by Xlib, so it is copied into the string before XFree releases it.
    char *name = XGetAtomName(display, a);
    std::string result = name ? name : "";
    XFree(name);
    return result;
}

void say(const std::string &line)
{
    // Flushing after each line matters because stdout into a pipe is block buffered, and the two
    // serving modes keep running: without it a reader would wait for "owning" or "done" while the
    // text sat in the buffer.
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

/// The next event of `type`, within about ten seconds; other events go to `other`.
template <class Other>
bool nextEvent(int type, XEvent &event, Other other)
{
    for (int waited = 0; waited < 10000;) {
        // Xlib may already have read events into its own queue, where select on the socket would
        // not see them, so the queue is emptied before sleeping. XPending also sends buffered
        // requests.
        while (XPending(display)) {
            XNextEvent(display, &event);
            if (event.type == type)
                return true;
            other(event);
        }
        const int fd = ConnectionNumber(display);
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        // One wait lasts at most 100 ms and counts as 100, so the loop gives up after 100 waits
        // without a match.
        timeval timeout{0, 100000};
        select(fd + 1, &set, nullptr, nullptr, &timeout);
        waited += 100;
    }
    return false;
}

/// The data of `target` from the CLIPBOARD owner; false when refused. Atom lists come back as atoms.
bool fetch(Atom target, QByteArray &bytes, std::vector<Atom> *atoms = nullptr)
{
    const Atom property = atom("TVX_SELECTION");
    XConvertSelection(display, atom("CLIPBOARD"), target, property, window, CurrentTime);
    XFlush(display);
    XEvent event;
    // A SelectionNotify whose property is None is how a refusal arrives, and also the server's
    // answer when nobody owns the selection.
    if (!nextEvent(SelectionNotify, event, [](XEvent &) {}) || event.xselection.property == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // The length is counted in 32-bit units and set huge so that the data comes in one read. True
    // deletes the property after reading, so the next conversion can reuse it.
    if (XGetWindowProperty(display, window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success)
        return false;
    if (format == 32 && atoms) {
        // Xlib returns format 32 items as an array of long, which is 8 bytes per item on 64-bit
        // Linux, so reading them as 32-bit integers would give wrong atoms.
        const auto *list = reinterpret_cast<const long *>(data);
        for (unsigned long i = 0; i < count; ++i)
            atoms->push_back(Atom(list[i]));
    } else if (format == 8) {
        bytes = QByteArray(reinterpret_cast<const char *>(data), int(count));
    } else if (format == 16) {
        // The count is in items, not bytes: 3 items of format 16 make 6 bytes.
        bytes = QByteArray(reinterpret_cast<const char *>(data), int(count * 2));
    }
    XFree(data);
    // An INCR property announces a transfer in pieces and holds no content itself. Such transfers
    // are not followed here, so they count as a failed fetch.
    return type != atom("INCR");
}

// Ends one request. The requestor reads the property once this event arrives, so callers store the
// data first; passing None as the property refuses the request.
void reply(const XSelectionRequestEvent &request, Atom property)
{
    XEvent notify{};
    notify.xselection.type = SelectionNotify;
    notify.xselection.requestor = request.requestor;
    notify.xselection.selection = request.selection;
    notify.xselection.target = request.target;
    notify.xselection.property = property;
    notify.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, 0, &notify);
    XFlush(display);
}

int own(int argc, char **argv)
{
    std::map<Atom, QByteArray> formats;
    // Arguments are taken in pairs from index 2: "own text/plain aGk=" stores "hi" under
    // text/plain. A type without data at the end is ignored, and a repeated type keeps its last
    // data.
    for (int i = 2; i + 1 < argc; i += 2)
        formats[atom(argv[i])] = QByteArray::fromBase64(argv[i + 1]);
    XSetSelectionOwner(display, atom("CLIPBOARD"), window, CurrentTime);
    // Setting the owner returns no verdict, so the server is asked who owns the selection before
    // "owning" is printed.
    if (XGetSelectionOwner(display, atom("CLIPBOARD")) != window)
        return 1;
    say("owning");
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionClear) {
            say("lost");
            return 0;
        }
        if (event.type != SelectionRequest)
            continue;
        const XSelectionRequestEvent &request = event.xselectionrequest;
        // Old clients may leave the property as None; the convention is then to use the target
        // atom as the property name.
        const Atom property = request.property == None ? request.target : request.property;
        if (request.target == atom("TARGETS")) {
            // Elements are long because XChangeProperty expects that for format 32. One stored
            // format gives two entries, as TARGETS lists itself too.
            std::vector<long> list{long(atom("TARGETS"))};
            for (const auto &[format, bytes] : formats)
                list.push_back(long(format));
            XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(list.data()), int(list.size()));
            reply(request, property);
        } else if (const auto found = formats.find(request.target); found != formats.end()) {
            XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(found->second.constData()),
                            int(found->second.size()));
            reply(request, property);
        } else {
            // Anything not given on the command line is refused, so a requestor is answered
            // instead of waiting.
            reply(request, None);
        }
    }
}

int manage()
{
    XSetSelectionOwner(display, atom("CLIPBOARD_MANAGER"), window, CurrentTime);
    if (XGetSelectionOwner(display, atom("CLIPBOARD_MANAGER")) != window)
        return 1;
    say("managing");
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionRequest)
            continue;
        const XSelectionRequestEvent request = event.xselectionrequest;
        if (request.target != atom("SAVE_TARGETS")) {
            reply(request, None);
            continue;
        }
        QByteArray ignored;
        std::vector<Atom> targets;
        fetch(atom("TARGETS"), ignored, &targets);
        for (const Atom target : targets) {
            const std::string name = nameOf(target);
            // These targets belong to the selection protocol and carry no clipboard content to
            // save.
            if (name == "TARGETS" || name == "MULTIPLE" || name == "TIMESTAMP" || name == "SAVE_TARGETS")
                continue;
            QByteArray bytes;
            say("saved " + name + " " + (fetch(target, bytes) ? bytes.toBase64().toStdString() : std::string("none")));
        }
        // The request is answered only after every target was fetched, because an application may
        // quit once it hears that its clipboard is saved. An empty property is enough, since
        // SAVE_TARGETS returns no data.
        XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace, nullptr, 0);
        reply(request, request.property);
        say("done");
    }
}

} // namespace

int main(int argc, char **argv)
{
    display = XOpenDisplay(nullptr);
    if (!display || argc < 2)
        return 2;
    // The window is never mapped. It exists to own selections and to receive properties and
    // events.
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const std::string mode = argv[1];
    if (mode == "own")
        return own(argc, argv);
    if (mode == "manager")
        return manage();
    QByteArray bytes;
    if (mode == "targets") {
        std::vector<Atom> targets;
        if (fetch(atom("TARGETS"), bytes, &targets))
            for (const Atom target : targets)
                say(nameOf(target));
    } else if (mode == "get" && argc > 2) {
        say(fetch(atom(argv[2]), bytes) ? bytes.toBase64().toStdString() : "none");
    }
    say("end");
    XCloseDisplay(display);
    return 0;
}
