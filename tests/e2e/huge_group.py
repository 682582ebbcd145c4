"""Opening a group file far larger than any group (32 MiB of line breaks
behind a valid head, as a foreign archive or disk can bring one): the program
refuses it at once with its error box instead of freezing, no group is open
afterwards, and the file stays as it was."""

import os
import sys

import e2e

def scenario(argv):
    with e2e.Session(argv) as s:
        path = s.write_group("Gross", {})
        folder = os.path.dirname(path)
        with open(path, "ab") as f:
            f.write(b"\r\n" * (16 << 20))
        size = os.path.getsize(path)

        main = s.start_to_main()
        # Reading it whole took minutes and gigabytes; the refusal comes from its size.
        s.open_refused_group(main)

        s.key("ctrl+s", window=main)
        e2e.check(s.close_when_idle(main) == 0, "the program did not end cleanly (a group left open?)")
        e2e.check(os.path.getsize(path) == size, "the group file changed")
        e2e.check(sorted(os.listdir(folder)) == ["Gross.gw5"], "files appeared beside the group file")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
