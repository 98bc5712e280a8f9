#!/usr/bin/python3
# Drags files from the file managers people use onto the program's window, as a person does with
# the mouse, and checks that each field then holds the exact path. Run by
# scripts/test/file-managers.sh, on a desktop of its own: an X server with a window manager, or a
# Wayland compositor (sway, GNOME's mutter or KDE's KWin) with XWayland, where the file managers
# are Wayland programs and the program an X11 one, as on GNOME's and KDE's default sessions; with
# a session bus and the accessibility bus. The programs under test are already running, each a Tk
# application that `send` reaches (their names are given).
#
#   drag_from_file_managers.py x11|sway|mutter|kwin WORK APP... [-- FILE_MANAGER...]
#
# For each file manager (all of the desktop's in the table below unless named) and each case, the
# file manager is started on a folder that holds only the case's items, every item is selected,
# and the first one is dragged onto the target of each program in turn: press, a few small moves,
# across, a pause, release. The cases run one after another onto the same programs, so each drop
# must bring its own items and never an earlier drop's. The items are found on the screen by
# their names through the accessibility bus where the file manager's view tells them (GTK 3 and 4,
# Qt), else in the view's picture: in a folder that holds nothing else, what is drawn in the view
# is the selected items. Prints a line for each file manager, case and program; exits 1 when one
# failed, or a file manager could not be driven (which it names, with the reason).
# To look into a failure: VANTREL_FM_CASES=N runs the first N cases alone, and
# VANTREL_FM_SHOTS=FOLDER keeps a picture of the screen just before each release.
import json
import os
import shutil
import subprocess
import sys
import time
import tkinter

import pyatspi

# The file managers: the name shown, the program and its arguments before the folder, the name
# its application has on the accessibility bus, the Debian package, whether its view tells its
# items' places by name there (else they are found in the view's picture), and, for those that run
# on Wayland (all but Caja, which opens an X display alone, GTK 2's PCManFM and FOX's Xfe), their
# Wayland application id (else None).
FILE_MANAGERS = [
    ("GNOME Files", ["nautilus", "--new-window"], "org.gnome.Nautilus", "nautilus", True,
     "org.gnome.Nautilus"),
    ("Dolphin", ["dolphin", "--new-window"], "dolphin", "dolphin", True, "org.kde.dolphin"),
    ("Thunar", ["thunar"], "thunar", "thunar", False, "thunar"),
    ("Caja", ["caja", "--no-desktop"], "caja", "caja", True, None),
    ("Nemo", ["nemo", "--no-desktop"], "nemo", "nemo", False, "nemo"),
    ("PCManFM", ["pcmanfm", "--new-win"], "pcmanfm", "pcmanfm", False, None),
    ("PCManFM-Qt", ["pcmanfm-qt", "--new-window"], "pcmanfm-qt", "pcmanfm-qt", True, "pcmanfm-qt"),
    # Xfe's folder tree would show the other folders of /tmp: its one-panel view alone.
    ("Xfe", ["xfe", "--panel", "1"], None, "xfe", False, None),
]

# The cases: a name, the items of its folder (a trailing slash makes a folder), the program's
# widget the drop aims at and the point in it, and the fields afterwards (each the path of the
# item named, "" for an empty field). The names hold Chinese, spaces, "#", a literal "%20" and an
# emoji.
CASES = [
    ("one file on the audio field", ["音频 #1 😀.m4a"], ".content.audio.entry", (60, 8),
     {"audio": "音频 #1 😀.m4a", "video": "", "outdir": ""}),
    ("one file on the video field", ["clip%20 片段 2.mp4"], ".content.video.entry", (60, 8),
     {"audio": "", "video": "clip%20 片段 2.mp4", "outdir": ""}),
    ("an audio and a video file on the window", ["a 音轨 #3.m4a", "v 视频 😀.mp4"], ".", (420, 250),
     {"audio": "a 音轨 #3.m4a", "video": "v 视频 😀.mp4", "outdir": ""}),
    ("a folder on the output field", ["输出 目录 %20 #4/"], ".content.outdir.entry", (60, 8),
     {"audio": "", "video": "", "outdir": "输出 目录 %20 #4"}),
]

