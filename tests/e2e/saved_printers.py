"""Printers saved in CONFIG/Rivezu50.ini (a network printer, the simulated
one on loopback) are found at start and polled with no click and no search
wizard; the printer page shows the row. "Einstellen" and "Starten" open the
service page's printer part, filled from the printer; closing the program
meanwhile is refused, OK returns to the printer page, and the end of the
session (SIGTERM) while the service page is open still closes cleanly and
saves the lists."""

import os
import re
import signal
import subprocess
import sys

import e2e

# A spot of the first row's "Standort" cell right of its text: yellow while
# the row is the chosen one of the "Einstellen" mode.
ROW_SPOT = (250, 160)
# The service page's "Ist:" speed field (filled from the printer's SPEED).
SPEED_FIELD = (206, 310, 80, 16)


def einstellen_place(s, main):
    """The mode button second from the right of the printer page's top."""
    _x, _y, w, _h = s.geometry(main)
    return w - 168, 74


def einstellen(s, main):
    s.click(main, *einstellen_place(s, main))


def start_place(s, main):
    """"Starten" (and the service page's OK) centred under the page, right
    of the 112 pixels of page buttons."""
    _x, _y, w, h = s.geometry(main)
    return (112 + w) // 2, h - 60


def start_button(s, main):
    s.click(main, *start_place(s, main))


def choose_row(s, main):
    """"Einstellen" until the printer's row is the chosen one (the page's
    buttons take clicks only once the printer has been polled)."""
    s.click_until(main, *einstellen_place(s, main), lambda: row_chosen(s, main),
                  "the printer's row in the Einstellen mode")


def start_service_page(s, main):
    """"Starten" until the chosen row's service page shows; clicked again
    only while the printer page is still there (on the service page the
    same place is its OK)."""
    s.click_until(main, *start_place(s, main), lambda: not row_chosen(s, main), "the service page")


def leave_service_page(s, main, settle=1.0):
    """The service page's OK until the printer page is back."""
    s.click_until(main, *start_place(s, main), lambda: row_chosen(s, main), "OK to return to the printer page",
                  settle=settle)


def row_chosen(s, main):
    c = s.pixel(main, *ROW_SPOT)
    return c is not None and c[0] > 200 and c[1] > 150 and c[2] < 100


