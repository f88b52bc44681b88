#!/usr/bin/python3
"""A stand-in for the desktop's idle inhibitor on a private session bus:
owns org.freedesktop.ScreenSaver and writes one line a call on stdout,
"Inhibit APPLICATION COOKIE" and "UnInhibit COOKIE", and "gone COOKIE" when
the connection that holds an inhibit closes without giving it back, as a
desktop then drops it.
  idle_inhibitor.py [refuse]   refuse: every Inhibit answers with an error."""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.ScreenSaver"


def say(line):
    print(line, flush=True)


class Inhibitor(dbus.service.Object):
    def __init__(self, bus, refuse):
        super().__init__(bus, "/org/freedesktop/ScreenSaver")
        self.refuse = refuse
        self.held = {}  # cookie: the caller's unique name
        self.next_cookie = 1
        bus.add_signal_receiver(self.owner_changed, "NameOwnerChanged", "org.freedesktop.DBus")

    @dbus.service.method(NAME, in_signature="ss", out_signature="u", sender_keyword="sender")
    def Inhibit(self, application, reason, sender=None):
        if self.refuse:
            say("refused %s" % application)
            raise dbus.exceptions.DBusException("inhibiting is not allowed here",
                                                name="org.freedesktop.DBus.Error.AccessDenied")
        cookie = self.next_cookie
        self.next_cookie += 1
        self.held[cookie] = sender
        say("Inhibit %s %d" % (application, cookie))
        return dbus.UInt32(cookie)

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def UnInhibit(self, cookie):
        self.held.pop(int(cookie), None)
        say("UnInhibit %d" % cookie)

    def owner_changed(self, name, old, new):
        if new:
            return
        for cookie, sender in list(self.held.items()):
            if sender == name:
                del self.held[cookie]
                say("gone %d" % cookie)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    Inhibitor(bus, len(sys.argv) > 1 and sys.argv[1] == "refuse")
    bus.request_name(NAME)
    say("ready")
    GLib.MainLoop().run()


main()
