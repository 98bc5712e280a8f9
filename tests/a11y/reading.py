# What the screen readers' tests share: the window they read, the checks' report, and the
# program driven through Tk's send.
import subprocess
import time

# A loaded machine takes its time: each wait is for what it needs, up to minutes.
LOADED = 180
TITLE = "Vantrel - 音视频合并"
# The window's controls in the order Tab goes through them, then its two lines of text: role
# (a name of AT-SPI's), name, description.
CONTROLS = [
    ("entry", "音频文件：", ""),
    ("push button", "浏览...", "音频文件："),
    ("entry", "视频文件：", ""),
    ("push button", "浏览...", "视频文件："),
    ("entry", "输出目录：", ""),
    ("push button", "浏览...", "输出目录："),
    ("push button", "打开目录", "输出目录："),
    ("push button", "开始合并", ""),
    ("label", " 输出文件名 = yyyyMMdd_HHmmss.mp4", ""),
    ("label", "就绪。（已启用拖放）", ""),
]
failures = []


def check(condition, what):
    print(("ok: " if condition else "FAIL: ") + what, flush=True)
    if not condition:
        failures.append(what)


def report():
    """Ends the test: every check passed, or it fails naming how many did not."""
    print(f"== {len(failures)} failed" if failures else "== every check passed")
    return 1 if failures else 0


def wait(until, seconds, step=None):
    """Waits until `until()` holds, up to the time, calling `step()` in between (a client's own
    events); returns whether it did."""
    end = time.time() + seconds
    while time.time() < end:
        if step:
            step()
        if until():
            return True
        time.sleep(0.05)
    return until()


def send(script):
    """The program's answer to a Tcl script, through Tk's send; "" when there is none (a send
    to a program that is still starting may never be answered: it is given up and tried
    again)."""
    try:
        return subprocess.run(["wish"], input="if {[lsearch -exact [winfo interps] vantrel] >= 0}"
                              f" {{puts [send vantrel {{{script}}}]}}; exit",
                              capture_output=True, text=True, timeout=20).stdout.strip()
    except subprocess.TimeoutExpired:
        return ""


def bus_status(name, value):
    """Sets one of the accessibility bus's switches, as a desktop's settings do."""
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                    "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                    "string:org.a11y.Status", f"string:{name}", f"variant:boolean:{value}"],
                   check=True, capture_output=True)


def start(program):
    """Starts the program and waits for its window."""
    process = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not wait(lambda: send("winfo ismapped .") == "1", LOADED):
        raise RuntimeError("the program's window did not come up")
    return process


def accessibility_bus():
    """A connection to the accessibility bus of the session."""
    from gi.repository import Gio
    address = subprocess.run(["dbus-send", "--session", "--print-reply=literal",
                              "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                             check=True, capture_output=True, text=True).stdout.strip()
    return Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)


def bus_call(bus, name, path, interface, method, arguments=None):
    return bus.call_sync(name, path, interface, method, arguments, None, 0, 20000, None).unpack()


def listened(bus, event):
    """Whether a client of the bus has registered for the event ("object:state-changed:focused"),
    as a screen reader does once its handling of the program's window is set up: the registry's
    list of them, which names them as the client did (AT-SPI 2.46) or as the bus does
    ("Object:StateChanged:Focused", 2.56)."""
    def plain(name):
        return name.lower().replace("-", "").rstrip(":")
    registered = bus_call(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                          "org.a11y.atspi.Registry", "GetRegisteredEvents")[0]
    return any(plain(entry[1]) == plain(event) for entry in registered)


def program_answers(bus):
    """Asks the program on the bus for its name, and waits for the answer: what the bus brought
    it before, it has handled (a client's registration among them)."""
    from gi.repository import GLib
    root = "/org/a11y/atspi/accessible/root"
    for name, _ in bus_call(bus, "org.a11y.atspi.Registry", root, "org.a11y.atspi.Accessible",
                            "GetChildren")[0]:
        said = bus_call(bus, name, root, "org.freedesktop.DBus.Properties", "Get",
                        GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Name")))[0]
        if said == "vantrel":
            return True
    return False
