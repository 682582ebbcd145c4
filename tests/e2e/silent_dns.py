"""A name server that takes every question and never answers, for the
program alone.

The program runs in a mount namespace of its own (unshare, as root, as CI
runs) whose /etc/resolv.conf names only a loopback address of ours, where
this process reads every query over UDP and TCP and answers none, and whose
/etc/nsswitch.conf looks hosts up by DNS alone, so /etc/hosts answers no
name either. Nothing leaves loopback: the program is started only once its
namespace shows our files in place, else it does not start at all.

    with e2e.Session(argv) as s:
        dns = silent_dns.SilentNameServer(s)
        s.start_app()           # now in the namespace
        dns.wait_asked("ftp.silent.invalid")
"""




