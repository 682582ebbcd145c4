"""Group saves cut off by a kill, as they lie on disk, settled by the next
start: one stopped while its print texts were being placed is undone (the
former group opens with its former texts, Ctrl+O), one stopped after its
group file was replaced is finished (the new texts stay, the former and
stale ones go). No working file of either save is left."""

import os
import shutil
import sys

import e2e

HERE = os.path.dirname(os.path.abspath(__file__))
FORMER, NEW = (os.path.join(HERE, "..", "data", "files", n) for n in ("v14.w56", "v13.w56"))


def scenario(argv):
    with e2e.Session(argv) as s:
        # Cut off while placing: two former texts set aside, the first new
        # one placed, the other two still under their working names.
        undone = s.path("GROUPS", "Rivezu50")
        os.makedirs(undone)
        e2e.write_group_file(os.path.join(undone, "Alt.gw5"), "Alt", ["Alt_1.w56", "Alt_2.w56"])
        shutil.copy(FORMER, os.path.join(undone, ".~old~Alt_1.w56"))
        shutil.copy(FORMER, os.path.join(undone, ".~old~Alt_2.w56"))
        shutil.copy(NEW, os.path.join(undone, "Alt_1.w56"))
        shutil.copy(NEW, os.path.join(undone, ".~Alt_2.w56"))
        shutil.copy(NEW, os.path.join(undone, ".~Alt_3.w56"))
        new_texts = ["Alt_1.w56", "Alt_2.w56", "Alt_3.w56"]
        e2e.write_group_file(os.path.join(undone, ".~Alt.gw5"), "Alt", new_texts)
        e2e.write_group_save_record(undone, "Alt", e2e.read_bytes(os.path.join(undone, ".~Alt.gw5")),
                                    [(t, e2e.read_bytes(NEW), t != "Alt_3.w56") for t in new_texts])
        former_group = e2e.read_bytes(os.path.join(undone, "Alt.gw5"))

        # Cut off after its group file took its name: two new texts over
        # three former ones, the former ones still set aside.
        finished = s.path("GROUPS", "Vizoza50 2S2K", "Kunde")
        os.makedirs(finished)
        e2e.write_group_file(os.path.join(finished, "Neu.gw5"), "Neu", ["Neu_1.w56", "Neu_2.w56"])
        for n in ("Neu_1.w56", "Neu_2.w56"):
            shutil.copy(NEW, os.path.join(finished, n))
            shutil.copy(FORMER, os.path.join(finished, ".~old~" + n))
        shutil.copy(FORMER, os.path.join(finished, "Neu_3.w56"))
        e2e.write_group_save_record(finished, "Neu", e2e.read_bytes(os.path.join(finished, "Neu.gw5")),
                                    [(t, e2e.read_bytes(NEW), True) for t in ("Neu_1.w56", "Neu_2.w56")],
                                    removed=["Neu_3.w56"])
        new_group = e2e.read_bytes(os.path.join(finished, "Neu.gw5"))

        main = s.start_to_main()
        e2e.check(sorted(os.listdir(undone)) == ["Alt.gw5", "Alt_1.w56", "Alt_2.w56"],
                  "the cut save was not undone: %s" % sorted(os.listdir(undone)))
        e2e.check(e2e.read_bytes(os.path.join(undone, "Alt.gw5")) == former_group, "the former group file changed")
        e2e.check(all(e2e.read_bytes(os.path.join(undone, n)) == e2e.read_bytes(FORMER) for n in ("Alt_1.w56", "Alt_2.w56")),
                  "a former print text was not put back")
        e2e.check(sorted(os.listdir(finished)) == ["Neu.gw5", "Neu_1.w56", "Neu_2.w56"],
                  "the finished save was not cleaned up: %s" % sorted(os.listdir(finished)))
        e2e.check(e2e.read_bytes(os.path.join(finished, "Neu.gw5")) == new_group, "the new group file changed")
        e2e.check(all(e2e.read_bytes(os.path.join(finished, n)) == e2e.read_bytes(NEW) for n in ("Neu_1.w56", "Neu_2.w56")),
                  "a new print text was lost")

        # The undone group opens whole: both former texts reach the work folder.
        s.group_page(main)
        s.open_first_group(main, texts=2)
        # A close while a group load or save still runs is refused.
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
