# A Wayland client in the protocol's own wire format, spoken over the socket, so that nothing
# needs building; and with it a pointer for a wlroots compositor (sway), as a person's mouse is to
# it: a virtual pointer device (the wlr-virtual-pointer protocol). The positions are those of the
# compositor's layout, which are XWayland's root coordinates where one output lies at 0,0.
import os
import socket
import struct
import time

BTN_LEFT = 0x110


class WaylandClient:
    """A connection to the compositor, in the protocol's own wire format."""

    def __init__(self, display=None):
        name = display or os.environ.get("WAYLAND_DISPLAY", "wayland-0")
        path = name if name.startswith("/") else os.path.join(os.environ["XDG_RUNTIME_DIR"], name)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2  # 1 is wl_display
        self.buffer = b""
        self.registry = self._new_id()
        self._send(1, 1, struct.pack("<I", self.registry))  # wl_display.get_registry

    def globals(self):
        """The compositor's globals: name -> (number, version)."""
        found = {}
        done = self._sync()
        while True:
            sender, opcode, body = self._read()
            if sender == self.registry and opcode == 0:  # wl_registry.global
                number = struct.unpack_from("<I", body)[0]
                interface, rest = self._string(body[4:])
                found[interface] = (number, struct.unpack_from("<I", rest)[0])
            elif sender == done:
                return found
            elif sender == 1 and opcode == 0:  # wl_display.error
                raise RuntimeError(f"the compositor refused: {body!r}")

    def close(self):
        self.sock.close()

    @staticmethod
    def _time():
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    @staticmethod
    def _fixed(value):
        return struct.pack("<i", int(round(value * 256)))

    @staticmethod
    def _uints(*values):
        return struct.pack(f"<{len(values)}I", *values)

    def _new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def _send(self, target, opcode, body):
        self.sock.sendall(struct.pack("<II", target, ((8 + len(body)) << 16) | opcode) + body)

    @staticmethod
    def _pack_string(text):
        data = text.encode() + b"\0"
        return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)

    @staticmethod
    def _string(body):
        length = struct.unpack_from("<I", body)[0]
        padded = length + (-length % 4)
        return body[4:4 + length - 1].decode(), body[4 + padded:]

    def _bind(self, registry, number, interface, version):
        new = self._new_id()
        # wl_registry.bind(name, new_id of an interface named in the message)
        self._send(registry, 0, struct.pack("<I", number) + self._pack_string(interface) +
                   struct.pack("<II", version, new))
        return new

    def _sync(self):
        callback = self._new_id()
        self._send(1, 0, struct.pack("<I", callback))  # wl_display.sync
        return callback

    def _sync_wait(self):
        done = self._sync()
        while True:
            sender, opcode, body = self._read()
            if sender == done:
                return
            if sender == 1 and opcode == 0:
                raise RuntimeError(f"the compositor refused: {body!r}")

    def _read(self):
        while len(self.buffer) < 8 or len(self.buffer) < (
                struct.unpack_from("<I", self.buffer, 4)[0] >> 16):
            data = self.sock.recv(4096)
            if not data:
                raise RuntimeError("the compositor closed the connection")
            self.buffer += data
        sender, word = struct.unpack_from("<II", self.buffer)
        size = word >> 16
        body, self.buffer = self.buffer[8:size], self.buffer[size:]
        return sender, word & 0xFFFF, body


class WaylandPointer(WaylandClient):
    def __init__(self, width, height, display=None):
        super().__init__(display)
        self.width, self.height = width, height
        globals_ = self.globals()
        if "zwlr_virtual_pointer_manager_v1" not in globals_:
            raise RuntimeError("the compositor has no virtual pointers "
                               f"(its globals: {sorted(globals_)})")
        number, _ = globals_["zwlr_virtual_pointer_manager_v1"]
        manager = self._bind(self.registry, number, "zwlr_virtual_pointer_manager_v1", 1)
        self.pointer = self._new_id()
        # create_virtual_pointer(seat: none, the default seat; id)
        self._send(manager, 0, struct.pack("<II", 0, self.pointer))
        self._sync_wait()

    def move(self, x, y):
        # motion_absolute(time, x, y, x_extent, y_extent), then frame
        self._send(self.pointer, 1,
                   struct.pack("<IIIII", self._time(), int(x), int(y), self.width, self.height))
        self._send(self.pointer, 4, b"")
        self._sync_wait()

    def button(self, pressed, button=BTN_LEFT):
        self._send(self.pointer, 2, struct.pack("<III", self._time(), button, 1 if pressed else 0))
        self._send(self.pointer, 4, b"")
        self._sync_wait()
