#!/usr/bin/python3
# Asks the application of one process for its own bus address over the accessibility bus, as a screen
# reader's library does for every application it meets, and keeps its connection until its input closes.
# The toolkit's bridge then passes every key press of that application through the registry.
# Usage: applicationbusaddressclient.py PID   Prints "asked" once the application has answered.
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

pid = int(sys.argv[1])
session = Gio.bus_get_sync(Gio.BusType.SESSION)
address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, None,
                            Gio.DBusCallFlags.NONE, 5000).unpack()[0]
bus = Gio.DBusConnection.new_for_address_sync(
    address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)


def ask(name, path, interface, method, arguments=None):
    return bus.call_sync(name, path, interface, method, arguments, None, Gio.DBusCallFlags.NONE, 5000).unpack()


for name in ask("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames")[0]:
    try:
        if ask("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
               "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)))[0] != pid:
            continue
        ask(name, "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Application", "GetApplicationBusAddress")
        print("asked", flush=True)
    except GLib.Error:
        continue
sys.stdin.read()
