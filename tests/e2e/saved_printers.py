"""Printers saved in CONFIG/Rivezu50.ini (a network printer, the simulated
one on loopback) are found at start and polled with no click and no search
wizard; the printer page shows the row. "Einstellen" and "Starten" open the
service page's printer part, filled from the printer; closing the program
meanwhile is refused, OK returns to the printer page, and the end of the
session (SIGTERM) while the service page is open still closes cleanly and
saves the lists."""

import glob
import os
import re
import select
import signal
import subprocess
import sys
import time

import e2e

# A spot of the first row's "Standort" cell right of its text: yellow while
# the row is the chosen one of the "Einstellen" mode.
ROW_SPOT = (250, 160)
# The service page's "Ist:" speed field (filled from the printer's SPEED).
SPEED_FIELD = (206, 310, 80, 16)


# The first row's state field, where its text begins ("Drucken", "Stop",
# "Ausgeschaltet"): its first two letters tell the states apart, whatever
# dots follow them.
STATE_TEXT = (268, 147, 20, 14)
# A click on the state field opens its menu of switches.
STATE_FIELD = (330, 155)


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


def saved_printer_on(s, transport, args):
    """A simulated printer (started with args) on "tcp" or "serial" (as
    COM1), saved in the settings file the program reads at start. Returns
    the printer and its command log."""
    log = os.path.join(s.tmp, "printer.log")
    os.makedirs(s.path("CONFIG"))
    if transport == "tcp":
        sim, port = s.start_sim(log=log, args=list(args))
        settings = settings_file(port)
    else:
        sim = start_serial_printer(s, list(args), log)
        settings = settings_file(54321, network=False, serial=True)
    with open(s.path("CONFIG", "Rivezu50.ini"), "w", newline="") as f:
        f.write(settings)
    return sim, log


def start_with_printer_on(s, transport, sim_args=(), extra_env=None):
    """start_with_saved_printer on "tcp" or "serial" (the printer as COM1).
    Returns the main window, the printer and its command log."""
    sim, log = saved_printer_on(s, transport, ["--service"] + list(sim_args))
    s.start_app(extra_env=extra_env)
    return s.wait_window(e2e.MAIN_TITLE), sim, log


def polled_printer_page(s, sim_args):
    """A network printer (started with sim_args) saved, the program started
    and the printer polled once on the printer page. Returns the main window,
    the printer, its command log and a reader of the first row's state text."""
    sim, log = saved_printer_on(s, "tcp", sim_args)
    s.start_app()
    main = s.wait_window(e2e.MAIN_TITLE)
    e2e.wait_for("the printer to be polled", lambda: "ENABLE" in s.lines_of(log), timeout=30)
    return main, sim, log, lambda: s.pixels(main, *STATE_TEXT)


def settled_state(shown, apart_from=(), seen=None):
    """A step for wait_for (polled about every 0.2 s) that gives the first
    row's state text (a reading of shown()) once it has been read alike twice
    in a row, not blank, and is none of apart_from. The row is painted anew
    each pass (its dots turn), and a sample taken before its first paint or
    amid one is no text. Every reading goes into seen, when given."""
    last = {"v": None}

    def step():
        v = shown()
        if seen is not None:
            seen.append(v)
        ok = v == last["v"] and len({v[i:i + 3] for i in range(0, len(v), 3)}) > 1 and v not in apart_from
        last["v"] = v
        return v if ok else None
    return step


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


# --- the speed setting -----------------------------------------------------

# The speed button ("...") right of "Taktquelle:" on the printer page.
SPEED_BUTTON = (315, 284)

SPEED_DIALOG = r"^Druckgeschwindigkeit"

# In the speed dialog (240 x 149): the speed field and OK.
SPEED_EDIT = (125, 62)

DIALOG_OK = (65, 123)


def tell_printer(sim, word):
    """"away" or "back" to the simulated printer, and its acknowledgement."""
    sim.stdin.write((word + "\n").encode())
    sim.stdin.flush()
    deadline = time.monotonic() + e2e.DEFAULT_WAIT
    while time.monotonic() < deadline:
        ready, _, _ = select.select([sim.stdout], [], [], 0.5)
        if ready:
            answer = sim.stdout.readline().decode().strip()
            e2e.check(answer == word.upper(), "the printer answered %r to %r" % (answer, word))
            return
    raise e2e.ScenarioFailed("the printer did not acknowledge %r" % word)


