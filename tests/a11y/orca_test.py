#!/usr/bin/python3
# The program as Orca, the Linux desktops' screen reader, reads it to a user who works by
# keyboard alone: what Orca says as Tab goes through the window, as the merge button is pressed,
# as the box that tells the outcome opens and as it is closed. Its speech goes into a file
# (speech_to_file.py) in place of a synthesizer. Run by screen_readers_test.sh in a session of its
# own.
#   orca_test.py PROGRAM WORK
import json
import os
import subprocess
import sys

import reading
from reading import LOADED, TITLE, bus_status, check, send, wait

PROGRAM, WORK = sys.argv[1], sys.argv[2]
AUDIO = os.path.join(WORK, "media 音视频", "音轨 😀.m4a")
VIDEO = os.path.join(WORK, "media 音视频", "画面 #1.mp4")
OUTDIR = os.path.join(WORK, "输出 😀")
SPEECH = os.path.join(WORK, "speech.txt")
SETTINGS = os.path.join(WORK, "orca")


def spoken():
    """Everything Orca has said so far, one utterance after another."""
    try:
        with open(SPEECH, encoding="utf-8") as speech:
            return speech.read().splitlines()
    except FileNotFoundError:
        return []


def key(name):
    subprocess.run(["xdotool", "key", name], check=True)


def says(after, *texts):
    """Whether Orca, after its first `after` utterances, has said every one of the texts."""
    said = " | ".join(spoken()[after:])
    return all(text in said for text in texts)


class Unsaid(Exception):
    pass


def told(what, after, *texts):
    """Waits for Orca to say the texts (after its first `after` utterances), and checks it; what
    comes after it in the test needs it."""
    wait(lambda: says(after, *texts), LOADED)
    check(says(after, *texts), f"{what}: Orca says {texts} (it said {spoken()[after:]})")
    if not says(after, *texts):
        raise Unsaid(what)


# The fields filled in, as a user who dropped the files would have them.
bus_status("ScreenReaderEnabled", "true")
program = reading.start(PROGRAM)
os.makedirs(OUTDIR, exist_ok=True)
for variable, value in (("audio_var", AUDIO), ("video_var", VIDEO), ("outdir_var", OUTDIR)):
    send(f"set ::vantrel::{variable} {{{value}}}")
# Orca's settings of its own: its defaults, with its speech into the file.
os.makedirs(SETTINGS, exist_ok=True)
with open(os.path.join(SETTINGS, "user-settings.conf"), "w") as settings:
    json.dump({"general": {"speechServerFactory": "speech_to_file", "enableSpeech": True},
               "profiles": {"default": {"profile": ["Default", "default"], "pronunciations": {},
                                        "keybindings": {}}},
               "pronunciations": {}, "keybindings": {}}, settings)
# Orca starts only where no other Orca of the same user runs (the screen reader of the person who
# runs the tests, or another run's): it runs in a process namespace of its own, where it sees
# none, and ends with it.
# (In a chroot, as a fresh system's tests run, / is no mount whose propagation unshare could set:
# the namespace's own /proc is mounted over a private copy of the one there.)
if os.geteuid() == 0:
    isolated = ["unshare", "--pid", "--fork", "--kill-child", "--mount", "--propagation",
                "unchanged", "sh", "-c",
                'mount --make-private /proc && mount -t proc proc /proc && exec "$@"', "sh"]
else:
    isolated = ["unshare", "--user", "--map-current-user", "--pid", "--fork", "--kill-child",
                "--mount-proc"]
output = open(os.path.join(WORK, "orca.out"), "w")
orca = subprocess.Popen(isolated + ["orca", "-u", SETTINGS], stdout=output,
                        stderr=subprocess.STDOUT, env=dict(os.environ, VANTREL_SPEECH=SPEECH))
try:
    # Orca is up once it says so; then the window gets the focus, as when it is clicked.
    ready = wait(lambda: len(spoken()) > 0, LOADED)
    check(ready, "Orca starts and speaks")
    if not ready:
        with open(os.path.join(WORK, "orca.out")) as out:
            print(out.read()[-3000:])
        sys.exit(reading.report())
    start = len(spoken())
    send("focus -force .content.audio.entry")
    told("the window as it gets the focus", start, TITLE, "音频文件：", AUDIO)
    # Orca hears of changes once it has registered its listeners with the bus, which it does in
    # its own time after it has read the window (Orca 48 some seconds after it has spoken), and
    # once the program has heard of them: a change before that is told to no one.
    bus = reading.accessibility_bus()
    check(wait(lambda: reading.listened(bus, "object:state-changed:focused"), LOADED),
          "Orca listens for the focus")
    check(reading.program_answers(bus), "the program answers on the bus")

    # Tab goes through the window; each control is named as it is reached, a field with its
    # text, a "浏览..." with the field it serves.
    texts = {"音频文件：": AUDIO, "视频文件：": VIDEO, "输出目录：": OUTDIR}
    for role, name, description in reading.CONTROLS[1:8]:
        start = len(spoken())
        key("Tab")
        expected = [name] + ([texts[name]] if role == "entry" else []) + (
            [description] if description else [])
        told(f"Tab to {name!r}", start, *expected)

    # The merge, by Space on "开始合并": the status line's outcome is spoken where the focus is,
    # and the box that tells it is read out whole, with its button.
    start = len(spoken())
    key("space")
    told("the merge's outcome in the status line", start, "成功：" + OUTDIR)
    wait(lambda: send("winfo ismapped .__tk__messagebox") == "1", LOADED)
    button = send(".__tk__messagebox.ok cget -text")
    told("the box that tells it", start, "完成", "合并成功", button)
    written = [f for f in os.listdir(OUTDIR) if f.endswith(".mp4")]
    check(len(written) == 1, f"the merge made by keyboard alone wrote the file ({written})")
    # Return closes the box, and Orca is back in the window. The focus is in the first field,
    # cleared for the next merge: Tab from there reaches that field's "浏览...", as Orca says.
    # (Orca 48 takes in that focus as it handles Return, and does not say the field again as the
    # window tells it.)
    start = len(spoken())
    key("Return")
    told("the box closed", start, TITLE)
    check(send("winfo ismapped .__tk__messagebox") != "1", "Return closed the box")
    check(wait(lambda: send("focus") == ".content.audio.entry", LOADED),
          "the focus is back in the first field")
    start = len(spoken())
    key("Tab")
    told("Tab from there", start, "浏览...", "音频文件：")
except Unsaid:
    pass
finally:
    # Orca takes its time to end by itself (its speech's shutdown); nothing of it is needed.
    orca.kill()
    orca.wait()
    send("after idle {destroy .}")
    program.wait(timeout=60)
sys.exit(reading.report())
