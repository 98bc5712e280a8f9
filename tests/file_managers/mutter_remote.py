# A pointer, a keyboard and pictures of the screen for mutter (GNOME's compositor), through the
# interfaces GNOME's own remote desktop uses: a RemoteDesktop session on the session bus, linked to
# a ScreenCast of the monitor, whose PipeWire stream gives absolute pointer positions (in the
# monitor's pixels, which are XWayland's root coordinates where one monitor lies at 0,0) and the
# pictures (GStreamer's pipewiresrc takes one frame of it).
import subprocess
import time

import dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BTN_LEFT = 0x110
KEYSYMS = {"ctrl": 0xffe3, "super": 0xffeb, "a": 0x61}


class MutterRemote:
    def __init__(self, seconds):
        DBusGMainLoop(set_as_default=True)
        self.bus = dbus.SessionBus()
        mutter = "org.gnome.Mutter."
        config = dbus.Interface(self.bus.get_object(mutter + "DisplayConfig",
                                                    "/org/gnome/Mutter/DisplayConfig"),
                                mutter + "DisplayConfig")
        monitors = config.GetCurrentState()[1]
        if not monitors:
            raise RuntimeError("mutter shows no monitor")
        connector = str(monitors[0][0][0])
        desk = dbus.Interface(self.bus.get_object(mutter + "RemoteDesktop",
                                                  "/org/gnome/Mutter/RemoteDesktop"),
                              mutter + "RemoteDesktop")
        path = desk.CreateSession()
        session = self.bus.get_object(mutter + "RemoteDesktop", path)
        self.session = dbus.Interface(session, mutter + "RemoteDesktop.Session")
        number = session.Get(mutter + "RemoteDesktop.Session", "SessionId",
                             dbus_interface="org.freedesktop.DBus.Properties")
        cast = dbus.Interface(self.bus.get_object(mutter + "ScreenCast",
                                                  "/org/gnome/Mutter/ScreenCast"),
                              mutter + "ScreenCast")
        cast_session = dbus.Interface(
            self.bus.get_object(mutter + "ScreenCast",
                                cast.CreateSession({"remote-desktop-session-id": number})),
            mutter + "ScreenCast.Session")
        # The pointer is left out of the pictures.
        self.stream = cast_session.RecordMonitor(connector, {"cursor-mode": dbus.UInt32(0)})
        nodes = []
        self.bus.add_signal_receiver(lambda node: nodes.append(int(node)), "PipeWireStreamAdded",
                                     mutter + "ScreenCast.Stream", path=self.stream)
        self.session.Start()
        context = GLib.MainContext.default()
        until = time.time() + seconds
        while not nodes and time.time() < until:
            context.iteration(False) or time.sleep(0.05)
        if not nodes:
            raise RuntimeError(f"mutter's screen cast gave no stream within {seconds} s")
        self.node = nodes[0]

    def move(self, x, y):
        self.session.NotifyPointerMotionAbsolute(self.stream, float(x), float(y))

    def button(self, pressed):
        self.session.NotifyPointerButton(BTN_LEFT, bool(pressed))

    def key(self, name, pressed):
        self.session.NotifyKeyboardKeysym(dbus.UInt32(KEYSYMS[name]), bool(pressed))

    def picture(self, path):
        """A picture of the whole monitor, as a PNG file."""
        subprocess.run(["gst-launch-1.0", "-q", "pipewiresrc", f"path={self.node}",
                        "num-buffers=1", "!", "videoconvert", "!", "pngenc", "!", "filesink",
                        f"location={path}"], check=True, timeout=120)
