#!/usr/bin/python3
# Drags files from the file managers people use onto the program's window, as a person does with
# the mouse, and checks that each field then holds the exact path. Run by
# scripts/test/file-managers.sh, on an X server of its own with a window manager, a session bus and
# the accessibility bus; the programs under test are already running, each a Tk application that
# `send` reaches (their names are given).
#
#   drag_from_file_managers.py WORK APP... [-- FILE_MANAGER...]
#
# For each file manager (all of the table below unless named) and each case, the file manager is
# started on a folder that holds only the case's items, every item is selected, and the first one
# is dragged onto the target of each program in turn: press, a few small moves, across, a pause,
# release. The items are found on the screen by their names through the accessibility bus where
# the file manager's view tells them (GTK 3 and 4, Qt), else in the view's picture: in a folder that
# holds nothing else, what is drawn in the view is the selected items. Prints a line for each file
# manager, case and program; exits 1 when one failed, or a file manager could not be driven (which
# it names, with the reason).
import os
import shutil
import subprocess
import sys
import time
import tkinter

import pyatspi

# The file managers: the name shown, the program and its arguments before the folder, the name
# its application has on the accessibility bus, the Debian package, and whether its view tells
# its items' places by name there (else they are found in the view's picture).
FILE_MANAGERS = [
    ("GNOME Files", ["nautilus", "--new-window"], "org.gnome.Nautilus", "nautilus", True),
    ("Dolphin", ["dolphin", "--new-window"], "dolphin", "dolphin", True),
    ("Thunar", ["thunar"], "thunar", "thunar", False),
    ("Caja", ["caja", "--no-desktop"], "caja", "caja", True),
    ("Nemo", ["nemo", "--no-desktop"], "nemo", "nemo", False),
    ("PCManFM", ["pcmanfm", "--new-win"], "pcmanfm", "pcmanfm", False),
    ("PCManFM-Qt", ["pcmanfm-qt", "--new-window"], "pcmanfm-qt", "pcmanfm-qt", True),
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

tk = tkinter.Tk()
tk.withdraw()


def send(app, script):
    return tk.call("send", app, script)


def xdotool(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True)


def atspi_app(name, seconds=20):
    """The file manager's application on the accessibility bus, once it has a window."""
    until = time.time() + seconds
    while time.time() < until:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.3)
    return None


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
    until = time.time() + 30
    while time.time() < until:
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


