"""Group save records the program did not write for the files beside them,
met by the real program's start (unattended, so its boxes go to its output).

In GROUPS lie: the group G (G_1.w56, G_2.w57, G_3.w56) with a record of the
older form naming only G_1.w56, as a group folder copied in from another
computer brings it; in a sub-folder the group S of five texts with an older
record naming none; the group U with an older record of two texts beside a
new group file ".~U.gw5"; and the group K with a record of the current form
whose new group file is not the one on disk. None of them is a save's whose
files lie beside it (the older ones' new group files do not list their
texts). Each start names the first three records once, by their paths from
the data root, and one more, and changes nothing: every print text stays.
The program ends with status 0. Two starts."""

import os
import sys

import e2e

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT = os.path.join(HERE, "..", "data", "files", "v14.w56")
OLDER = "RIVEZU50 GROUP SAVE 1\n"


def start(s):
    """One start up to the main window and out again; returns what the
    program said in its boxes."""
    log_before = s.app_log
    main = s.start_to_main(extra_env={"RIVEZU50_NONINTERACTIVE": "1"})
    e2e.check(s.close_when_idle(main) == 0, "the program did not end with status 0")
    e2e.check(s.app_log != log_before, "no new program output")
    with open(s.app_log, "rb") as f:
        return f.read().decode("utf-8", "replace")


def scenario(argv):
    with e2e.Session(argv) as s:
        folder = s.path("GROUPS", "Rivezu50")
        sub = os.path.join(folder, "Kunde")
        s.write_group("G", {n: TEXT for n in ("G_1.w56", "G_2.w57", "G_3.w56")})
        e2e.write_bytes(os.path.join(folder, ".~journal~G.gw5"), (OLDER + "G\n1\n1 G_1.w56\n-\n").encode())
        s.write_group("S", {"S_%d.w56" % i: TEXT for i in range(1, 6)}, folder=os.path.join("Rivezu50", "Kunde"))
        e2e.write_bytes(os.path.join(sub, ".~journal~S.gw5"), (OLDER + "S\n0\n-\n").encode())
        s.write_group("U", {n: TEXT for n in ("U_1.w56", "U_2.w57", "U_3.w56")})
        e2e.write_bytes(os.path.join(folder, ".~U.gw5"), e2e.read_bytes(os.path.join(folder, "U.gw5")))
        e2e.write_bytes(os.path.join(folder, ".~journal~U.gw5"),
                        (OLDER + "U\n2\n0 U_1.w56\n0 U_2.w57\n-\n").encode())
        # A record of another version of K's files: by it, its save was
        # finished and K_2.w56 is a former text to remove.
        k = s.write_group("K", {"K_1.w56": TEXT, "K_2.w56": TEXT})
        e2e.write_group_save_record(folder, "K", b"another group file",
                                    [("K_1.w56", e2e.read_bytes(TEXT), True)], removed=["K_2.w56"])
        records = [os.path.join(folder, ".~journal~G.gw5"), os.path.join(sub, ".~journal~S.gw5"),
                   os.path.join(folder, ".~journal~U.gw5"), os.path.join(folder, ".~journal~K.gw5")]
        before = e2e.snapshot_tree(s.path("GROUPS"))
        texts = [n for n in before if n.endswith((".w56", ".w57"))]
        e2e.check(len(texts) == 13, "the texts laid out: %r" % sorted(texts))

        for attempt in (1, 2):
            said = start(s)
            e2e.check("entfernen Sie die Aufzeichnung" in said, "start %d gives no instruction: %r" % (attempt, said))
            # The first three by their paths from the data root, and how many more.
            named = [said.count(os.path.relpath(r, s.path())) for r in records]
            e2e.check(sorted(named) == [0, 1, 1, 1] and "und 1 weitere" in said,
                      "start %d does not name three records once and one more: %r" % (attempt, said))
            now = e2e.snapshot_tree(s.path("GROUPS"))
            gone = sorted(set(before) - set(now))
            e2e.check(not gone, "start %d removed %r" % (attempt, gone))
            e2e.check(now == before, "start %d changed files below GROUPS" % attempt)
        e2e.check(os.path.exists(k), "K's group file went")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