FIELDS = {"audio": "::vantrel::audio_var", "video": "::vantrel::video_var",
          "outdir": "::vantrel::outdir_var"}

# What a program saw of the drags, for a drop that failed: the XDND steps that reached it, each
# with its result.
WATCH = """
if {![info exists ::drag_steps]} {
  set ::drag_steps {}
  proc ::drag_step {call code result op} {
    lappend ::drag_steps "[lindex $call 0 0] -> [string range $result 0 200]"
  }
  foreach step {_HandleXdndEnter _HandleXdndDrop _HandleXdndLeave _GetDroppedData} {
    catch {trace add execution ::tkdnd::xdnd::$step leave ::drag_step}
  }
}
set ::drag_steps {}
"""

tk = tkinter.Tk()
tk.withdraw()


def send(app, script):
    return tk.call("send", app, script)


def run(*args):
    subprocess.run([str(a) for a in args], check=True)


def box_of_geometry(values):
    return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))


class X11:
    """An X server with a window manager: the pointer and the keyboard through XTEST
    (xdotool), pictures of the screen from the root window."""
    name = "x11"
    environment = {}
    # Where the programs' windows begin, at the screen's right, one above the other.
    programs_left, programs_top = 880, 40

    def move(self, x, y):
        run("xdotool", "mousemove", x, y)

    def button(self, pressed):
        run("xdotool", "mousedown" if pressed else "mouseup", "1")

    def ctrl_click(self):
        run("xdotool", "keydown", "ctrl", "click", "1", "keyup", "ctrl")

    def select_all(self, view):
        run("xdotool", "key", "ctrl+a")

    def picture(self, box, path, pointer_aside=True):
        x, y, w, h = box
        run("import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", path)

    def place_program(self, app_name, x, y):
        send(app_name, f"wm geometry . 700x300+{x}+{y}; update")

    @staticmethod
    def window_ids(fm, process):
        """The file manager's windows on the screen, by the process they name, else (FOX's name
        none) by their class."""
        search = ["xdotool", "search", "--onlyvisible"]
        return subprocess.run(search + ["--pid", str(process.pid)], capture_output=True,
                              text=True).stdout.split() or \
            subprocess.run(search + ["--class", f"^{fm[3]}$"], capture_output=True,
                           text=True).stdout.split()

    def place_file_manager(self, fm, process):
        # The window manager puts the others at the screen's left; a window of its own size and
        # place (FOX's) is put there.
        if fm[2] is None:
            for window in self.window_ids(fm, process):
                run("xdotool", "windowsize", window, 800, 600, "windowmove", window, 0, 0)
        return True

    def windows_of(self, fm, process):
        """The file manager's windows on the screen: (x, y, width, height) each."""
        boxes = []
        for window in self.window_ids(fm, process):
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                                      capture_output=True, text=True).stdout
            values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
            if {"X", "Y", "WIDTH", "HEIGHT"} <= values.keys():
                boxes.append(box_of_geometry(values))
        return boxes


