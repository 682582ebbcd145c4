"""A download to a network printer that answers each request for its stop
state ("STATUS 0 60 <word>") 2.5 s late, where each closing command has 1 s.
The download cannot be confirmed, but the late answers do not end the way
back: the printer still gets its switch. Its log shows "ENABLE 1" after the
last request for its stop state, it is left at state 60 with its switch on,
and the program then ends cleanly."""

import sys

import e2e
import saved_printers

WORD = e2e.SERVICE_WORD
LATE_MS = 2500


def scenario(argv):
    with e2e.Session(argv) as s:
        main, sim, log, sent = saved_printers.start_download(s, "tcp", ["--late-each", "STATUS.60=%d" % LATE_MS])

        def given_back():
            lines = s.lines_of(log)[sent:]
            stops = [i for i, l in enumerate(lines) if l == "STATUS 0 60 " + WORD]
            return bool(stops) and "ENABLE 1" in lines[stops[-1]:]

        # The printer takes each line once it has answered the one before.
        saved_printers.download_given_back(s, main, sim, log, sent, given_back,
                                           "the printer to get ENABLE 1 after its stop state", 60)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