def speed_dialog_with(s, main, speed):
    """Opens the speed dialog (its button is enabled once the printer's
    speed is read) and types the speed."""
    dialog = s.click_until_window(main, *SPEED_BUTTON, SPEED_DIALOG, "the speed dialog", timeout=30)
    s.click(dialog, *SPEED_EDIT)
    s.key("ctrl+a", window=dialog)
    s.type_text(speed, window=dialog)
    return dialog


# --- a saved group's texts -------------------------------------------------

HERE = os.path.dirname(os.path.abspath(__file__))

SAVED_GROUP_TEXTS = [os.path.join(HERE, "..", "data", "files", n) for n in ("v14.w56", "v13.w56")]


# --- the group download page -----------------------------------------------

ROW_Y = 146        # a line of the first printer row above its text

ROW_TEXT = (8, 140, 100, 24)  # a cell's text: x from the cell's left edge, y, w, h

MARK = (133, 154)  # the first row's mark box

MARK_BOX = (124, 146, 16, 18)  # around it: the tick is its only black

SPEICHERN = (368, 74)  # the mode button third from the left


def cell_colour(c):
    """White or yellow (the chosen row), where the page between is dim."""
    return c[0] > 200


def ticked(s, main):
    px = s.pixels(main, *MARK_BOX)
    return sum(1 for i in range(0, len(px), 3) if max(px[i:i + 3]) < 60) > 5


def row_cells(s, main):
    """The first row's cells left to right as (left, right), found along one
    line of it."""
    _x, _y, w, _h = s.geometry(main)
    left = 112  # right of the page buttons
    px = s.pixels(main, left, ROW_Y, w - left, 1)
    cells, start = [], None
    for x in range(w - left + 1):
        on = x < w - left and cell_colour(px[3 * x:3 * x + 3])
        if on and start is None:
            start = x
        elif not on and start is not None:
            cells.append((left + start, left + x))
            start = None
    return cells


def cell_text(s, main, cell):
    return s.pixels(main, cell[0] + ROW_TEXT[0], ROW_TEXT[1], ROW_TEXT[2], ROW_TEXT[3])


# The table's sideways scroll bar, above "Starten".
TABLE_SCROLL_Y = 470

# A gap this wide between two letters of a cell's text ends a word.
WORD_GAP = 5


def save_state_cell(s, main):
    """The Speichern mode's last column, "Zustand Speichern:" (190 pixels
    wide, right of the four the page shows at first), scrolled into view by
    clicks on the scroll bar right of its handle (lost while a job holds
    the page); returns the row's cell there."""
    _x, _y, w, _h = s.geometry(main)

    def shown():
        cells = row_cells(s, main)
        return bool(cells) and 150 < cells[-1][1] - cells[-1][0] < 200 and cells[-1]
    return s.click_until(main, w - 30, TABLE_SCROLL_Y, shown, "the row's Zustand Speichern")


def word_shape(text):
    """The letters of each word of a text of capitals, digits and "-":
    [6, 10] for "FEHLER PC-ZUSTAND"."""
    return [len(word) for word in text.split()]


