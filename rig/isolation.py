"""Namespaces of its own for a rig's run, so that whatever it starts ends with
it, however it ends.

isolate() is called first thing by a program that brings up rigs (with-rig,
the end-to-end cases' runner). It moves the program into mount, network and
IPC namespaces of its own and forks the first process of a new pid
namespace, which forks the program's own run and returns in it; the
original process stays outside, passes signals on and exits with the run's
status:

    the caller's process (its pid is what its starter sees)
      └ the namespace's first process: reaps orphans, passes signals on
          └ the run: isolate() returns here, and the rig starts its servers

In the new mount namespace /tmp, /dev/shm and /proc are the run's own: X's
lock files and sockets, Wine's server sockets and the rig's folders are
gone with the namespace, and so is every process of it: when the first
process ends, the kernel kills all the namespace's processes, servers that
left their parents (a wineserver) included. The first process ends when the
run ends, and when the caller's process ends, killed outright too (it is the
first process's parent-death signal). When the caller's own starter ends,
the caller is sent SIGTERM, and the run tears its rig down.

Paths under the caller's /tmp that the run needs (a folder to keep, the
command to run) stay visible at their places: they are bound into the new
/tmp. A /proc/sys that was read-only and a /proc/sysrq-trigger that was
/dev/null (as in a Wine root, e2e/wine/enter) stay so in the new /proc.

Needs root, or, for another user, unprivileged user namespaces (then the run
is root in a user namespace of its own).
"""

import ctypes
import os
import select
import signal
import sys

CLONE_NEWNS = 0x00020000
CLONE_NEWIPC = 0x08000000
CLONE_NEWUSER = 0x10000000
CLONE_NEWPID = 0x20000000
CLONE_NEWNET = 0x40000000
MS_RDONLY, MS_NOSUID, MS_NODEV, MS_NOEXEC = 1, 2, 4, 8
MS_REMOUNT, MS_BIND, MS_REC, MS_PRIVATE = 32, 4096, 16384, 1 << 18
PR_SET_PDEATHSIG = 1
FORWARDED = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
# Set in an isolated run's environment.
ISOLATED = "RIG_ISOLATED"

_libc = ctypes.CDLL(None, use_errno=True)


class IsolationError(Exception):
    pass


def _check(result, what):
    if result != 0:
        errno = ctypes.get_errno()
        raise IsolationError(f"{what}: {os.strerror(errno)}")


def _mount(source, target, fstype, flags, data=None):
    enc = (lambda s: None if s is None else os.fsencode(s))
    _check(_libc.mount(enc(source), enc(target), enc(fstype), ctypes.c_ulong(flags), enc(data)),
           f"mount {source or ''} on {target}")


MNT_DETACH = 2


def overlay(lower, upper, work, target):
    """Shows the folder LOWER at TARGET through a layer whose writes go to
    UPPER (WORK beside it, on the same file system): LOWER itself is only
    ever read. For a run in namespaces of its own (isolate): the mount is
    the namespace's."""
    def escaped(path):
        return str(path).replace("\\", "\\\\").replace(",", "\\,").replace(":", "\\:")
    _mount("overlay", target, "overlay", 0,
           f"lowerdir={escaped(lower)},upperdir={escaped(upper)},workdir={escaped(work)}")


def unmount(target):
    _check(_libc.umount2(os.fsencode(str(target)), MNT_DETACH), f"umount {target}")


def _parent_death_signal(sig):
    _check(_libc.prctl(PR_SET_PDEATHSIG, int(sig), 0, 0, 0), "prctl(PR_SET_PDEATHSIG)")


def _mountinfo():
    """[(mount point, options, optional fields)] of this mount namespace."""
    found = []
    with open("/proc/self/mountinfo") as f:
        for line in f:
            fields = line.split()
            sep = fields.index("-")
            point = fields[4].encode().decode("unicode_escape")
            found.append((point, fields[5].split(","), fields[6:sep]))
    return found


def _private_mounts():
    """Makes every mount of the new namespace private, so that none made in
    it reaches another. In a chroot whose root is no mount point of its own
    (a root entered with chroot inside unshare --mount) the kernel refuses
    that for "/": there the mounts are the private copies that namespace
    made already, unless one is shared with another namespace."""
    mounts = _mountinfo()
    if any(point == "/" for point, _, _ in mounts):
        _mount(None, "/", None, MS_REC | MS_PRIVATE)
    elif any(opt.startswith("shared:") for _, _, opts in mounts for opt in opts):
        raise IsolationError("/ is no mount point here (a chroot?) and mounts are shared with "
                             "another namespace: run the rig inside unshare --mount")


