"""A group saved as "Probe" with Ja to a folder of its own, where a plain file
"Probe" lies in the group folder: the folder cannot be made, and the save
fails. A box says why, naming the file chosen (in the folder "Probe") and
the cause, in German and in English; nothing is written anywhere, the header
still names the group's own file, and the print texts keep their names
(their working files in the work folder are named as before).

The box's text is read from an unattended run first, where the program
writes each box's text to its output and takes the box's default answer (Ja
to the folder); the second run shows the boxes, and the state is checked
again once the box is closed."""

import os
import sys

import e2e
from e2e import (GROUP_HEADER, GROUP_SAVE_BUTTON, GROUP_SAVE_DIALOG, GROUP_SAVE_FAILED, GROUP_TEXT,
    SMALL_DISK_END_BOUND, failure_box, open_and_change, save_as)

SAID = "Rivezu50 - Redad AG: "


def attempt(s, unattended):
    """One start: the group "G" opened and changed, then saved as "Probe"
    into a folder of its own. Returns the failure box's text (unattended)
    or None once the box, shown, has been closed; the program still runs."""
    folder = s.path("GROUPS", "Rivezu50")
    blocker = os.path.join(folder, "Probe")
    main = s.start_to_main(extra_env={"RIVEZU50_NONINTERACTIVE": "1"} if unattended else None)
    texts = open_and_change(s, main)
    names = texts()
    header = s.pixels(main, *GROUP_HEADER)
    before = e2e.snapshot_tree(folder)

    # "Speichern unter...", "Probe", and Ja to a folder of its own.
    save_as(s, main, GROUP_SAVE_BUTTON, GROUP_SAVE_DIALOG, "Probe")

    def said():
        out = e2e.read_bytes(s.app_log).decode("utf-8", "replace")
        at = out.find(SAID + GROUP_SAVE_FAILED)
        return out[at + len(SAID):] if at >= 0 and "cannot be created" in out[at:] else None
    text = box = None
    if unattended:
        text = e2e.wait_for("the failed save's text in the output", said)
    else:
        box = failure_box(s, main, "folder-not-made")

    # The box opens once the save has ended: nothing was written, nothing
    # renamed, before the box and after it.
    for moment in ("with the box", "after the box"):
        after = e2e.snapshot_tree(folder)
        e2e.check(after == before, "%s: the failed save changed %r" % (moment, sorted(set(after) ^ set(before))))
        e2e.check(e2e.read_bytes(blocker) == b"kein Ordner", "%s: the file in the folder's place changed" % moment)
        e2e.check(s.pixels(main, *GROUP_HEADER) == header, "%s: the header changed with the failed save" % moment)
        e2e.check(texts() == names, "%s: the print texts were renamed: %r, not %r" % (moment, texts(), names))
        if box is None:
            break
        s.key("Return", window=box)
        s.wait_no_window_id(box)
        e2e.check(s.windows(".") == [main], "a window after the box: %r" % s.windows("."))
        box = None
    return text


def end(s):
    """The display taken away: the program ends with the status of such an end."""
    s.lose_display()
    e2e.check(e2e.wait_for_quiet(lambda: s.app.poll() is not None, SMALL_DISK_END_BOUND),
              "the program still runs %.0f s after its display went" % SMALL_DISK_END_BOUND)
    e2e.check(s.app.returncode == 1, "the program ended with %d" % s.app.returncode)
    s.check_no_fault()


def scenario(argv):
    with e2e.Session(argv) as s:
        s.write_group("G", {"G_1.w56": GROUP_TEXT})
        folder = s.path("GROUPS", "Rivezu50")
        blocker = os.path.join(folder, "Probe")
        e2e.write_bytes(blocker, b"kein Ordner")

        text = attempt(s, unattended=True)
        lines = text.split("\n")
        chosen = os.path.join(folder, "Probe", "Probe.gw5")
        e2e.check(lines[0] == GROUP_SAVE_FAILED + "-21):" and lines[1] == chosen,
                  "the box does not name the file chosen: %r" % lines[:3])
        e2e.check(lines[3:5] == ["The data cannot be saved (error -21):", chosen], "the box's English: %r" % lines[:6])
        cause = ['Der Ordner "%s" kann nicht angelegt werden: an seiner Stelle liegt eine Datei dieses Namens.' % blocker,
                 'The folder "%s" cannot be created: a file of that name is in its place.' % blocker]
        e2e.check(lines[6:8] == cause, "the box gives the cause %r, not %r" % (lines[6:8], cause))
        end(s)

        s.start_xvfb()
        attempt(s, unattended=False)
        end(s)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