def cell_words(s, main, cell):
    """The text of a row's cell by its shape (word_shape): a letter is a
    patch of dark pixels that touch (letters a font moves closer, as T and
    A, still stand apart), a word ends at a gap of WORD_GAP. The row's state
    words ("OK", "FEHLER", "FEHLER PC-ZUSTAND", "FEHLER VERBINDEN",
    "ABBRUCH", ...) all differ in it."""
    left, width = cell[0] + 2, cell[1] - cell[0] - 4
    top, height = ROW_TEXT[1], ROW_TEXT[3]
    px = s.pixels(main, left, top, width, height)
    dark = {(x, y) for y in range(height) for x in range(width)
            if max(px[3 * (y * width + x):3 * (y * width + x) + 3]) < 110}
    letters = []
    while dark:
        patch = [dark.pop()]
        low = high = patch[0][0]
        while patch:
            x, y = patch.pop()
            low, high = min(low, x), max(high, x)
            for near in ((x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                if near in dark:
                    dark.remove(near)
                    patch.append(near)
        letters.append((low, high))
    words, right = [], None
    for low, high in sorted(letters):
        if right is None or low - right > WORD_GAP:
            words.append(0)
        words[-1] += 1
        right = high if right is None else max(right, high)
    return words


def row_shows(s, main, cell, text, what, timeout=e2e.DEFAULT_WAIT):
    """Waits until the row's cell shows the text (by its shape, cell_words)."""
    shape = word_shape(text)
    last = []

    def shows():
        last[:] = cell_words(s, main, cell)
        return last == shape
    if not e2e.wait_for_quiet(shows, timeout):
        s.screenshot("row")
        raise e2e.ScenarioFailed("%s: the row shows words of %r letters, not %r" % (what, last, text))


# --- a download to a saved printer -----------------------------------------

# The deletion's reply comes this late; the printer has 5 s for it.
DELETE_LATE_MS = 2500

# The end begins this long after the deletion was sent.
END_AFTER_DELETE = 0.3


def download_to_saved_printer(s, main):
    """The group opened, the printer page's "Speichern" mode, the row marked
    and the group its target. Returns the row's four cells."""
    s.group_page(main)
    s.open_first_group(main, texts=2)
    s.show_page(main, s.PRINTER_BUTTON, "the printer page")
    s.click_until(main, *SPEICHERN, lambda: len(row_cells(s, main)) == 4,
                  "the printer page's Speichern mode")
    s.click_until(main, *MARK, lambda: ticked(s, main), "the printer's row marked")
    cells = e2e.wait_for("the row's four cells",
                         lambda: (lambda c: c if len(c) == 4 else None)(row_cells(s, main)))
    target = cells[3]
    empty_target = cell_text(s, main, target)
    menu = s.popup_after(lambda: s.click(main, target[0] + 40, 154), window=main)
    for _ in range(6):
        s.key("Down", window=menu)
    s.key("Return", window=menu)
    s.wait_no_window_id(menu)
    e2e.wait_for("the group as the row's target", lambda: cell_text(s, main, target) != empty_target)
    return cells


def ready_to_download(s, transport, sim_args, extra_env=None):
    """The program with a saved group and the printer on `transport`, the
    group the target of the printer's row, ready for "Starten". Returns
    (main window, printer, its log). extra_env: more environment for the
    program (a session manager's)."""
    sim, log = saved_printer_on(s, transport, ["--state", "60", "--enable", "1"] + list(sim_args))
    s.write_group("Zwei", dict(zip(("A.w56", "B.w56"), SAVED_GROUP_TEXTS)))

    s.start_app(extra_env=extra_env)
    main = s.wait_window(e2e.MAIN_TITLE)
    e2e.wait_for("the printer to be polled", lambda: "ENABLE" in s.lines_of(log))
    download_to_saved_printer(s, main)
    return main, sim, log


def start_download(s, transport, sim_args, extra_env=None):
    """ready_to_download, and the download started. Returns (main window,
    printer, its log, the log's length when the download was started)."""
    main, sim, log = ready_to_download(s, transport, sim_args, extra_env)
    sent = len(s.lines_of(log))
    start_button(s, main)
    return main, sim, log, sent


def download_given_back(s, main, sim, log, sent, given_back, what, timeout, shown=None):
    """After a download whose way back met a late printer: waits until the
    printer's log, from `sent` on, is given_back (its state and switch
    asked back), checks a file went out and the printer is left at state 60
    with its switch on, then what the program shows (shown(), when given),
    and ends the program cleanly."""
    e2e.wait_for(what, given_back, timeout=timeout)
    lines = s.lines_of(log)[sent:]
    e2e.check(any(l.startswith("DOWNLOADB ") for l in lines), "the download sent no file: %r" % lines)
    state = e2e.wait_for("the printer's state and switch",
                         lambda: (lambda st: st if st == (60, 1) else None)(printer_state(sim)),
                         timeout=20, interval=0.5)
    e2e.check(state == (60, 1), "the printer was left at %r" % (state,))
    if shown:
        shown()
    s.screenshot("given_back")
    e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


def end_after(s, how_long_bound, what, meanwhile=None):
    """SIGTERM; the end within the bound, with 0, no fault and the lists.
    meanwhile(t0), when given, runs right after the signal (t0: its time)."""
    t0 = time.monotonic()
    s.app.send_signal(signal.SIGTERM)
    if meanwhile:
        meanwhile(t0)
    ended = e2e.wait_for_quiet(lambda: s.app.poll() is not None, how_long_bound)
    took = time.monotonic() - t0
    sys.stderr.write("%s: the program ended %.1f s after SIGTERM\n" % (what, took))
    e2e.check(ended, "%s: the program still runs %.0f s after SIGTERM" % (what, how_long_bound))
    s.check_no_fault()
    e2e.check(s.app.returncode == 0, "%s: the program ended with %d" % (what, s.app.returncode))
    out = s.app_output()
    e2e.check("without clean-up" not in out, "%s: the end overstayed its bound:\n%s" % (what, out[-2000:]))
    e2e.check(s.lists_written() == e2e.KEPT_LISTS, "%s: lists written: %r" % (what, s.lists_written()))
    return took


def wait_for_delete(s, log, sent):
    return e2e.wait_for("the download's first deletion",
                        lambda: any(l.startswith("DEL ") for l in s.lines_of(log)[sent:]), timeout=60)


# --- the print head window -------------------------------------------------

# The service page's "Druckkopf" page button and, on that page, the type
# button ("...") of head 1 at the right end of its row.
DRUCKKOPF_PAGE = (482, 66)

TYPE_BUTTON_HEAD1 = (756, 250)

HEAD_TEST_TAB = (76, 20)

HEAD_TEST_START = (58, 432)

HEAD_OPEN_BUTTON = (73, 67)

HEAD_SAVE_BUTTON = (102, 67)

HEAD_PRINT_BUTTON = (131, 67)

HEAD_MEMO = (40, 100, 360, 300)

HEAD_WINDOW = r"^Druckkopf \[1\]"

HEAD_SAVE_DIALOG = r"Testfile speichern"


def show_test_page(s, head):
    """Clicks the print-head window's Test tab until its empty report shows
    white (clicks on a locked window are lost)."""
    def white():
        px = s.pixels(head, *HEAD_MEMO)
        return px and all(b > 240 for b in px)
    s.click_until(head, *HEAD_TEST_TAB, white, "the Test page")


def heads_page(s, main, log):
    """The service page's "Druckkopf" part, which reads the heads."""
    s.show_part(main, DRUCKKOPF_PAGE, "the print-head page")
    e2e.wait_for("the heads read", lambda: "HEAD 1" in s.lines_of(log))


def close_and_end(s, main, head):
    """Escape closes the idle print-head window; OK leaves the service page;
    the program then ends cleanly. Escape is pressed again while the window
    stays: a print command drops the keys it gets until it has ended, which
    is after its job has reached the queue or its file."""
    s.press_until("Escape", head, lambda: not s.windows(HEAD_WINDOW), "the print-head window to close")
    leave_service_page(s, main)
    e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly")


# --- the head window's memo ------------------------------------------------

# The second entry in the open dialog's list: the TEST folder's subfolder
# comes first, then the file.
REPORT_IN_LIST = (54, 86)

MEMO_OPEN_DIALOG = r"Testfile "  # xdotool matches bytes: no umlaut in the pattern


def open_report(s, head):
    """Opens the TEST folder's report into the print-head window's memo: the
    report chosen in the open dialog's list, then its OK ("Öffnen", disabled
    while the subfolder is chosen), both again until the dialog has closed;
    a click that a busy machine drops comes again, and one more does no
    harm. Returns once the memo shows the report."""
    empty = s.pixels(head, *HEAD_MEMO)
    dialog = s.click_until_window(head, *HEAD_OPEN_BUTTON, MEMO_OPEN_DIALOG, "the open dialog")

    def opened():
        if not s.windows(MEMO_OPEN_DIALOG):
            return True
        try:
            # Its size may still change after it has come up.
            _x, _y, _w, h = s.geometry(dialog)
        except Exception:
            return not s.windows(MEMO_OPEN_DIALOG)
        # The dialog may close between the two clicks.
        for x, y in (REPORT_IN_LIST, (110, h - 16)):
            s.run_x(["xdotool", "mousemove", "--window", str(dialog), str(x), str(y), "click", "1"], check_rc=False)
        return e2e.wait_for_quiet(lambda: not s.windows(MEMO_OPEN_DIALOG), 1.0)
    e2e.wait_for("the open dialog to open the report", opened, interval=0)
    s.wait_pixels_change(head, HEAD_MEMO, empty, "the opened report in the window")


# --- the PC page's backup and restore --------------------------------------

# On the PC part: the "Sichern" and "Herstellen" page buttons, and the
# "Starten" button below either page.
BACKUP_PAGE = (381, 66)

RESTORE_PAGE = (457, 66)

RUN_START = (451, 513)

BIG_FILES = 40

BIG_FILE_BYTES = 3 * 1024 * 1024


def crlf_lines(lines):
    return "".join(line + "\r\n" for line in lines).encode("cp1252")


def offer_target(s, target):
    """A backup target that the backup page offers as its last one."""
    e2e.write_bytes(s.path("CONFIG", "Rivezu50_21.ini"), crlf_lines([target] + [""] * 9))


def prepare_big_data(s, target):
    """Large live data, and a target that the page offers as its last one."""
    for i in range(BIG_FILES):
        e2e.write_bytes(s.path("GROUPS", "Rivezu50", "G%02d.gw5" % i), os.urandom(BIG_FILE_BYTES))
    offer_target(s, target)


def files_below(folder):
    out = {}
    for base, _dirs, files in os.walk(folder):
        for f in files:
            p = os.path.join(base, f)
            out[os.path.relpath(p, folder)] = e2e.read_bytes(p)
    return out


def run_files(s):
    """Whatever a run leaves of its own: work folders, working names, the journal."""
    left = glob.glob(s.path("TMP", "SICHERN-*")) + glob.glob(s.path("TMP", "HERSTELLEN-*"))
    left += [n for n in os.listdir(s.path()) if ".neu-" in n or ".alt-" in n or n.startswith("~HERSTELLEN")]
    return left


def open_pc_page(s, main, page):
    s.show_page(main, PC_PAGE, "the PC page")
    s.show_part(main, page, "the PC page's part")


def start_run(s, main):
    """"Starten" and Yes to the question; returns once the run works."""
    before = s.windows(".")
    box = s.click_until(main, *RUN_START, lambda: next((w for w in s.windows(".") if w not in before), None),
                        "the question before the run")
    s.key("Return", window=box)
    s.wait_no_window_id(box)


def check_clean_end(s, rc, took, label):
    e2e.check(rc == 0, "%s: the program ended with %d after %.1f s" % (label, rc, took))
    out = s.app_output()
    e2e.check("erfolgreich" not in out and "not shown" not in out,
              "%s: a box was asked for at the end:\n%s" % (label, out[-2000:]))
    e2e.check(not s.data_root_locked(), "%s: the data root is still locked" % label)


def restart_and_close(s, label, settles=False):
    """The next start is not refused and runs; it leaves nothing of a run
    behind. A restore left to it is settled first, with a box."""
    s.start_app()
    if settles:
        box = s.wait_window(e2e.MAIN_TITLE)
        s.key("Return", window=box)
        s.wait_no_window_id(box)
    wizard = s.wait_window(r"^Assistent")
    main = s.wait_window(e2e.MAIN_TITLE)
    s.cancel_wizard(wizard)
    e2e.check(not run_files(s), "%s: left after the next start: %r" % (label, run_files(s)))
    rc = s.close_when_idle(main)
    e2e.check(rc == 0, "%s: the next start ended with %d" % (label, rc))


# --- the service console and raster viewer ---------------------------------

VIEWER = r"^Show DT1 and DT2 RAW from Printer$"


def fetch_thread_runs(pid):
    """Whether the program still has the fetch's thread (named after it)."""
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return False
    for t in tasks:
        try:
            with open("/proc/%d/task/%s/comm" % (pid, t)) as f:
                if f.read().strip() == "FetchRasters":
                    return True
        except OSError:
            pass
    return False


def raster_asks(s, log):
    """The requests for the first raster (the service page reads files of
    its own over the same link)."""
    return sum(1 for line in s.lines_of(log) if line.startswith("UPLOADB DATA0\\DT001.R56"))


def start_fetch(s, viewer, log):
    """"Load from Printer", bottom left, until the printer is asked for the
    first raster (a click while the fetch runs does nothing)."""
    _x, _y, _w, h = s.geometry(viewer)
    s.click_until(viewer, 64, h - 31, lambda: raster_asks(s, log) > 0, "the printer asked for the first raster",
                  timeout=60)


def open_viewer(s, main):
    """The console's own command that opens the raster viewer."""
    open_console(s, main)
    console_command(s, main, "RIVEZU50.SHOWDT")
    viewer = s.wait_window(VIEWER)
    s.ready(viewer)
    return viewer


def fetch_from_silent_printer(s):
    """The program with a saved network printer, its raster viewer open and
    its "Load from Printer" started once the printer has gone silent.
    Returns the main window, the viewer and the printer's log."""
    main, log = start_with_saved_printer(s)
    service_mode(s, main)
    open_service_page(s, main, log)
    viewer = open_viewer(s, main)
    tell_printer(s.sims[0], "silent")
    start_fetch(s, viewer, log)
    return main, viewer, log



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
