#!/usr/bin/python3
# A GTK 3 window with one text field for the text access tests.
# Usage: gtktextclient.py TITLE TEXT START END [MAX]   (selection offsets in code points; MAX: the
# field's length limit in characters)
# Prints "ready" once the window is active with the selection made, then "text:" and the field's
# text as a JSON array after every change.
import json
import os
import sys

import gi
from gi.repository import GLib

# Before GTK starts, so that it names the window class; a benchmark gives each window a class of its own.
GLib.set_prgname(os.environ.get("TVX_GTK_CLIENT_CLASS", "tvx-gtk-client"))
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

title, text, start, end = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
max_length = int(sys.argv[5]) if len(sys.argv) > 5 else 0
Gtk.Settings.get_default().set_property("gtk-entry-select-on-focus", False)

window = Gtk.Window(title=title)
entry = Gtk.Entry()
entry.set_max_length(max_length)
entry.set_text(text)
window.add(entry)
entry.connect("changed", lambda *_: print("text:" + json.dumps([entry.get_text()]), flush=True))

ready = False


def select():
    global ready
    entry.grab_focus()
    entry.select_region(start, end)
    if not ready:
        ready = True
        print("ready", flush=True)
    return False


window.connect("notify::is-active", lambda *_: window.is_active() and GLib.idle_add(select))
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
