"""Printers saved in CONFIG/Rivezu50.ini (a network printer, the simulated
one on loopback) are found at start and polled with no click; the printer
page shows the row; closing while the printer is busy is refused, and the
end of the session (SIGTERM) still closes cleanly and saves the lists."""

import os
import signal
import sys

import e2e

START_BUTTON = (451, 513)  # "Starten" under the printer list
ROW = (130, 150, 500, 20)  # the first printer row


def settings_file(port):
    blocks = [
        ("[Form_Sprachen->PfadFileName]", [""]),
        ("[FormServiceViveZuru50->Edit_ViveZuru50_X2_Kommentar->Text]", ["." * 26]),
        ("[FormServiceViveZuru50->Edit_ViveZuru50_X3_Kommentar->Text]", ["." * 26]),
        ("[FormServiceViveZuru50->Edit_ViveZuru50_X4_Kommentar->Text]", ["." * 26]),
        ("[FormServiceViveZuru50->Edit_ViveZuru50_X5_Kommentar->Text]", ["." * 26]),
        ("[FormServiceRedeRada50->Edit_RedeRada50_X4_Kommentar->Text]", ["." * 26]),
        ("[FormServiceComPort->CheckBox_OnRS232->Checked]", ["0"]),
        ("[FormServiceComPort->CheckBox_OnLAN1->Checked]", ["1"]),
        ("[FormServiceComPort->Edit_DruckerNameLAN1[10]->Text]", ["127.0.0.1"] + [""] * 9),
        ("[FormServiceComPort->Edit_DruckerStandortLAN1[10]->Text]", ["Halle 1"] + [""] * 9),
        ("[FormServiceComPort->Edit_PortLAN1->Text]", [str(port)]),
        ("[FormServiceComPort->CheckBox_OnLAN2->Checked]", ["0"]),
        ("[FormServiceComPort->Edit_DruckerNameLAN2[10]->Text]", [""] * 10),
        ("[FormServiceComPort->Edit_DruckerStandortLAN2[10]->Text]", [""] * 10),
        ("[FormServiceComPort->Edit_PortLAN2->Text]", ["54321"]),
    ]
    lines = []
    for key, values in blocks:
        lines += [key] + values + [""]
    return "\r\n".join(lines) + "\r\n"


def scenario(argv):
    with e2e.Session(argv) as s:
        log = os.path.join(s.tmp, "printer.log")
        _sim, port = s.start_sim(tcp=True, log=log)
        os.makedirs(s.path("CONFIG"))
        with open(s.path("CONFIG", "Rivezu50.ini"), "w", newline="") as f:
            f.write(settings_file(port))

        s.start_app()
        main = s.wait_window(e2e.MAIN_TITLE)
        # Found: polled with no click, and no search wizard.
        e2e.wait_for("the saved printer to be polled", lambda: len(s.lines_of(log)) >= 3)
        e2e.check(not s.windows(r"^Assistent"), "the search wizard opened although the printer answers")
        s.screenshot("printer-row")
        row = s.pixels(main, *ROW)

        # Busy: a printer action runs; a close is refused meanwhile.
        s.click(main, *START_BUTTON)
        s.wait_pixels_change(main, ROW, row, "the printer's row to show the action")
        s.close_window(main)
        e2e.check(not e2e.wait_for_quiet(lambda: s.app.poll() is not None, 3),
                  "the program closed while a printer was busy")

        # The session ends anyway: closed without questions, lists saved.
        s.app.send_signal(signal.SIGTERM)
        e2e.check(s.wait_app_exit() == 0, "the program did not end cleanly at the session's end")
        for name in ("Rivezu50_1.ini", "Rivezu50_2.ini"):
            e2e.check(os.path.isfile(s.path("CONFIG", name)), name + " was not saved")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
