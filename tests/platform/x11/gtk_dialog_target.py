#!/usr/bin/python3
"""A GTK program for the paste tests: a window with a text view that has the
focus, and, on the line "dialog" on standard input, a modal dialog with a text
entry, transient for the window, as a program opens one while the user dictates.
On the line "close" the dialog goes away again; on "clear" the view is emptied;
on "ping" it says "pong" (once it has handled the events that came before).

It says on standard output, one line each:
  window <X window id>     once the window is shown
  showing                  once the dialog has been asked to show (its modal
                           grab holds and the X server has its window)
  dialog <X window id>     once the dialog is shown, "closed" once it has gone
  view <JSON text>         whenever the text view's text changes
  entry <JSON text>        whenever the dialog entry's text changes
"""

import json
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import GdkX11, GLib, Gtk  # noqa: E402,F401


def say(*words):
    print(*words, flush=True)


window = Gtk.Window(title="GTK paste target")
window.set_default_size(420, 240)
view = Gtk.TextView()
window.add(view)
view.get_buffer().connect("changed", lambda buffer: say("view", json.dumps(buffer.props.text)))
window.connect("destroy", Gtk.main_quit)
window.connect("map-event", lambda *_: say("window", window.get_window().get_xid()) and False)
dialog = None


def open_dialog():
    global dialog
    dialog = Gtk.Dialog(title="GTK paste target dialog", transient_for=window, modal=True)
    entry = Gtk.Entry()
    entry.connect("changed", lambda field: say("entry", json.dumps(field.get_text())))
    dialog.get_content_area().add(entry)
    dialog.connect("map-event", lambda *_: say("dialog", dialog.get_window().get_xid()) and False)
    dialog.show_all()
    entry.grab_focus()
    window.get_display().sync()
    say("showing")


def close_dialog():
    global dialog
    if dialog is not None:
        dialog.destroy()
        dialog = None
        say("dialog", "closed")


def on_input(source, condition):
    line = source.readline()
    if not line:
        Gtk.main_quit()
        return False
    command = line.strip()
    if command == "dialog":
        open_dialog()
    elif command == "close":
        close_dialog()
    elif command == "clear":
        view.get_buffer().set_text("")
    elif command == "ping":
        say("pong")
    return True


GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
window.show_all()
view.grab_focus()
Gtk.main()
