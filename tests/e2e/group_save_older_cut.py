"""Group saves of the older version (its record "RIVEZU50 GROUP SAVE 1",
without checksums) cut off by a crash, met by this version's start.

Each group had three print texts; the older version saved it with a text
inserted as the second (four texts), and was killed: G after every new text
was placed but before its group file took its name, A after its first former
text was set aside, B after its group file took its name, C in its clean-up.
The files are laid out as that save wrote them, step by step. The start
settles every one of them with no box: G and A as before the save, B and C as
after it, no working file left and every file as it was written (SHA-256).
G then opens with its three former texts (Ctrl+O) and saves (Ctrl+S): its
three texts stay as they were; the new text the undone save had placed as
G_4.w56 goes with that save, as no text of the group lists it. The program
ends with status 0."""

import hashlib
import os
import sys
import tempfile

import e2e

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data", "files")
FORMER = ["v14.w56", "v13.w56", "v12.w56"]
NEW = ["v10.w56", "cleared.w56", "v13.w56", "v12.w56"]


def sha(data):
    return hashlib.sha256(data).hexdigest()


def older_save_steps(folder, name, former, new):
    """The older version's save of the group name, one file step at a time as
    its code took them: (what, step) pairs. former, new: text file name ->
    bytes, in the group's order."""
    def path(n):
        return os.path.join(folder, n)

    def move(a, b):
        os.rename(path(a), path(b))

    new_group_file = path(".~%s.gw5" % name)
    had = [n in former for n in new]
    record = "RIVEZU50 GROUP SAVE 1\n%s\n%d\n" % (name, len(new))
    record += "".join("%d %s\n" % (1 if h else 0, n) for n, h in zip(new, had)) + "-\n"
    steps = [("the new group file written", lambda: e2e.write_group_file(new_group_file, name, list(new))),
             ("the record written", lambda: e2e.write_bytes(path(".~journal~%s.gw5" % name), record.encode()))]
    for n, data in new.items():
        steps.append(("the copy of " + n, lambda n=n, data=data: e2e.write_bytes(path(".~" + n), data)))
    for n, h in zip(new, had):
        if h:
            steps.append((n + " set aside", lambda n=n: move(n, ".~old~" + n)))
    for n in new:
        steps.append((n + " placed", lambda n=n: move(".~" + n, n)))
    steps.append(("the group file renamed", lambda: move(".~%s.gw5" % name, name + ".gw5")))
    for n, h in zip(new, had):
        if h:
            steps.append((".~old~" + n + " removed", lambda n=n: os.remove(path(".~old~" + n))))
    steps.append(("the record removed", lambda: os.remove(path(".~journal~%s.gw5" % name))))
    return steps


def cut_save(s, folder, name, cut_after):
    """The group with its three former texts, then the older save of its
    four new ones cut after the named step. Returns the files of the group
    before and after that save: name -> SHA-256."""
    d = s.path("GROUPS", folder)
    former = {"%s_%d.w56" % (name, i + 1): e2e.read_bytes(os.path.join(DATA, f)) for i, f in enumerate(FORMER)}
    new = {"%s_%d.w56" % (name, i + 1): e2e.read_bytes(os.path.join(DATA, f)) for i, f in enumerate(NEW)}
    group = s.write_group(name, former, folder=folder)
    before = {os.path.basename(group): sha(e2e.read_bytes(group))}
    before.update({n: sha(b) for n, b in former.items()})
    steps = older_save_steps(d, name, former, new)
    e2e.check(cut_after in [w for w, _ in steps], "no step %r" % cut_after)
    for what, step in steps:
        step()
        if what == cut_after:
            break
    with tempfile.TemporaryDirectory() as apart:
        e2e.write_group_file(os.path.join(apart, "new.gw5"), name, list(new))
        after = {name + ".gw5": sha(e2e.read_bytes(os.path.join(apart, "new.gw5")))}
    after.update({n: sha(b) for n, b in new.items()})
    return d, before, after


def files_of(d, name):
    """The group's entries in the folder (files only): name -> SHA-256."""
    return {n: sha(e2e.read_bytes(os.path.join(d, n))) for n in os.listdir(d)
            if os.path.isfile(os.path.join(d, n)) and (n.startswith(name) or n.startswith(".~"))}


def scenario(argv):
    with e2e.Session(argv) as s:
        g, g_before, g_after = cut_save(s, "Rivezu50", "G", "G_4.w56 placed")
        a, a_before, _ = cut_save(s, "Vizoza50 2S2K", "A", "A_1.w56 set aside")
        b, _, b_after = cut_save(s, os.path.join("Vizoza50 2S2K", "Kunde"), "B", "the group file renamed")
        c, _, c_after = cut_save(s, os.path.join("Vizoza50 2S2K", "Kunde"), "C", ".~old~C_2.w56 removed")

        main = s.start_to_main()
        e2e.check(len(s.windows(e2e.MAIN_TITLE)) == 1, "a box at the start")
        # Undone: the former files, and the new text placed where there was none.
        expected_g = dict(g_before, **{"G_4.w56": g_after["G_4.w56"]})
        e2e.check(files_of(g, "G") == expected_g, "G was not undone whole: %s" % sorted(files_of(g, "G")))
        e2e.check(files_of(a, "A") == a_before, "A was not undone whole: %s" % sorted(files_of(a, "A")))
        done = {n: h for n, h in files_of(b, "").items() if n.startswith(("B", "C", ".~"))}
        e2e.check(done == dict(b_after, **c_after), "B and C were not finished whole: %s" % sorted(done))

        # G opens with its three former texts, with no box, and saves.
        s.group_page(main)
        s.open_first_group(main, texts=3)
        e2e.check(len(s.windows(e2e.MAIN_TITLE)) == 1, "a box at the open")
        group = os.path.join(g, "G.gw5")
        mtime = os.stat(group).st_mtime_ns
        # A command that comes while the open still lays out its texts is
        # refused: pressed again until the save has been made.
        s.key_until("ctrl+s", main, lambda: os.stat(group).st_mtime_ns != mtime, "Ctrl+S to save G")
        e2e.wait_for("the save's working files to go", lambda: not [n for n in os.listdir(g) if n.startswith(".~")])
        now = files_of(g, "G")
        e2e.check(sorted(now) == ["G.gw5", "G_1.w56", "G_2.w56", "G_3.w56"], "G holds %s" % sorted(now))
        e2e.check(all(now[n] == g_before[n] for n in ("G_1.w56", "G_2.w56", "G_3.w56")),
                  "a print text of G changed with the save")
        with open(group, "rb") as f:
            listed = [line.strip() for line in f.read().decode("latin-1").splitlines()[10:13]]
        e2e.check(listed == ["G_1.w56", "G_2.w56", "G_3.w56"], "the saved group file lists %r" % listed)
        e2e.check(s.close_when_idle(main) == 0, "the program did not end with status 0")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
