"""A new print text onto a full disk: the program's work folder is a memory
file system that only the program sees, filled once a group is open. Insert
on the group page says that the data cannot be saved, which file and how
many bytes its folder needs; the work folder stays as it was. With the room
named made, Insert adds the print text.

The run is unattended: the program writes each box's text to its output and
takes the box's default answer."""

import os
import sys

import e2e
from e2e import NO_ROOM_GERMAN, SMALL_DISK_END_BOUND, failure_said, fill_disk, open_on_small_tmp

DISK = 1024 * 1024


def scenario(argv):
    with e2e.Session(argv) as s:
        main, tmp, disk, work = open_on_small_tmp(s, DISK)

        def texts():
            return sorted(f for f in os.listdir(work) if f.endswith(".w56")) if os.path.isdir(work) else []
        e2e.wait_for("the group's print text in the work folder", lambda: len(texts()) == 1)
        filler = os.path.join(disk, "filler")
        fill_disk(filler, 0)
        files_before = e2e.snapshot_tree(work)

        def said():
            return failure_said(s, NO_ROOM_GERMAN)
        text_said = s.key_until("Insert", main, said, "the failed new print text's box in the output")
        # The box names the new working file as the program sees it.
        named = text_said.split("\n")[1]
        e2e.check(os.path.dirname(named) == os.path.join(tmp, "WORK") and named.endswith(".w56"),
                  "the box names %r, not a new print text of the work folder" % named)
        e2e.check(os.path.basename(named) not in texts(), "the box names a print text that is there: %r" % named)
        m = NO_ROOM_GERMAN.search(text_said)
        e2e.check(m.group(1) == os.path.join(tmp, "WORK"), "the box names the folder %r" % m.group(1))
        room = int(m.group(2))
        e2e.check(room > 0, "the box names %d bytes" % room)
        e2e.check(e2e.snapshot_tree(work) == files_before, "the failed new print text left files behind")

        # The room named made, Insert adds the print text.
        os.remove(filler)
        fill_disk(filler, room)
        s.key_until("Insert", main, lambda: len(texts()) == 2, "the new print text in the work folder")
        e2e.check(len(texts()) == 2, "the work folder holds %s" % texts())
        s.lose_display()
        e2e.check(e2e.wait_for_quiet(lambda: s.app.poll() is not None, SMALL_DISK_END_BOUND),
                  "the program still runs %.0f s after its display went" % SMALL_DISK_END_BOUND)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
