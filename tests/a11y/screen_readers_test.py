#!/usr/bin/python3
# The program as a screen reader's client library (pyatspi, AT-SPI's own) reads and drives it.
# Run by screen_readers_test.sh in a session of its own.
#   screen_readers_test.py PROGRAM WORK
import os
import subprocess
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

import reading  # noqa: E402
from reading import LOADED, TITLE, bus_status, check, send, wait  # noqa: E402

PROGRAM, WORK = sys.argv[1], sys.argv[2]
# The roles compared by their numbers: AT-SPI's names for them changed ("push button" became
# "button").
ROLES = {"entry": pyatspi.ROLE_ENTRY, "push button": pyatspi.ROLE_PUSH_BUTTON,
         "label": pyatspi.ROLE_LABEL}
ENTRY, BUTTON = ROLES["entry"], ROLES["push button"]
CONTROLS = [(ROLES[role], name, description) for role, name, description in reading.CONTROLS]
events = []


def spin(until, seconds):
    """Runs the bus's events until `until()` holds, up to the time; returns whether it did."""
    context = GLib.MainContext.default()

    def step():
        while context.iteration(False):
            pass

    return wait(until, seconds, step)


def start():
    return reading.start(PROGRAM)


def interps():
    return subprocess.run(["wish"], input="puts [winfo interps]; exit", capture_output=True,
                          text=True, timeout=60).stdout


def stop(process):
    process.terminate()
    process.wait(timeout=60)
    # Its name is free again once the display has dropped its window: a program started before
    # that would be "vantrel #2".
    spin(lambda: "vantrel" not in interps(), LOADED)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "vantrel" and app.childCount > 0:
            return app
    return None


def libraries(process):
    with open(f"/proc/{process.pid}/maps") as maps:
        return maps.read()


# With the desktop's accessibility off: nothing on the bus, nothing of its libraries loaded.
bus_status("IsEnabled", "false")
bus_status("ScreenReaderEnabled", "false")
program = start()
check(application() is None, "with accessibility off the program is not on the bus")
check("libatk" not in libraries(program),
      "with accessibility off the program loads none of ATK's libraries")
stop(program)

# With it on (as a screen reader turns it on).
bus_status("ScreenReaderEnabled", "true")
program = start()
app = None
spin(lambda: application() is not None, LOADED)
app = application()
check(app is not None, "with a screen reader on the program is on the bus as \"vantrel\"")
if app is None:
    sys.exit(1)

listener = Atspi.EventListener.new(
    lambda e: events.append((e.type, e.source.get_name() if e.source else None, e.detail1,
                             e.any_data if isinstance(e.any_data, str) else None)))
listener.register("object:state-changed:focused")
listener.register("object:text-changed:insert")

frame = app.getChildAtIndex(0)
check(frame.getRole() == pyatspi.ROLE_FRAME and frame.name == TITLE,
      f"its window is a frame named {TITLE!r} (it is a {frame.getRoleName()} {frame.name!r})")
children = [frame.getChildAtIndex(i) for i in range(frame.childCount)]
found = [(c.getRole(), c.name, c.description) for c in children]
check(found == CONTROLS, f"its controls, in Tab order, are {CONTROLS} (they are {found})")
box = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
for c in children:
    e = c.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    states = c.getState()
    check(e.width > 0 and e.height > 0 and box.x <= e.x and e.x + e.width <= box.x + box.width
          and box.y <= e.y and e.y + e.height <= box.y + box.height
          and states.contains(pyatspi.STATE_SHOWING),
          f"{c.name!r} is shown inside the window ({e.x},{e.y} {e.width}x{e.height} in "
          f"{box.x},{box.y} {box.width}x{box.height})")
    if c.getRole() == ENTRY:
        check(states.contains(pyatspi.STATE_EDITABLE) and states.contains(pyatspi.STATE_FOCUSABLE),
              f"the field {c.name!r} is editable and takes the focus")
    if c.getRole() == BUTTON:
        action = c.queryAction()
        check(action.nActions == 1 and action.getName(0) == "click",
              f"the button {c.name!r} has one action, a click")