def window_offset(app, pid):
    """What to add to the places the accessibility bus gives: GTK 4 gives them in its window,
    not on the screen. The window's place on the screen less the one its frame says it has."""
    frames = [extents(n) or (0, 0, 1, 1) for n in find_nodes(
        app, lambda n: n.getRoleName() == "frame", limit=2)]
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True).stdout.split()
    # A window that draws its own frame (GTK 4's) is larger by the margin of its shadow, on
    # every side alike.
    best = None
    for window in found:
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                                  capture_output=True, text=True).stdout
        values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        x, y = int(values.get("X", 0)), int(values.get("Y", 0))
        w, h = int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))
        for f in frames:
            margin = (w - f[2], h - f[3])
            if 0 <= margin[0] <= 80 and 0 <= margin[1] <= 80 and (
                    best is None or sum(margin) < best[0]):
                best = (sum(margin), (x + margin[0] // 2 - f[0], y + margin[1] // 2 - f[1]))
    if best:
        return best[1]
    print(f"   (no window of the file manager has its frame's size {frames}: {found})", flush=True)
    return (0, 0)


def drawn_within(box, work, inset):
    """The part of the box (x, y, width, height) of the screen where anything but its ground is
    drawn, or None; the ground is the colour at its bottom right corner, `inset` pixels in."""
    x, y, w, h = box[0] + inset, box[1] + inset, box[2] - 2 * inset, box[3] - 2 * inset
    if w <= 4 or h <= 4:
        return None
    shot = os.path.join(work, "view.png")
    subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", shot],
                   check=True)
    ground = subprocess.run(["convert", shot, "-format", f"%[pixel:p{{{w - 3},{h - 3}}}]", "info:"],
                            check=True, capture_output=True, text=True).stdout.strip()
    found = subprocess.run(["convert", shot, "-bordercolor", ground, "-border", "1", "-fuzz", "6%",
                            "-trim", "-format", "%w %h %X %Y", "info:"],
                           check=True, capture_output=True, text=True).stdout.split()
    bw, bh, bx, by = (int(v) for v in found)
    if bw <= 1 or bh <= 1:
        return None
    return (x + bx - 1, y + by - 1, bw, bh)


def on_name(item, work):
    """Where to press an item that the accessibility bus placed: on its name, which every view
    takes a press on (and draws at the bottom of what it draws of the item, below the picture,
    which Qt's views leave out without an icon theme)."""
    drawn = drawn_within(item, work, 2) or item
    return (drawn[0] + drawn[2] // 2, drawn[1] + drawn[3] - max(5, drawn[3] // 10))


def drag(start, end):
    sx, sy = start
    ex, ey = end
    xdotool("mousemove", sx, sy)
    time.sleep(0.3)
    xdotool("mousedown", "1")
    # A few small moves first: toolkits start a drag once the pointer has moved some pixels.
    for step in range(1, 7):
        xdotool("mousemove", sx + 3 * step, sy + 2 * step)
        time.sleep(0.05)
    for step in range(1, 16):
        xdotool("mousemove", sx + 18 + (ex - sx - 18) * step // 15,
                sy + 12 + (ey - sy - 12) * step // 15)
        time.sleep(0.05)
    time.sleep(0.6)
    if os.environ.get("VANTREL_FM_SHOTS"):
        # A picture of the screen just before the release, to see what a failing drag did.
        shots = os.environ["VANTREL_FM_SHOTS"]
        os.makedirs(shots, exist_ok=True)
        subprocess.run(["import", "-window", "root",
                        os.path.join(shots, f"{len(os.listdir(shots)):03d} {sx},{sy}.png")])
    xdotool("mouseup", "1")
    time.sleep(1.2)


def run_case(fm, case, apps, work, results):
    name, command, bus_name, _, by_name = fm
    title, items, widget, (dx, dy), after = case
    folder = os.path.join(work, "cases", f"{fm[3]} {CASES.index(case) + 1}")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for item in items:
        path = os.path.join(folder, item.rstrip("/"))
        if item.endswith("/"):
            os.makedirs(path)
        else:
            with open(path, "wb") as f:
                f.write(b"media")
    log = open(os.path.join(work, f"{fm[3]}.log"), "ab")
    process = subprocess.Popen([*command, folder], stdout=log, stderr=log)
    try:
        app = atspi_app(bus_name)
        if app is None:
            return fail(results, name, title, "its window did not appear on the accessibility bus")
        time.sleep(2.5)
        # A loaded machine may take seconds more to lay the view out.
        view, box = view_of(app)
        for _ in range(40):
            if box is not None:
                break
            time.sleep(0.5)
            view, box = view_of(app)
        if box is None:
            return fail(results, name, title, "no view of the folder was found")
        if box[0] + box[2] > 880:
            return fail(results, name, title, f"its view {box} covers the programs' windows")
        # A click on the view's empty part (the items lie at its top left) gives it the keyboard.
        xdotool("mousemove", box[0] + box[2] * 3 // 4, box[1] + box[3] * 2 // 3, "click", "1")
        time.sleep(0.4)
        if by_name:
            offset = window_offset(app, process.pid)
            places = [item_by_name(app, item.rstrip("/"), offset) for item in items]
            if not all(places):
                return fail(results, name, title, "its view did not tell where the items are")
            # Each item selected by a click on its name, the later ones with Ctrl held; the drag
            # starts on the first.
            how = "by its name"
            starts = [on_name(p, work) for p in places]
            for i, (x, y) in enumerate(starts):
                xdotool("mousemove", x, y)
                if i == 0:
                    xdotool("click", "1")
                else:
                    xdotool("keydown", "ctrl", "click", "1", "keyup", "ctrl")
                time.sleep(0.4)
            start = starts[0]
        else:
            # Every item selected (Ctrl+A), then found in the view's picture.
            how = "in the view's picture"
            xdotool("key", "ctrl+a")
            time.sleep(0.6)
            # Inside the view's edges, where a frame or a scroll bar may be drawn.
            first = drawn_within(box, work, 6)
            if first is None:
                return fail(results, name, title, "no item is drawn in its view")
            # The first of the selected items, at the top left of what is drawn: the middle of
            # its picture (a view takes a press beside the picture and the name for the ground).
            width = first[2] if len(items) == 1 else min(first[2], first[3])
            start = (first[0] + width // 2, first[1] + first[3] // 3)
        for app_name in apps:
            for field in FIELDS.values():
                send(app_name, f"set {field} {{}}")
            tx = int(send(app_name, f"winfo rootx {widget}")) + dx
            ty = int(send(app_name, f"winfo rooty {widget}")) + dy
            drag(start, (tx, ty))
            want = {k: (os.path.join(folder, v) if v else "") for k, v in after.items()}
            # The drop's data cross from the file manager once it is released: a loaded machine
            # may take a while.
            for _ in range(20):
                got = {k: send(app_name, f"set {v}") for k, v in FIELDS.items()}
                if got == want:
                    break
                time.sleep(0.25)
            program = send(app_name, "info nameofexecutable")
            line = f"{name}: {title}, onto {program} (the item found {how})"
            if got == want:
                results.append(("ok", line))
            else:
                results.append(("FAIL", f"{line}: the fields hold {got}, not {want}"))
    finally:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
        log.close()
        time.sleep(0.5)


def fail(results, name, title, why):
    results.append(("FAIL", f"{name}: {title}: cannot be driven here: {why}"))


def main():
    work = sys.argv[1]
    args = sys.argv[2:]
    apps = args[:args.index("--")] if "--" in args else args
    names = args[args.index("--") + 1:] if "--" in args else []
    chosen = [fm for fm in FILE_MANAGERS if not names or fm[3] in names]
    results = []
    interps = tk.call("winfo", "interps")
    # The programs at the right of the screen, one above the other; the file managers' windows
    # come up at its left.
    for i, app_name in enumerate(apps):
        if app_name not in interps:
            print(f"FAIL: the program {app_name} is not running (applications: {interps})")
            return 1
        send(app_name, f"wm geometry . 700x300+880+{40 + 380 * i}; update")
    for fm in chosen:
        if shutil.which(fm[1][0]) is None:
            fail(results, fm[0], "every case", f"{fm[1][0]} is not installed (package {fm[3]})")
            continue
        version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", fm[3]],
                                 capture_output=True, text=True).stdout
        print(f"== {fm[0]} ({fm[3]} {version})", flush=True)
        for case in CASES:
            before = len(results)
            run_case(fm, case, apps, work, results)
            # A file manager that could not be driven once (its first start on a loaded machine
            # may outlast the waits) is given one more start; a drop that went wrong is not.
            if any(": cannot be driven here: " in line for _, line in results[before:]):
                del results[before:]
                run_case(fm, case, apps, work, results)
            for verdict, line in results[before:]:
                print(f"{verdict}: {line}", flush=True)
    failed = [line for verdict, line in results if verdict != "ok"]
    print(f"== {len(results) - len(failed)} of {len(results)} drops landed where they were aimed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
