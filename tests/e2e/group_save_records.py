"""What a group save and its records may touch, in the real program.

First start: the groups "ABC" (three texts) and "abc" (one text, its files
kept private, 0600) share a folder. Opening abc and saving it with Ctrl+S
leaves every file of ABC in place (ABC still opens with its three texts), and
abc's files keep their mode.

Second start: records of saves that are not their group's own lie in the
group folders: one of a group that is not there naming the group G, one of H
listing G's group file, a pipe, a link to an endless device and one whose
count is the largest int. The start is not held up; it says in one box that
these records were not carried out, and nothing in the folders changes: G
still opens with its two texts."""

import os
import stat
import sys

import e2e

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT, OTHER_TEXT = (os.path.join(HERE, "..", "data", "files", n) for n in ("v14.w56", "v13.w56"))
HEAD = b"RIVEZU50 GROUP SAVE 1\n"
LIST_FIRST_ROW, LIST_ROW = 67, 18  # the open dialog's list of files


def open_group(s, main, position, groups):
    """Ctrl+O, the group at the position in the dialog's list (0: the first),
    and waits until the work folder holds the print texts of one of the
    groups given (name: number of texts), all of them and no other; returns
    that group's name. A count alone would pass while an open is still
    writing its texts, or still taking away those of the group before."""
    dialog = s.key_until_window("ctrl+o", main, s.OPEN_GROUP_DIALOG, "the group open dialog")
    # The list's rows, 18 pixels apart, start below the path line.
    s.click(dialog, 45, LIST_FIRST_ROW + LIST_ROW * position)
    s.file_dialog_ok(dialog)
    s.wait_no_window(s.OPEN_GROUP_DIALOG)
    work = s.path("TMP", "WORK")

    def found():
        held = sorted(f for f in os.listdir(work) if f.endswith(".w56")) if os.path.isdir(work) else []
        for name, count in groups.items():
            if held == ["%s_%d.w56" % (name, i) for i in range(1, count + 1)]:
                return name
        return None
    return e2e.wait_for("the print texts of %s in the work folder" % " or ".join(groups), found)


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


def save_beside_a_group_of_another_case(s):
    folder = s.path("GROUPS", "Rivezu50")
    s.write_group("ABC", {"ABC_1.w56": TEXT, "ABC_2.w56": OTHER_TEXT, "ABC_3.w56": TEXT})
    group = s.write_group("abc", {"abc_1.w56": OTHER_TEXT})
    for private in ("abc.gw5", "abc_1.w56"):
        os.chmod(os.path.join(folder, private), 0o600)
    of_abc = {n: data for n, data in e2e.snapshot_tree(folder).items() if n.startswith("ABC")}

    main = s.start_to_main()
    s.group_page(main)
    # The dialog lists the two names in either order: abc is the one of one text.
    first = open_group(s, main, 0, {"abc": 1, "ABC": 3})
    abc_at = 0 if first == "abc" else 1
    if abc_at == 1:
        open_group(s, main, 1, {"abc": 1})
    mtime = os.stat(group).st_mtime_ns
    # A command that comes while the open still lays out its texts is
    # refused: pressed again until the save has been made.
    s.key_until("ctrl+s", main, lambda: os.stat(group).st_mtime_ns != mtime, "Ctrl+S to save abc")
    e2e.wait_for("the save's working files to go",
                 lambda: not [n for n in os.listdir(folder) if n.startswith(".~")])

    now = e2e.snapshot_tree(folder)
    e2e.check({n: d for n, d in now.items() if n.startswith("ABC")} == of_abc,
              "the save of abc changed the files of ABC: %s" % sorted(now))
    e2e.check(sorted(now) == ["ABC.gw5", "ABC_1.w56", "ABC_2.w56", "ABC_3.w56", "abc.gw5", "abc_1.w56"],
              "the folder holds %s" % sorted(now))
    for private in ("abc.gw5", "abc_1.w56"):
        e2e.check(mode(os.path.join(folder, private)) == 0o600,
                  "%s is now %o" % (private, mode(os.path.join(folder, private))))
    # ABC opens whole.
    open_group(s, main, 1 - abc_at, {"ABC": 3})
    # A close while a group load or save still runs is refused.
    e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


def start_beside_records_not_their_own(s):
    folder = s.path("GROUPS", "Rivezu50")
    for n in os.listdir(folder):
        os.remove(os.path.join(folder, n))
    s.write_group("G", {"G_1.w56": TEXT, "G_2.w56": OTHER_TEXT})
    h = s.write_group("H", {"H_1.w56": TEXT})
    e2e.write_bytes(os.path.join(folder, ".~journal~X.gw5"), HEAD + b"G\n0\n-\n")
    e2e.write_bytes(os.path.join(folder, ".~journal~H.gw5"), HEAD + b"H\n1\n0 G.gw5\n-\n")
    with open(h, "rb") as f:
        e2e.write_bytes(os.path.join(folder, ".~H.gw5"), f.read())
    other = s.path("GROUPS", "Vizoza50 2S2K")
    os.makedirs(other, exist_ok=True)
    os.mkfifo(os.path.join(other, ".~journal~Y.gw5"))
    os.symlink("/dev/zero", os.path.join(other, ".~journal~Z.gw5"))
    e2e.write_bytes(os.path.join(other, ".~journal~W.gw5"), HEAD + b"W\n2147483647\n-\n")
    odd = [os.path.join(other, n) for n in (".~journal~Y.gw5", ".~journal~Z.gw5")]
    before = e2e.snapshot_tree(s.path("GROUPS"))

    s.start_app()
    # One box before the main window shows; the folders are settled by then.
    box = s.wait_window(e2e.MAIN_TITLE)
    s.screenshot("records-box")
    e2e.check(e2e.snapshot_tree(s.path("GROUPS")) == before, "a record not its group's own changed a file")
    e2e.check(all(os.path.lexists(p) for p in odd), "a record was removed")
    s.key("Return", window=box)
    wizard = s.wait_window(r"^Assistent")
    main = s.wait_window(e2e.MAIN_TITLE)
    s.cancel_wizard(wizard)
    e2e.check(len(s.windows(e2e.MAIN_TITLE)) == 1, "more than one box at the start")

    s.group_page(main)
    open_group(s, main, 0, {"G": 2})
    e2e.check(e2e.snapshot_tree(s.path("GROUPS")) == before, "the folders changed after the start")
    # A close while a group load or save still runs is refused.
    e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


def scenario(argv):
    with e2e.Session(argv) as s:
        save_beside_a_group_of_another_case(s)
        start_beside_records_not_their_own(s)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
