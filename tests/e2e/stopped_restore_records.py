"""What stopped PC restores and backups leave, met by the real program's
start: a restore put back and half cleared up is finished in the same
direction with a true message; a journal that does not fit the disk, or that
is a FIFO, is named in a message and nothing is touched (the start does not
wait on the FIFO); a stopped backup's work folder and its partial copy beside
the target go, the user's look-alike files stay. The boxes are read from the
program's output (unattended mode), each start is run twice."""

import os
import sys

import e2e

TOKEN = "e2eStop043"
JOURNAL = "~HERSTELLEN.JNL"


def item(kind, rel, step):
    neu = rel + ".neu-" + TOKEN if kind != "DELETE" else "-"
    alt = rel + ".alt-" + TOKEN if kind != "ADD" else "-"
    return "\t".join(["ITEM", kind, rel, step, neu, alt])


def journal(phase, items):
    return ("\n".join(["RIVEZU50 HERSTELLEN 2", "PHASE\t" + phase, "TOKEN\t" + TOKEN] + items + ["END"]) + "\n").encode()


def start(s):
    """One start up to the main window and out again; returns what the
    program said in its boxes."""
    log_before = s.app_log
    main = s.start_to_main(extra_env={"RIVEZU50_NONINTERACTIVE": "1"})
    s.close_when_idle(main)
    e2e.check(s.app_log != log_before, "no new program output")
    with open(s.app_log, "rb") as f:
        return f.read().decode("utf-8", "replace")


def working_names(s):
    left = [n for n in os.listdir(s.path()) if TOKEN in n]
    left += [n for n in os.listdir(s.path("TMP")) if TOKEN in n]
    return left


def scenario(argv):
    with e2e.Session(argv) as s:
        old_group = b"V06.00\r\nalt\r\n"
        e2e.write_bytes(s.path("GROUPS", "Rivezu50", "Eier.gw5"), old_group)
        e2e.write_bytes(s.path("BMP", "Logo.bmp"), b"BM alt")

        # 1. Put back and half cleared up: the groups' new copy already gone,
        # the graphics' new copy and reserved name still there.
        e2e.write_bytes(s.path("BMP.neu-" + TOKEN, "Logo.bmp"), b"BM neu")
        os.makedirs(s.path("BMP.alt-" + TOKEN))
        e2e.write_bytes(s.path("TMP", "HERSTELLEN-" + TOKEN, "RESTORE.ZIP"), b"PK")
        e2e.write_bytes(s.path(JOURNAL), journal("ROLLEDBACK", [item("REPLACE", "GROUPS", "OLD"), item("REPLACE", "BMP", "OLD")]))
        said = start(s)
        e2e.check("rückgängig gemacht" in said and "vorherigen Stand" in said, "no true message: %r" % said)
        e2e.check(e2e.read_bytes(s.path("GROUPS", "Rivezu50", "Eier.gw5")) == old_group, "the groups are not the old ones")
        e2e.check(e2e.read_bytes(s.path("BMP", "Logo.bmp")) == b"BM alt", "the graphics are not the old ones")
        e2e.check(not working_names(s) and not os.path.exists(s.path(JOURNAL)),
                  "working names left: %r" % working_names(s))
        said = start(s)
        e2e.check("Herstellen wurde unterbrochen" not in said, "the second start speaks of a restore: %r" % said)

        # 2. A record of the previous version that does not fit: the groups
        # were added by no swap (no working name), the graphics not swapped.
        e2e.write_bytes(s.path("BMP.neu-" + TOKEN, "Logo.bmp"), b"BM neu")
        os.makedirs(s.path("BMP.alt-" + TOKEN))
        record = ("\n".join(["RIVEZU50 HERSTELLEN 1", "PHASE\tSWAPPING", "TOKEN\t" + TOKEN,
                             "WORK\t" + s.path("TMP", "HERSTELLEN-" + TOKEN),
                             "ITEM\tADD\tGROUPS\tGROUPS.neu-%s\t-" % TOKEN,
                             "ITEM\tREPLACE\tBMP\tBMP.neu-%s\tBMP.alt-%s" % (TOKEN, TOKEN), "END"]) + "\n").encode()
        e2e.write_bytes(s.path(JOURNAL), record)
        before = e2e.snapshot_tree(s.path())
        for attempt in (1, 2):
            said = start(s)
            e2e.check(said.count(s.path(JOURNAL)) == 1 and "passt nicht" in said,
                      "start %d does not name the record once: %r" % (attempt, said))
            e2e.check(e2e.read_bytes(s.path("GROUPS", "Rivezu50", "Eier.gw5")) == old_group, "the groups were touched")
            e2e.check(e2e.read_bytes(s.path(JOURNAL)) == record, "the record was touched")
            e2e.check(os.path.exists(s.path("BMP.alt-" + TOKEN)), "the graphics' reserved name was touched")
            now = e2e.snapshot_tree(s.path())
            for rel in ("GROUPS/Rivezu50/Eier.gw5", "BMP/Logo.bmp", "BMP.neu-%s/Logo.bmp" % TOKEN, JOURNAL):
                e2e.check(now.get(rel) == before.get(rel), "%s changed" % rel)
        os.remove(s.path(JOURNAL))
        os.remove(s.path("BMP.neu-" + TOKEN, "Logo.bmp"))
        os.rmdir(s.path("BMP.neu-" + TOKEN))
        os.rmdir(s.path("BMP.alt-" + TOKEN))

        # 3. A FIFO where the journal belongs: refused, not waited on.
        os.mkfifo(s.path(JOURNAL))
        said = start(s)
        e2e.check("beschädigt" in said and s.path(JOURNAL) in said, "the FIFO is not named: %r" % said)
        e2e.check(os.path.exists(s.path(JOURNAL)), "the FIFO was removed")
        os.remove(s.path(JOURNAL))

        # 4. A stopped backup: its work folder names the target, its copy
        # beside the target is cut short.
        target_dir = os.path.join(s.tmp, "Sicherungen")
        target = os.path.join(target_dir, "Werk.bak50")
        e2e.write_bytes(target, "LOCK_V0100 ältere Sicherung".encode())
        e2e.write_bytes(target + ".neu-Ab12Cd", b"LOCK_V0100 0000")
        e2e.write_bytes(target + ".neu-Zz99Yy", b"eigene Datei")
        e2e.write_bytes(s.path("TMP", "SICHERN-Ab12Cd", "ZIEL"), target.encode())
        e2e.write_bytes(s.path("TMP", "SICHERN-Ab12Cd", "STAGE", "CONFIG", "Rivezu50.ini"), b"x")
        e2e.write_bytes(s.path("TMP", "SICHERN", "Ablage.txt"), b"eigene Ablage")
        start(s)
        e2e.check(not os.path.exists(s.path("TMP", "SICHERN-Ab12Cd")), "the work folder is left")
        e2e.check(sorted(os.listdir(target_dir)) == ["Werk.bak50", "Werk.bak50.neu-Zz99Yy"],
                  "beside the target: %r" % sorted(os.listdir(target_dir)))
        e2e.check(e2e.read_bytes(target) == "LOCK_V0100 ältere Sicherung".encode(), "the older backup changed")
        e2e.check(e2e.read_bytes(s.path("TMP", "SICHERN", "Ablage.txt")) == b"eigene Ablage", "the user's file went")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