def settings_file(port, network=True, serial=False):
    """The program settings file: the printer on loopback at `port` as the
    first network printer (none with network=False), the serial ports
    searched or not."""
    blocks = [
        ("[Form_Sprachen->PfadFileName]", [""]),
        ("[FormServiceViveZuru50->Edit_ViveZuru50_X2_Kommentar->Text]", ["." * 26]),
        ("[FormServiceViveZuru50->Edit_ViveZuru50_X3_Kommentar->Text]", ["." * 26]),
        ("[FormServiceViveZuru50->Edit_ViveZuru50_X4_Kommentar->Text]", ["." * 26]),
        ("[FormServiceViveZuru50->Edit_ViveZuru50_X5_Kommentar->Text]", ["." * 26]),
        ("[FormServiceRedeRada50->Edit_RedeRada50_X4_Kommentar->Text]", ["." * 26]),
        ("[FormServiceComPort->CheckBox_OnRS232->Checked]", ["1" if serial else "0"]),
        ("[FormServiceComPort->CheckBox_OnLAN1->Checked]", ["1" if network else "0"]),
        ("[FormServiceComPort->Edit_DruckerNameLAN1[10]->Text]", ["127.0.0.1" if network else ""] + [""] * 9),
        ("[FormServiceComPort->Edit_DruckerStandortLAN1[10]->Text]", ["Halle 1" if network else ""] + [""] * 9),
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


def start_with_saved_printer(s, sim_args=(), extra_env=None):
    """A simulated printer serving the service pages, saved in the settings
    file the program reads at start; the program started (with extra_env in
    its environment). Returns the main window and the printer's command log."""
    log = os.path.join(s.tmp, "printer.log")
    _sim, port = s.start_sim(log=log, args=["--service"] + list(sim_args))
    os.makedirs(s.path("CONFIG"))
    with open(s.path("CONFIG", "Rivezu50.ini"), "w", newline="") as f:
        f.write(settings_file(port))
    s.start_app(extra_env=extra_env)
    return s.wait_window(e2e.MAIN_TITLE), log


def start_serial_printer(s, args, log):
    """A simulated printer on a pseudo-terminal, as COM1 of the data root;
    returns the process."""
    cmd = [s.sim_path, "--word", e2e.SERVICE_WORD] + list(args) + ["--log", log]
    p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    s._procs.append(p)
    line = p.stdout.readline().decode().strip()
    m = re.match(r"^PTY (.+)$", line)
    if not m:
        raise e2e.ScenarioFailed("the simulated printer did not start: %r" % line)
    s.sims.append(p)
    os.makedirs(s.path("PORTS"), exist_ok=True)
    os.symlink(m.group(1), s.path("PORTS", "COM1"))
    return p


def start_with_printer_on(s, transport, sim_args=(), extra_env=None):
    """start_with_saved_printer on "tcp" or "serial" (the printer as COM1).
    Returns the main window, the printer and its command log."""
    log = os.path.join(s.tmp, "printer.log")
    args = ["--service"] + list(sim_args)
    os.makedirs(s.path("CONFIG"))
    if transport == "tcp":
        sim, port = s.start_sim(log=log, args=args)
        settings = settings_file(port)
    else:
        sim = start_serial_printer(s, args, log)
        settings = settings_file(54321, network=False, serial=True)
    with open(s.path("CONFIG", "Rivezu50.ini"), "w", newline="") as f:
        f.write(settings)
    s.start_app(extra_env=extra_env)
    return s.wait_window(e2e.MAIN_TITLE), sim, log


# The service page's CLI part and the console's command field.
CLI_PART = (765, 66)
COMMAND_FIELD = (430, 129)


def open_console(s, main):
    """The service page's CLI part, its warning answered with Yes."""
    before = s.windows(".")
    warning = s.click_until(main, *CLI_PART, lambda: next((w for w in s.windows(".") if w not in before), None),
                            "the console's warning")
    s.key("Return", window=warning)
    s.wait_no_window_id(warning)


def console_command(s, main, command):
    """Types the command into the console's field in place of what it
    holds, and sends it with Enter."""
    s.click(main, *COMMAND_FIELD)
    s.key("ctrl+a", window=main)
    s.type_text(command, window=main)
    s.key("Return", window=main)


def printer_state(sim):
    """(state code, switch) of the simulated printer."""
    sim.stdin.write(b"state\n")
    sim.stdin.flush()
    answer = sim.stdout.readline().decode().strip()
    m = re.match(r"^STATE (-?\d+) (-?\d+)$", answer)
    e2e.check(m is not None, "the printer answered %r to its state" % answer)
    return int(m.group(1)), int(m.group(2))


def open_service_page(s, main, log):
    """Waits for the saved printer's poll, then "Einstellen" and "Starten"."""
    e2e.wait_for("the saved printer to be polled", lambda: "ENABLE" in s.lines_of(log))
    s.show_page(main, PRINTER_PAGE, "the printer page")
    choose_row(s, main)
    start_service_page(s, main)


# The main window's page buttons "Printer" and "PC"; on the PC page the
# "..." button of "Bedienungsmodus".
PRINTER_PAGE = (55, 131)
PC_PAGE = (55, 248)
# The PC page's own part (the first button of its top row), which holds the
# mode button; the page shows again whichever part it showed last.
PC_OWN_PART = (227, 66)
MODE_BUTTON = (768, 196)
MODE_DIALOG = r"^Bedienungsmodus"
# In the mode dialog: its list, then (once a mode with a password is
# chosen) the password field in the same place, and OK.
MODE_LIST = (168, 148)
MODE_PASSWORD = (168, 148)
MODE_OK = (96, 210)
# Spots that the open list covers, and that the list takes once a password
# is asked for.
BELOW_LIST = (30, 165, 200, 40)
ABOVE_LIST = (20, 60, 300, 30)
# The administrator mode's password as shipped.
ADMIN_PASSWORD = "dotra"
SERVICE_PASSWORD = "wartung rz50ad17"


def open_mode_list(s, mode):
    """Opens the mode dialog's list; returns its window. A press whose
    release comes late (a busy machine) opens the list and closes it again
    on the mode it had: the list is clicked again only once it is closed."""
    return s.popup_after(lambda: s.click(mode, *MODE_LIST), window=mode)


def administrator_mode(s, main):
    """The administrator mode, chosen on the PC page (setting dialogs take
    OK only from level 10 on); the printer page shown again."""
    operating_mode(s, main, 2, ADMIN_PASSWORD)


def service_mode(s, main):
    """The service mode (the service page's console from level 20 on); the
    printer page shown again."""
    operating_mode(s, main, 3, SERVICE_PASSWORD)


def operating_mode(s, main, below_user, password):
    """The mode `below_user` places down the list from "Benutzer Modus",
    chosen on the PC page with its password; the printer page shown again."""
    s.show_page(main, PC_PAGE, "the PC page")
    s.show_part(main, PC_OWN_PART, "the PC page's own part")
    mode = s.click_until_window(main, *MODE_BUTTON, MODE_DIALOG, "the mode dialog")
    above = s.pixels(mode, *ABOVE_LIST)
    listed = open_mode_list(s, mode)
    # The open list has the keyboard.
    for key in ("Down",) * below_user + ("Return",):
        s.key(key)
    s.wait_no_window_id(listed)
    # The password field appears where the list was; the list moves up.
    s.wait_pixels_change(mode, ABOVE_LIST, above, "the password field")
    s.click(mode, *MODE_PASSWORD)
    s.type_text(password, window=mode)
    s.click(mode, *MODE_OK)
    s.wait_no_window(MODE_DIALOG)
    s.show_page(main, PRINTER_PAGE, "the printer page")


def scenario(argv):
    with e2e.Session(argv) as s:
        main, log = start_with_saved_printer(s)
        # Found and polled with no click: the poll gets past the state query
        # only when the printer answered as a compatible one.
        e2e.wait_for("the saved printer to be polled", lambda: "ENABLE" in s.lines_of(log))
        e2e.check(not s.windows(r"^Assistent"), "the search wizard opened although the printer answers")

        # "Einstellen": the printer is the chosen row; "Starten" opens its
        # service page, which reads the printer's settings pages.
        choose_row(s, main)
        s.screenshot("printer-row")
        start_service_page(s, main)
        e2e.wait_for("the printer's settings read", lambda: {"SPEED", "PROG 8"} <= set(s.lines_of(log)))
        e2e.wait_for("the speed field filled",
                     lambda: any(b < 80 for b in s.pixels(main, *SPEED_FIELD)))
        s.screenshot("service-page")

        # Busy: a close is refused while the service page is open. The
        # click on OK comes after the close request, so when the printer
        # page is back the request has been dealt with.
        s.close_window(main)
        leave_service_page(s, main)
        e2e.check(s.app.poll() is None, "the program closed while the service page was open")

        # The session ends while the service page is open: closed without
        # questions, lists saved.
        start_service_page(s, main)
        s.app.send_signal(signal.SIGTERM)
        e2e.check(s.wait_app_exit() == 0, "the program did not end cleanly at the session's end")
        for name in ("Rivezu50_1.ini", "Rivezu50_2.ini"):
            e2e.check(os.path.isfile(s.path("CONFIG", name)), name + " was not saved")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