def _visible_places(paths):
    """The folders and files under /tmp to bind into the new /tmp for PATHS:
    each path's nearest existing ancestor below /tmp (a file to be written
    shows its folder), none inside another."""
    places = set()
    for path in paths:
        path = os.path.abspath(str(path))
        while path.startswith("/tmp/") and not os.path.exists(path):
            path = os.path.dirname(path)
        if path.startswith("/tmp/"):
            places.add(path)
    return [p for p in sorted(places)
            if not any(p.startswith(q + "/") for q in places if q != p)]


def _own_tmp(visible):
    """A /tmp and a /dev/shm of the namespace's own, with the caller's paths
    VISIBLE under /tmp bound at their places."""
    kept = [(p, os.open(p, os.O_PATH)) for p in _visible_places(visible)]
    _mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777")
    if os.path.isdir("/dev/shm"):
        _mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777")
    for path, fd in kept:
        if os.path.isdir(f"/proc/self/fd/{fd}"):
            os.makedirs(path, exist_ok=True)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            open(path, "a").close()
        _mount(f"/proc/self/fd/{fd}", path, None, MS_BIND | MS_REC)
        os.close(fd)


def _own_proc(sys_read_only, sysrq_is_null):
    """The pid namespace's own /proc, guarded as the caller's was."""
    _mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC)
    if sys_read_only:
        _mount("/proc/sys", "/proc/sys", None, MS_BIND | MS_REC)
        _mount(None, "/proc/sys", None, MS_BIND | MS_REMOUNT | MS_RDONLY)
    if sysrq_is_null and os.path.exists("/proc/sysrq-trigger"):
        _mount("/dev/null", "/proc/sysrq-trigger", None, MS_BIND)


def _guards():
    """Whether the caller's /proc/sys is read-only and its sysrq trigger is
    /dev/null."""
    sys_ro = any(point == "/proc/sys" and "ro" in options for point, options, _ in _mountinfo())
    try:
        sysrq = os.stat("/proc/sysrq-trigger").st_rdev == os.stat("/dev/null").st_rdev
    except OSError:
        sysrq = False
    return sys_ro, sysrq


def shell_status(code):
    """An exit status as a shell gives it: a process ended by signal N
    (a negative code, as subprocess reports it) ends with 128 + N."""
    return code if code >= 0 else 128 - code


def _wait_for(pid):
    """Waits for PID, reaping every other child that ends meanwhile (the
    orphans of a pid namespace are given to its first process); returns
    PID's exit status as a shell gives it."""
    while True:
        try:
            ended, status = os.wait()
        except ChildProcessError:
            return 1
        if ended == pid:
            return shell_status(os.waitstatus_to_exitcode(status))


def _pass_on(pid):
    def send(sig, _frame):
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            pass
    for sig in FORWARDED:
        signal.signal(sig, send)


def isolate(visible=()):
    """Runs the rest of this program in namespaces of its own (see above):
    returns in the isolated run; the caller's process exits with its status.
    VISIBLE: paths under /tmp that the run must see. Call it before the
    program starts a thread (the kernel refuses a mount namespace to a
    process that shares its files with threads)."""
    starter = os.getppid()
    sys_ro, sysrq = _guards()
    flags = CLONE_NEWNS | CLONE_NEWNET | CLONE_NEWIPC | CLONE_NEWPID
    user = os.geteuid() != 0
    uid, gid = os.geteuid(), os.getegid()
    _check(_libc.unshare(flags | (CLONE_NEWUSER if user else 0)), "unshare")
    if user:
        for name, text in (("setgroups", "deny"), ("uid_map", f"0 {uid} 1"),
                           ("gid_map", f"0 {gid} 1")):
            with open(f"/proc/self/{name}", "w") as f:
                f.write(text)
    _private_mounts()
    _own_tmp(list(visible) + [os.getcwd()])
    os.environ["TMPDIR"] = "/tmp"
    # What rigs look for before they mount anything.
    os.environ[ISOLATED] = "1"
    # The caller's starter gone: the run tears its rig down.
    _parent_death_signal(signal.SIGTERM)
    if os.getppid() != starter:
        raise IsolationError("the rig's starter ended as it started")
    parent_alive, parent_holds = os.pipe()
    sys.stdout.flush()
    sys.stderr.flush()
    first = os.fork()
    if first:
        os.close(parent_alive)
        _pass_on(first)
        sys.exit(_wait_for(first))

    # The first process of the pid namespace.
    os.close(parent_holds)
    _parent_death_signal(signal.SIGKILL)
    if select.select([parent_alive], [], [], 0)[0]:
        os._exit(137)  # the caller ended before the signal was set
    try:
        _own_proc(sys_ro, sysrq)
    except IsolationError as e:
        print(f"rig: {e}", file=sys.stderr)
        os._exit(125)
    run = os.fork()
    if run:
        _pass_on(run)
        os._exit(_wait_for(run))
    os.close(parent_alive)
    for sig in FORWARDED:
        signal.signal(sig, signal.SIG_DFL)
    signal.signal(signal.SIGINT, signal.default_int_handler)
