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
