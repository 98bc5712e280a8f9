# A pointer, a keyboard and pictures of the screen for KWin (KDE's compositor): the pointer and
# the keys through KWin's fake input protocol (org_kde_kwin_fake_input), spoken over the Wayland
# socket, with absolute positions in the layout's pixels (XWayland's root coordinates where one
# output lies at 0,0); the pictures from its ScreenShot2 interface on the session bus, raw pixels
# through a pipe. KWin hands out both only when its permission checks are off
# (KWIN_WAYLAND_NO_PERMISSION_CHECKS, KWIN_SCREENSHOT_NO_PERMISSION_CHECKS), as a test session
# has them.
import os
import subprocess
import threading

import dbus

from wayland_pointer import BTN_LEFT, WaylandClient

# Linux's key codes.
KEYS = {"ctrl": 29, "super": 125, "a": 30}


class KWinRemote(WaylandClient):
    def __init__(self, width, height):
        super().__init__()
        globals_ = self.globals()
        if "org_kde_kwin_fake_input" not in globals_:
            raise RuntimeError("KWin gives no fake input (its globals: "
                               f"{sorted(globals_)})")
        number, version = globals_["org_kde_kwin_fake_input"]
        if version < 4:
            raise RuntimeError(f"KWin's fake input is version {version}, not 4")
        self.fake = self._bind(self.registry, number, "org_kde_kwin_fake_input", 4)
        # authenticate(application, reason)
        self._send(self.fake, 0, self._pack_string("Vantrel's tests") +
                   self._pack_string("drags files as a person does"))
        self._sync_wait()
        self.width, self.height = width, height
        self.screenshots = dbus.Interface(
            dbus.SessionBus().get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"),
            "org.kde.KWin.ScreenShot2")

    def move(self, x, y):
        # pointer_motion_absolute(x, y), in Wayland's fixed point
        self._send(self.fake, 9, self._fixed(x) + self._fixed(y))
        self._sync_wait()

    def button(self, pressed):
        self._send(self.fake, 2, self._uints(BTN_LEFT, 1 if pressed else 0))
        self._sync_wait()

    def key(self, name, pressed):
        # keyboard_key(key, state)
        self._send(self.fake, 10, self._uints(KEYS[name], 1 if pressed else 0))
        self._sync_wait()

    def picture(self, path):
        """A picture of the whole screen, as a PNG file."""
        read, write = os.pipe()
        data = []
        # The pixels come while the call is answered: read on a thread of its own.
        reader = threading.Thread(target=lambda: data.append(self._drain(read)))
        reader.start()
        try:
            meta = self.screenshots.CaptureArea(0, 0, self.width, self.height,
                                                {"native-resolution": True},
                                                dbus.types.UnixFd(write))
        finally:
            os.close(write)
            reader.join()
        width, height = int(meta["width"]), int(meta["height"])
        # QImage's 32-bit formats, blue first in memory on a little-endian machine.
        subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "bgra:-",
                        "-alpha", "off", path], input=data[0], check=True)

    @staticmethod
    def _drain(fd):
        chunks = []
        with os.fdopen(fd, "rb") as source:
            while chunk := source.read(1 << 20):
                chunks.append(chunk)
        return b"".join(chunks)
