"""The connection dialog's OK on a full disk: the program's settings folder
is a memory file system that only the program sees (see pc_backup_full),
filled to its last byte. A box says why the settings cannot be saved, in
the words of the group save, and the page and the dialog show the
connection the settings file holds, byte for byte as before. With the room
made, the same OK is kept and shown.

The run is unattended: the program writes each box's text to its output
and takes its default answer."""

import os
import shutil
import sys

import e2e
from e2e import GROUP_NO_ROOM, failure_said, fill_disk, start_small
from saved_printers import PC_OWN_PART, PC_PAGE, administrator_mode

DISK = 256 * 1024
# On the PC page's own part: the "..." of "Kommunikation" and its value.
CONNECTION_BUTTON = (768, 290)
SUMMARY = (125, 283, 600, 14)
DIALOG = r"^Kommunikation$"
# In the dialog's first tab: "COM Kommunikation aktiv.", and OK.
COM_CHECK = (27, 55)
COM_BOX = (18, 46, 20, 18)
OK_BUTTON = (-146, -32)


def settings_lines(com):
    """A settings file whose COM connection is on or off (the reader takes
    what it finds and leaves the rest at its defaults)."""
    return ("[FormServiceComPort->CheckBox_OnRS232->Checked]\r\n%d\r\n\r\n" % com).encode("cp1252")


def scenario(argv):
    with e2e.Session(argv) as s:
        config = s.path("CONFIG")
        content = os.path.join(s.tmp, "CONFIG-vorher")
        os.makedirs(content)
        with open(os.path.join(content, "Settings.ini"), "w") as f:
            f.write("FtpHost=127.0.0.1\r\nFtpPort=9\r\nInternetHosts=127.0.0.1:9\r\n")
        e2e.write_bytes(os.path.join(content, "Rivezu50.ini"), settings_lines(0))
        os.makedirs(config, exist_ok=True)
        shutil.copy(os.path.join(content, "Settings.ini"), config)
        main, disk = start_small(s, config, DISK, content)
        ini = os.path.join(disk, "Rivezu50.ini")
        # OK takes changes from the administrator mode on.
        administrator_mode(s, main)
        s.show_page(main, PC_PAGE, "the PC page")
        s.show_part(main, PC_OWN_PART, "the PC page's own part")
        stored = e2e.read_bytes(ini)
        summary = s.pixels(main, *SUMMARY)

        def open_dialog():
            dialog = s.click_until_window(main, *CONNECTION_BUTTON, DIALOG, "the connection dialog")
            s.ready(dialog)
            return dialog

        def ok(dialog):
            _x, _y, w, h = s.geometry(dialog)
            s.click(dialog, w + OK_BUTTON[0], h + OK_BUTTON[1])
            s.wait_no_window_id(dialog)

        dialog = open_dialog()
        unchecked = s.pixels(dialog, *COM_BOX)
        s.click(dialog, *COM_CHECK)
        s.wait_pixels_change(dialog, COM_BOX, unchecked, "the COM connection switched on")
        filler = os.path.join(disk, "filler")
        fill_disk(filler, 0)
        ok(dialog)

        text = e2e.wait_for("the failed save's text in the output", lambda: failure_said(s))
        e2e.check(os.path.join(config, "Rivezu50.ini") in text.split("\n")[1],
                  "the box does not name the settings file: %r" % text[:600])
        e2e.check(GROUP_NO_ROOM.search(text).group(1) == config, "the box names another folder: %r" % text[:600])
        e2e.check(e2e.read_bytes(ini) == stored, "the settings file changed")
        e2e.check(sorted(os.listdir(disk)) == sorted(["filler", "Settings.ini", "Rivezu50.ini"]),
                  "the failed save left %r" % sorted(os.listdir(disk)))
        # The page and the dialog show what the file holds.
        e2e.check(s.pixels(main, *SUMMARY) == summary, "the page shows the connection that was not saved")
        dialog = open_dialog()
        e2e.check(s.pixels(dialog, *COM_BOX) == unchecked, "the dialog shows the connection that was not saved")

        # With room, the same OK is kept and shown.
        os.remove(filler)
        s.click(dialog, *COM_CHECK)
        s.wait_pixels_change(dialog, COM_BOX, unchecked, "the COM connection switched on")
        ok(dialog)
        e2e.wait_for("the connection saved", lambda: e2e.read_bytes(ini) != stored)
        e2e.check("\r\n1\r\n" in e2e.read_bytes(ini).decode("cp1252").split("CheckBox_OnRS232", 1)[1][:20],
                  "the settings file does not hold the COM connection")
        s.wait_pixels_change(main, SUMMARY, summary, "the page showing the new connection")
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
