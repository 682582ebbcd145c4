"""The session ends while Save as asks "Daten in einem Ordner speichern?"
for a new group (Ctrl+S, OK under the offered name): the end closes the
question, and nobody chose where the group goes, so it is saved nowhere
(no group file, no print text) and stays unsaved, as at any session's end.
The program ends with 0, the lists written, the data root released."""

import os
import signal
import sys

import e2e

SAVE_DIALOG = r"^Speichern Daten"


def scenario(argv):
    with e2e.Session(argv) as s:
        main = s.start_to_main()
        s.group_page(main)
        s.new_group(main)
        dialog = s.key_until_window("ctrl+s", main, SAVE_DIALOG, "the save dialog")
        s.file_dialog_ok(dialog)  # the offered name "Neu.gw5" in the group type's folder
        s.wait_no_window(SAVE_DIALOG)
        s.wait_new_window([main])
        s.screenshot("folder-question")
        e2e.check(not s.lists_written(), "lists before the end: %r" % s.lists_written())

        s.app.send_signal(signal.SIGTERM)
        rc = s.wait_app_exit(timeout=e2e.END_WAIT)
        e2e.check(rc == 0, "the program ended with %d" % rc)
        written = [os.path.relpath(os.path.join(b, f), s.path("GROUPS"))
                   for b, _d, fs in os.walk(s.path("GROUPS")) for f in fs]
        e2e.check(not written, "the group was saved at the end: %r" % written)
        e2e.check(s.lists_written() == e2e.KEPT_LISTS, "lists written: %r" % s.lists_written())
        e2e.check(not s.data_root_locked(), "the data root is still locked")
        out = s.app_output()
        e2e.check("Sanitizer" not in out and "runtime error:" not in out, "a sanitizer report:\n%s" % out)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