class Sway:
    """sway, headless, with XWayland: the pointer a virtual pointer device, the keyboard a virtual
    keyboard (wtype), pictures of the screen by grim, windows placed through sway's IPC. Its
    layout's positions are XWayland's root coordinates."""
    name = "sway"
    environment = {"GDK_BACKEND": "wayland", "QT_QPA_PLATFORM": "wayland"}
    programs_left, programs_top = 880, 40

    def __init__(self, width, height):
        from wayland_pointer import WaylandPointer
        self.pointer = WaylandPointer(width, height)

    def move(self, x, y):
        self.pointer.move(x, y)

    def button(self, pressed):
        self.pointer.button(pressed)

    def select_all(self, view):
        # A virtual keyboard that comes and goes loses its keys here: every item is selected by
        # the pointer, with a band drawn from the view's empty part (where the click that gave
        # it the keyboard went; its bottom edge may be a status bar's) to its top left, around
        # the items.
        sx, sy = view[0] + view[2] * 3 // 4, view[1] + view[3] * 2 // 3
        ex, ey = view[0] + 3, view[1] + 3
        self.move(sx, sy)
        time.sleep(0.2)
        self.button(True)
        for step in range(1, 11):
            self.move(sx + (ex - sx) * step // 10, sy + (ey - sy) * step // 10)
            time.sleep(0.05)
        time.sleep(0.3)
        self.button(False)
        # A press soon after this release would be a double click.
        time.sleep(1.0)

    def picture(self, box, path, pointer_aside=True):
        # The pointer is drawn into the picture: it is moved to the screen's empty corner first.
        if pointer_aside:
            self.move(1599, 999)
            time.sleep(0.3)
        x, y, w, h = box
        run("grim", "-g", f"{x},{y} {w}x{h}", path)

    def tree(self):
        return json.loads(subprocess.run(["swaymsg", "-r", "-t", "get_tree"], check=True,
                                         capture_output=True, text=True).stdout)

    def views(self):
        """Every window in sway's layout: (pid, app id or X11 class, rect)."""
        found, stack = [], [self.tree()]
        while stack:
            node = stack.pop()
            if node.get("pid"):
                name = node.get("app_id") or node.get("window_properties", {}).get("class")
                found.append((node["pid"], name, node["rect"]))
            stack.extend(node.get("nodes", []) + node.get("floating_nodes", []))
        return found

    def place_program(self, app_name, x, y):
        pid = send(app_name, "pid")
        run("swaymsg", "-q", f"[pid={pid}] resize set 700 300, move position {x} {y}")

    def place_file_manager(self, fm, process):
        # Its window may be on the accessibility bus before sway has mapped it.
        if not wait_for(lambda: self.windows_of(fm, process), LOADED):
            return False
        run("swaymsg", "-q", f'[app_id="{fm[5]}"] move position 0 0')
        time.sleep(0.5)
        return True

    def windows_of(self, fm, process):
        return [(r["x"], r["y"], r["width"], r["height"]) for _, name, r in self.views()
                if name == fm[5]]


class Mutter:
    """mutter (GNOME's compositor), headless, with XWayland: the pointer and the keyboard those of
    a remote desktop session, the pictures its screen cast's. It takes no orders to place a
    window: the programs (X11 windows) are placed as they ask and kept above the others, and a
    file manager's window is found where mutter put it by what it changed on the screen, then
    dragged with Super held to the screen's top left, as a person moves a window there."""
    name = "mutter"
    # mutter draws no frames for Wayland windows: Qt would draw its own, a title bar that the
    # accessibility bus's places leave out; Qt is told to draw none, as GTK's frames are its
    # shadow alone.
    environment = {**Sway.environment, "QT_WAYLAND_DISABLE_WINDOWDECORATION": "1"}
    remote = None
    # GNOME Files' window is 890 pixels wide there; the screen's top is left free of the
    # programs, where a file manager's window shows its whole width.
    programs_left, programs_top = 900, 280

    def __init__(self, width, height, work):
        from mutter_remote import MutterRemote
        self.remote = self.remote or MutterRemote(LOADED)
        self.width, self.height, self.work = width, height, work
        self.programs = []
        self.ground = None

    def move(self, x, y):
        self.remote.move(x, y)

    def button(self, pressed):
        self.remote.button(pressed)

    def select_all(self, view):
        for key, pressed in (("ctrl", True), ("a", True), ("a", False), ("ctrl", False)):
            self.remote.key(key, pressed)
            time.sleep(0.05)

    def picture(self, box, path, pointer_aside=True):
        whole = os.path.join(self.work, "screen.png")
        self.remote.picture(whole)
        x, y, w, h = box
        run("convert", whole, "-crop", f"{w}x{h}+{x}+{y}", "+repage", path)

    def place_program(self, app_name, x, y):
        send(app_name, f"wm geometry . 700x300+{x}+{y}; wm attributes . -topmost 1; update")
        self.programs.append((x, y, 700, 300))
        # What the screen shows without a file manager, the programs left out (their fields
        # change from drop to drop).
        self.ground = os.path.join(self.work, "ground.png")
        wait_for(lambda: self.drawn_at(app_name, x, y), LOADED)
        self.picture((0, 0, self.width, self.height), self.ground)

    @staticmethod
    def drawn_at(app_name, x, y):
        # The place asked for is that of its frame, which `wm geometry` tells.
        return send(app_name, "list [winfo ismapped .] [wm geometry .]") \
            == f"1 700x300+{x}+{y}"

    def windows_of(self, fm, process):
        """The box of what differs from the screen without a file manager, outside the
        programs, their frames and their shadows, once two pictures of it agree (a window that
        is mapped may be drawn growing); or none."""
        last = None
        for _ in range(20):
            now = os.path.join(self.work, "now.png")
            self.picture((0, 0, self.width, self.height), now)
            masks = [arg for x, y, w, h in self.programs for arg in (
                "-fill", "black", "-draw",
                f"rectangle {x - 50},{y - 90} {x + w + 50},{y + h + 50}")]
            for picture in (self.ground, now):
                run("convert", picture, *masks, picture + ".masked.png")
            difference = os.path.join(self.work, "window.png")
            subprocess.run(["compare", "-fuzz", "6%", "-metric", "AE", "-highlight-color",
                            "white", "-lowlight-color", "black", self.ground + ".masked.png",
                            now + ".masked.png", difference], capture_output=True)
            box = trimmed(difference, "black")
            if os.environ.get("VANTREL_FM_SHOTS"):
                shots = os.environ["VANTREL_FM_SHOTS"]
                os.makedirs(shots, exist_ok=True)
                shutil.copy(difference, os.path.join(shots, f"{len(os.listdir(shots)):03d} window"
                                                            f" {fm[3]} {box}.png"))
            if box is None or box == last:
                return [box] if box else []
            last = box
            time.sleep(0.5)
        return [last]

    def place_file_manager(self, fm, process):
        for _ in range(3):
            windows = wait_for(lambda: self.windows_of(fm, process), LOADED)
            if not windows:
                return False
            x, y, w, h = windows[0]
            if x <= 20 and y <= 20:
                return True
            # Held by a point of its own, left of the programs.
            px, py = x + min(40, w // 2), y + h // 2
            self.remote.key("super", True)
            self.move(px, py)
            time.sleep(0.2)
            self.button(True)
            for step in range(1, 11):
                self.move(px - x * step // 10, py - y * step // 10)
                time.sleep(0.05)
            time.sleep(0.2)
            self.button(False)
            self.remote.key("super", False)
            time.sleep(0.5)
        return False


class KWin(Mutter):
    """KWin (KDE's compositor), virtual, with XWayland, driven as mutter is: the pointer and the
    keyboard its fake input's, the pictures its screenshots'. Its rules draw no frames (a title
    bar that the accessibility bus's places leave out), as sway's do."""
    name = "kwin"

    def __init__(self, width, height, work):
        from kwin_remote import KWinRemote
        self.remote = KWinRemote(width, height)
        super().__init__(width, height, work)


def wait_for(what, seconds):
    """The first true value `what` gives within the time, tried again and again; or None."""
    until = time.time() + seconds
    while True:
        value = what()
        if value or time.time() > until:
            return value or None
        time.sleep(0.5)


# A loaded machine (two cores, a build beside the test) takes its time: every wait is for what it
# needs, up to minutes.
LOADED = 180


def atspi_app(name):
    """The file manager's application on the accessibility bus, once it has a window."""
    def found():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name and app.childCount > 0:
                return app
        return None
    return wait_for(found, LOADED)


def extents(node):
    try:
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except Exception:
        return None
    if e.width <= 0 or e.height <= 0 or e.x < 0 or e.y < 0:
        return None
    return (e.x, e.y, e.width, e.height)


def find_nodes(root, wanted, limit=40):
    """Every node below `root` (depth first) that `wanted` takes."""
    found, stack = [], [(root, 0)]
    while stack:
        node, depth = stack.pop()
        try:
            if wanted(node):
                found.append(node)
            count = node.childCount if depth < limit else 0
        except Exception:
            continue
        for i in reversed(range(min(count, 400))):
            try:
                child = node.getChildAtIndex(i)
            except Exception:
                continue
            if child is not None:
                stack.append((child, depth + 1))
    return found


VIEW_ROLES = {"directory pane", "layered pane", "table", "list", "canvas"}


def clip(box, frame):
    x0, y0 = max(box[0], frame[0]), max(box[1], frame[1])
    x1 = min(box[0] + box[2], frame[0] + frame[2])
    y1 = min(box[1] + box[3], frame[1] + frame[3])
    return (x0, y0, x1 - x0, y1 - y0) if x1 > x0 and y1 > y0 else None


def view_of(app):
    """The view that shows the folder: the largest one on the screen, as far as it lies inside
    the file manager's window (a view may say it is larger than what shows of it)."""
    frames = [extents(n) for n in find_nodes(app, lambda n: n.getRoleName() == "frame", limit=2)]
    frames = [f for f in frames if f]
    if not frames:
        return (None, None)
    frame = max(frames, key=lambda f: f[2] * f[3])
    views = [(n, extents(n)) for n in find_nodes(app, lambda n: n.getRoleName() in VIEW_ROLES)]
    views = [(n, clip(e, frame)) for n, e in views if e]
    views = [(n, e) for n, e in views if e]
    return max(views, key=lambda v: v[1][2] * v[1][3]) if views else (None, None)


def item_by_name(app, name, offset):
    """Where the item of that name lies on the screen, once the view tells it (a loaded machine
    may take seconds) and it stays there (a bar that slides in above the view moves it), or
    None."""
    last = None
    started = time.time()
    until = started + LOADED
    uncached = False
    while time.time() < until:
        if not uncached and time.time() > started + 30:
            # The bus may have failed to hand over the application's tree when it came up on a
            # loaded machine ("Error in GetItems"), and the items then never show through the
            # client's cache: it is read from the application itself from here on.
            uncached = True
            app.clear_cache()
            app.set_cache_mask(pyatspi.Atspi.Cache.NONE)
        nodes = find_nodes(app, lambda n: n.name == name and n.getRoleName() in (
            "icon", "list item", "table cell", "tree item", "label"))
        boxes = [extents(n) for n in nodes]
        boxes = [(b[0] + offset[0], b[1] + offset[1], b[2], b[3]) for b in boxes if b]
        # The item itself before its label, which lies inside it.
        box = max(boxes, key=lambda b: b[2] * b[3]) if boxes else None
        if box is not None and box == last:
            return box
        last = box
        time.sleep(0.5)
    return None


def window_offset(desktop, fm, app, process):
    """What to add to the places the accessibility bus gives: GTK 4 gives them in its window, and
    every toolkit does on Wayland, not on the screen. The window's place on the screen less the
    one its frame says it has; a window that draws its own frame (GTK 4's) may be larger or
    smaller than its frame by the margin of its shadow, on every side alike."""
    frames = [extents(n) or (0, 0, 1, 1) for n in find_nodes(
        app, lambda n: n.getRoleName() == "frame", limit=2)]
    windows = desktop.windows_of(fm, process)
    best = None
    for x, y, w, h in windows:
        for f in frames:
            margin = (w - f[2], h - f[3])
            if -80 <= margin[0] <= 80 and -80 <= margin[1] <= 80 and (
                    best is None or abs(margin[0]) + abs(margin[1]) < best[0]):
                best = (abs(margin[0]) + abs(margin[1]),
                        (x + margin[0] // 2 - f[0], y + margin[1] // 2 - f[1]))
    if best:
        return best[1]
    print(f"   (no window of the file manager has its frame's size {frames}: {windows})",
          flush=True)
    return (0, 0)


def shift(box, offset):
    return (box[0] + offset[0], box[1] + offset[1], box[2], box[3]) if box else None


def trimmed(picture, ground):
    """The part of the picture where anything but `ground` is drawn, as (x, y, width, height) in
    it, or None."""
    found = subprocess.run(["convert", picture, "-bordercolor", ground, "-border", "1", "-fuzz",
                            "6%", "-trim", "-format", "%w %h %X %Y", "info:"],
                           check=True, capture_output=True, text=True).stdout.split()
    bw, bh, bx, by = (int(v) for v in found)
    if bw <= 1 or bh <= 1:
        return None
    return (bx - 1, by - 1, bw, bh)


def drawn_within(desktop, box, work, inset):
    """The part of the box (x, y, width, height) of the screen where anything but its ground is
    drawn, or None; the ground is the colour at its bottom right corner, `inset` pixels in."""
    x, y, w, h = box[0] + inset, box[1] + inset, box[2] - 2 * inset, box[3] - 2 * inset
    if w <= 4 or h <= 4:
        return None
    shot = os.path.join(work, "view.png")
    desktop.picture((x, y, w, h), shot)
    ground = subprocess.run(["convert", shot, "-format", f"%[pixel:p{{{w - 3},{h - 3}}}]", "info:"],
                            check=True, capture_output=True, text=True).stdout.strip()
    found = trimmed(shot, ground)
    return (x + found[0], y + found[1], found[2], found[3]) if found else None


def changed_by(desktop, box, work, change):
    """The part of the box of the screen that `change` changes the picture of, or None."""
    before, after = os.path.join(work, "before.png"), os.path.join(work, "after.png")
    desktop.picture(box, before)
    change()
    time.sleep(0.8)
    desktop.picture(box, after)
    difference = os.path.join(work, "difference.png")
    subprocess.run(["compare", "-fuzz", "6%", "-metric", "AE", "-highlight-color", "white",
                    "-lowlight-color", "black", before, after, difference],
                   capture_output=True)
    found = trimmed(difference, "black")
    return (box[0] + found[0], box[1] + found[1], found[2], found[3]) if found else None


def on_name(desktop, item, work):
    """Where to press an item that the accessibility bus placed: on its name, which every view
    takes a press on (and draws at the bottom of what it draws of the item, below the picture,
    which Qt's views leave out without an icon theme)."""
    drawn = drawn_within(desktop, item, work, 2) or item
    if drawn[3] < 40:
        # A name alone: its middle.
        return (drawn[0] + drawn[2] // 2, drawn[1] + drawn[3] // 2)
    return (drawn[0] + drawn[2] // 2, drawn[1] + drawn[3] - max(5, drawn[3] // 10))


def click(desktop, x, y):
    desktop.move(x, y)
    desktop.button(True)
    desktop.button(False)


def drag(desktop, start, end):
    sx, sy = start
    ex, ey = end
    desktop.move(sx, sy)
    time.sleep(0.3)
    desktop.button(True)
    # A few small moves first: toolkits start a drag once the pointer has moved some pixels.
    for step in range(1, 7):
        desktop.move(sx + 3 * step, sy + 2 * step)
        time.sleep(0.05)
    for step in range(1, 16):
        desktop.move(sx + 18 + (ex - sx - 18) * step // 15, sy + 12 + (ey - sy - 12) * step // 15)
        time.sleep(0.05)
    time.sleep(0.6)
    if os.environ.get("VANTREL_FM_SHOTS"):
        # A picture of the screen just before the release, to see what a failing drag did.
        shots = os.environ["VANTREL_FM_SHOTS"]
        os.makedirs(shots, exist_ok=True)
        desktop.picture((0, 0, 1600, 1000),
                        os.path.join(shots, f"{len(os.listdir(shots)):03d} {sx},{sy}.png"),
                        pointer_aside=False)
    desktop.button(False)
    # A person takes a moment before the next drag; Qt's, on Wayland, ends some time after the
    # drop has been taken.
    time.sleep(3)


def find_start(desktop, fm, case, process, work):
    """Selects every item of the case in the file manager's view and returns where to press the
    first, and how it was found; or (None, the reason the file manager cannot be driven)."""
    name, command, bus_name, _, by_name, _ = fm
    items = case[1]
    if bus_name is None:
        # No accessibility at all (FOX's Xfe): its window from the desktop, and the items by what
        # selecting them all changes in its picture.
        windows = wait_for(lambda: desktop.windows_of(fm, process), LOADED)
        if not windows:
            return None, "its window did not appear"
        if not desktop.place_file_manager(fm, process):
            return None, f"its window did not appear on {desktop.name}"
        time.sleep(2.5)
        window = max(desktop.windows_of(fm, process), key=lambda b: b[2] * b[3])
        # A click on the window's lower middle (its list, below the items) gives it the keyboard.
        click(desktop, window[0] + window[2] // 2, window[1] + window[3] * 3 // 4)
        time.sleep(0.4)
        # Selecting enables tool buttons at the window's top: only what changes in its lower
        # three quarters, where its list is, counts.
        lower = (window[0], window[1] + window[3] // 4, window[2], window[3] * 3 // 4)
        selected = changed_by(desktop, lower, work, lambda: desktop.select_all(lower))
        if selected is None:
            return None, "selecting every item changed nothing in its window"
        # The first selected row's name, beside its picture at the left of what changed.
        start = (selected[0] + 30, selected[1] + min(selected[3], 16) // 2)
        return start, "by what selecting them changed in its window"
    app = atspi_app(bus_name)
    if app is None:
        return None, "its window did not appear on the accessibility bus"
    if not desktop.place_file_manager(fm, process):
        return None, f"its window did not appear on {desktop.name}"
    time.sleep(2.5)
    offset = (0, 0)
    if by_name or desktop.name != "x11":
        offset = window_offset(desktop, fm, app, process)
    # A loaded machine may take long to lay the view out.
    view = wait_for(lambda: shift(view_of(app)[1], offset), LOADED)
    if view is None:
        return None, "no view of the folder was found"
    if view[0] + view[2] > desktop.programs_left:
        return None, f"its view {view} covers the programs' windows"
    # A click on the view's empty part (the items lie at its top left) gives it the keyboard.
    click(desktop, view[0] + view[2] * 3 // 4, view[1] + view[3] * 2 // 3)
    time.sleep(0.4)
    if by_name:
        places = [item_by_name(app, item.rstrip("/"), offset) for item in items]
        if not all(places):
            return None, f"its view {view} did not tell where the items are"
        starts = [on_name(desktop, p, work) for p in places]
        print(f"   (its view at {view}, its items at {places}, pressed at {starts})", flush=True)
        if desktop.name == "x11":
            # Each item selected by a click on its name, the later ones with Ctrl held.
            for i, (x, y) in enumerate(starts):
                desktop.move(x, y)
                if i == 0:
                    desktop.button(True)
                    desktop.button(False)
                else:
                    desktop.ctrl_click()
                time.sleep(0.4)
        else:
            desktop.select_all(view)
            time.sleep(0.6)
        return starts[0], "by its name"
    # Every item selected (Ctrl+A), then found in the view's picture.
    desktop.select_all(view)
    time.sleep(0.6)
    # Inside the view's edges, where a frame or a scroll bar may be drawn.
    first = drawn_within(desktop, view, work, 6)
    print(f"   (its view at {view}, its items drawn at {first})", flush=True)
    if first is None:
        return None, "no item is drawn in its view"
    # The first of the selected items, at the top left of what is drawn: the middle of its
    # picture (a view takes a press beside the picture and the name for the ground).
    width = first[2] if len(items) == 1 else min(first[2], first[3])
    return (first[0] + width // 2, first[1] + first[3] // 3), "in the view's picture"


def run_case(desktop, fm, case, apps, work, results):
    name, command = fm[0], fm[1]
    title, items, widget, (dx, dy), after = case
    folder = os.path.join(work, "cases", f"{desktop.name} {fm[3]} {CASES.index(case) + 1}")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for item in items:
        path = os.path.join(folder, item.rstrip("/"))
        if item.endswith("/"):
            os.makedirs(path)
        else:
            with open(path, "wb") as f:
                f.write(b"media")
    log = open(os.path.join(work, f"{desktop.name} {fm[3]}.log"), "ab")
    process = subprocess.Popen([*command, folder], stdout=log, stderr=log,
                               env={**os.environ, **desktop.environment})
    try:
        start, how = find_start(desktop, fm, case, process, work)
        if start is None:
            return fail(results, name, title, how)
        for app_name in apps:
            for field in FIELDS.values():
                send(app_name, f"set {field} {{}}")
            send(app_name, WATCH)
            tx = int(send(app_name, f"winfo rootx {widget}")) + dx
            ty = int(send(app_name, f"winfo rooty {widget}")) + dy
            drag(desktop, start, (tx, ty))
            want = {k: (os.path.join(folder, v) if v else "") for k, v in after.items()}
            # The drop's data cross from the file manager once it is released: a loaded machine
            # may take a while.
            got = {}

            def landed():
                got.update({k: send(app_name, f"set {v}") for k, v in FIELDS.items()})
                return got == want
            wait_for(landed, LOADED)
            program = send(app_name, "info nameofexecutable")
            line = f"{name}: {title}, onto {program} (the item found {how})"
            if got == want:
                results.append(("ok", line))
            else:
                steps = send(app_name, "join $::drag_steps {; }") or "no XDND message"
                results.append(("FAIL", f"{line}: the fields hold {got}, not {want}; the program"
                                        f" saw: {steps}"))
    finally:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
        log.close()
        # A file manager that lives on as a service of the session (GNOME Files) closes its
        # windows when told to quit; the next case starts it again.
        time.sleep(0.5)


def fail(results, name, title, why):
    results.append(("FAIL", f"{name}: {title}: cannot be driven here: {why}"))


def main():
    desktop_name, work = sys.argv[1], sys.argv[2]
    args = sys.argv[3:]
    apps = args[:args.index("--")] if "--" in args else args
    names = args[args.index("--") + 1:] if "--" in args else []
    desktop = X11() if desktop_name == "x11" else Sway(1600, 1000) if desktop_name == "sway" \
        else {"mutter": Mutter, "kwin": KWin}[desktop_name](1600, 1000, work)
    # On Wayland, the file managers that run there.
    chosen = [fm for fm in FILE_MANAGERS if (not names or fm[3] in names)
              and (desktop.name == "x11" or fm[5] is not None)]
    results = []
    interps = tk.call("winfo", "interps")
    # The programs at the right of the screen, one above the other; the file managers' windows
    # come up at its left.
    for i, app_name in enumerate(apps):
        if app_name not in interps:
            print(f"FAIL: the program {app_name} is not running (applications: {interps})")
            return 1
        desktop.place_program(app_name, desktop.programs_left, desktop.programs_top + 380 * i)
    for fm in chosen:
        if shutil.which(fm[1][0]) is None:
            fail(results, fm[0], "every case", f"{fm[1][0]} is not installed (package {fm[3]})")
            continue
        version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", fm[3]],
                                 capture_output=True, text=True).stdout
        print(f"== {fm[0]} ({fm[3]} {version}) on {desktop.name}", flush=True)
        # wlroots (0.15) takes no XdndFinished from an XWayland window once it has sent that
        # window its XdndLeave, which it does right after the drop: a GTK 4 or Qt source then
        # waits for the end of its drag for ever and starts no other. GNOME Files, Dolphin and
        # PCManFM-Qt are started again for each drag there.
        once = desktop.name == "sway" and fm[3] in ("nautilus", "dolphin", "pcmanfm-qt")
        for case in CASES[:int(os.environ.get("VANTREL_FM_CASES") or len(CASES))]:
            for targets in ([[a] for a in apps] if once else [apps]):
                before = len(results)
                run_case(desktop, fm, case, targets, work, results)
                # A file manager that could not be driven (its first starts in a session on a
                # loaded machine may outlast the waits: GTK 4's view has left its items off the
                # bus for minutes) is given two more starts; a drop that went wrong is not.
                for _ in range(2):
                    if not any(": cannot be driven here: " in line
                               for _, line in results[before:]):
                        break
                    for _, line in results[before:]:
                        print(f"   (started again: {line})", flush=True)
                    del results[before:]
                    run_case(desktop, fm, case, targets, work, results)
                for verdict, line in results[before:]:
                    print(f"{verdict}: {line}", flush=True)
    failed = [line for verdict, line in results if verdict != "ok"]
    print(f"== {len(results) - len(failed)} of {len(results)} drops landed where they were aimed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