# Tab goes through the fields and the buttons, and each one it reaches is told as focused.
send("focus -force .content.audio.entry")
focused = []


def focus_told():
    focused[:] = [name for kind, name, detail, _ in events
                  if kind == "object:state-changed:focused" and detail == 1]
    return len(focused) >= 8


for _ in range(7):
    before = len(events)
    subprocess.run(["xdotool", "key", "Tab"], check=True)
    spin(lambda: len(events) > before, 10)
spin(focus_told, 30)
check(focused[:8] == [name for role, name, _ in CONTROLS[:8]],
      f"Tab moves the focus through every field and button, each told ({focused})")

# The file dialog that "浏览..." opens, read and used through the bus alone: a dialog named by its
# title, the file's name typed into its field, its open button pressed; the audio field holds the
# file, and the dialog is gone from the bus.
audio = os.path.join(WORK, "media 音视频", "音轨 😀.m4a")


def dialog():
    return next((app.getChildAtIndex(i) for i in range(app.childCount)
                 if app.getChildAtIndex(i) is not None
                 and app.getChildAtIndex(i).getRole() == pyatspi.ROLE_DIALOG), None)


children[1].queryAction().doAction(0)
spin(lambda: dialog() is not None and dialog().childCount > 0, LOADED)
box = dialog()
check(box is not None and box.name == send("wm title .__tk_filedialog") and box.name != "",
      f"\"浏览...\" opens a dialog named by its title ({box.name if box else None!r})")
if box is not None:
    inside = [box.getChildAtIndex(i) for i in range(box.childCount)]
    fields = [c for c in inside if c.getRole() == ENTRY]
    opens = [c for c in inside if c.getRole() == BUTTON
             and c.name == send(".__tk_filedialog.contents.f2.ok cget -text")]
    check(len(fields) == 1 and fields[0].name != "" and len(opens) == 1,
          f"the dialog has its name field, named by its label, and its open button "
          f"({[(c.getRoleName(), c.name) for c in inside]})")
    if fields and opens:
        fields[0].queryEditableText().setTextContents(audio)
        opens[0].queryAction().doAction(0)
        spin(lambda: send("set ::vantrel::audio_var") == audio and dialog() is None, LOADED)
        check(send("set ::vantrel::audio_var") == audio and dialog() is None,
              "the file named in the dialog's field and opened through the bus is in the audio "
              "field, and the dialog has left the bus")

# The fields set through the bus, as a screen reader's user types or pastes, and the merge
# pressed by its action: the file is written, and the status line's new text is told.
video = os.path.join(WORK, "media 音视频", "画面 #1.mp4")
outdir = os.path.join(WORK, "输出 😀")
for child, text, variable in ((children[0], audio, "::vantrel::audio_var"),
                              (children[2], video, "::vantrel::video_var"),
                              (children[4], outdir, "::vantrel::outdir_var")):
    child.queryEditableText().setTextContents(text)
    check(send(f"set {variable}") == text and child.queryText().getText(0, -1) == text,
          f"the field {child.name!r} set through the bus holds {text!r}")
events.clear()
children[7].queryAction().doAction(0)


def written():
    return [f for f in os.listdir(outdir) if f.endswith(".mp4")]


spin(lambda: written() and any(kind == "object:text-changed:insert" and "成功" in (text or "")
                               for kind, _, _, text in events), LOADED)
check(len(written()) == 1, f"\"开始合并\" pressed through the bus writes the file ({written()})")
told = [text for kind, name, _, text in events if kind == "object:text-changed:insert"]
check(any(text and text.startswith("成功：") for text in told),
      f"the status line's new text is told as it changes ({told})")
# The box that says so is closed, and the program ends.
send("after idle {destroy .}")
program.wait(timeout=60)
sys.exit(reading.report())
