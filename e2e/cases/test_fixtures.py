"""The fixtures' failure paths, which a green run never takes:
  - scripts/wine-prefix, when wineboot cannot make the prefix, stops at once
    with wineboot's own words (and names the prefix), instead of going on to
    fail later for a reason that hides the cause;
  - scripts/leaves-nothing (what .ci/run wraps the test command in) names a
    process, a temporary file and a new file in the work tree that a command
    left behind, fails, and stops the process; a tidy command passes. As
    root, also a mount, a namespace kept by a bind mount, and a process in a
    pid namespace of its own, each named, unmounted or stopped;
  - a rig asked for a locale that is no locale's name, or one not made where
    it runs (which would leave Wine in code page 1252 without a word),
    refuses at once and says which, before its command runs."""

import os
import re
import subprocess
from pathlib import Path

import pytest
from checks import check

from rig import bounds

ROOT = Path(__file__).resolve().parent.parent.parent


def ended(pid):
    """An ended process may stay a zombie until whoever adopted it reaps it."""
    try:
        state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except OSError:
        return True
    return state == "Z"


def mounted(point):
    return any(line.split()[4] == str(point) for line in open("/proc/self/mountinfo"))


@pytest.mark.parametrize("case, words, status, want", [
    ("fails", "wine: stand-in cannot make this prefix", 3, "3, no system.reg"),
    ("makes nothing", "wine: stand-in made no registry", 0, "0, no system.reg"),
], ids=["fails", "makes-nothing"])
def test_wine_prefix_stops_at_once_with_wineboots_words(tmp_path, case, words, status, want):
    bin = tmp_path / "bin"
    bin.mkdir()
    (bin / "wineboot").write_text(f'#!/bin/sh\necho "{words}"\nexit {status}\n')
    # No prefix means no server to wait for; a real wineserver would make
    # its socket folder in /tmp for a prefix that is only a stand-in's.
    (bin / "wineserver").write_text("#!/bin/sh\nexit 0\n")
    for tool in bin.iterdir():
        tool.chmod(0o755)
    prefix = tmp_path / f"prefix-{case}"
    env = dict(os.environ, PATH=f"{bin}:{os.environ['PATH']}")
    # The stand-in loader: this machine's, whatever the build's is.
    env.pop("OSTRELLE_WINE_LOADER", None)
    try:
        done = subprocess.run([str(ROOT / "scripts" / "wine-prefix"), "up", str(prefix)], env=env,
                              capture_output=True, text=True, timeout=bounds.CASE.limit)
        got, said = done.returncode, done.stdout + done.stderr
    except subprocess.TimeoutExpired:
        got, said = "timed out", ""
    check(got not in (0, "timed out"), f"wine-prefix fails when wineboot {case}", f"status {got}")
    check(words in said, f"wine-prefix shows what wineboot said when it {case}", f"said: {said}")
    check(f"wineboot --init did not make the prefix {prefix} (status {want})" in said,
          f"wine-prefix names the prefix and the cause when wineboot {case}", f"said: {said}")
    check("cp:" not in said and "Traceback" not in said,
          f"wine-prefix goes no further when wineboot {case}", f"said: {said}")


@pytest.fixture
def tree(tmp_path):
    tree = tmp_path / "tree"
    (tree / "build").mkdir(parents=True)
    subprocess.run(["git", "-C", str(tree), "init", "-q"], check=True)
    return tree


def leaves_nothing(tree, *command):
    done = subprocess.run([str(ROOT / "scripts" / "leaves-nothing"), *command], cwd=tree,
                          env=dict(os.environ, OSTRELLE_SETTLE_SECONDS="1"), capture_output=True,
                          text=True)
    return done.returncode, done.stdout + done.stderr


def test_leaves_nothing_names_and_stops_what_is_left(tree):
    got, said = leaves_nothing(
        tree, "bash", "-c", 'sleep 600 >/dev/null 2>&1 & echo $! >"$1/build/leftover.pid"; '
        'mktemp -d >/dev/null; touch stray build/in-build "build/in build, with spaces"', "sh",
        str(tree))
    pid_file = tree / "build" / "leftover.pid"
    leftover = pid_file.read_text().strip() if pid_file.exists() else ""
    try:
        check(got != 0, "leaves-nothing fails when the command left things behind", f"status {got}")
        check(f"process {leftover} sleep 600" in said, "leaves-nothing names a process left running",
              f"said: {said}")
        check(leftover and ended(leftover), "leaves-nothing stops the process it names",
              f"pid {leftover}")
        check("/ostrelle-run." in said, "leaves-nothing names a temporary file left", f"said: {said}")
        check(f"file {tree}/stray" in said, "leaves-nothing names a new file outside build/",
              f"said: {said}")
        check("in-build" not in said and "in build, with spaces" not in said,
              "leaves-nothing does not count files in build/", f"said: {said}")
    finally:
        # Whatever happens, nothing stays.
        if leftover and not ended(leftover):
            os.kill(int(leftover), 9)


def test_leaves_nothing_passes_a_tidy_command_and_its_status(tree):
    got, said = leaves_nothing(tree, "bash", "-c", "sleep 0.2 & exit 0")
    check(got == 0, "leaves-nothing passes a command that leaves nothing",
          f"status {got}, said: {said}")
    got, said = leaves_nothing(tree, "sh", "-c", "exit 7")
    check(got == 7, "leaves-nothing passes on the command's failure", f"status {got}")


@pytest.mark.skipif(os.geteuid() != 0, reason="not root: leaves-nothing's mounts and namespaces "
                                              "are not tried")
def test_leaves_nothing_names_mounts_and_namespaces(tree, tmp_path):
    """What only root can leave: a mount, a namespace a bind mount keeps, and
    a process in a pid namespace of its own (as e2e/wine/enter makes them)."""
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    (tree / "build" / "mnt").mkdir()
    (tree / "build" / "netns").touch()
    try:
        got, said = leaves_nothing(tree, "bash", "-c", '''
            mount -t tmpfs fixture-left "$1/build/mnt" || exit 1
            mount -t tmpfs fixture-elsewhere "$2" || exit 1
            unshare --net="$1/build/netns" true || exit 1
            unshare --fork --pid --kill-child sh -c "echo \\$\\$ >\\"\\$1\\"; exec sleep 600" \\
                sh "$1/build/ns-child" </dev/null >/dev/null 2>&1 &
            for _ in $(seq 100); do [[ -s $1/build/ns-child ]] && exit 0; sleep 0.1; done
            exit 1''', "sh", str(tree), str(elsewhere))
        check(got == 1, "leaves-nothing fails when the command left a mount and namespaces",
              f"status {got}")
        check(f"mount {tree}/build/mnt (tmpfs fixture-left)" in said,
              "leaves-nothing names a mount left", f"said: {said}")
        check("namespace net:[" in said and f"kept by a bind mount at {tree}/build/netns" in said,
              "leaves-nothing names a namespace a bind mount keeps", f"said: {said}")
        check("sleep 600 (in a namespace of its own: pid)" in said,
              "leaves-nothing names a process in a pid namespace of its own", f"said: {said}")
        check(not mounted(tree / "build" / "mnt") and not mounted(tree / "build" / "netns"),
              "leaves-nothing unmounts what it names", f"said: {said}")
        check("fixture-elsewhere" not in said and mounted(elsewhere),
              "leaves-nothing leaves alone a mount outside the run's places (another's)",
              f"said: {said}")
        child = re.search(r"^ *process ([0-9]+) sleep 600 \(in a namespace", said, re.M)
        check(child and ended(child.group(1)),
              "leaves-nothing stops the process in the namespace of its own",
              f"pid {child.group(1) if child else 'none'}")
    finally:
        # Whatever happens, nothing stays.
        for point in (tree / "build" / "mnt", tree / "build" / "netns", elsewhere):
            subprocess.run(["umount", "-l", str(point)], stderr=subprocess.DEVNULL)


@pytest.mark.parametrize("locale, words", [
    ("ja JP", "--locale 'ja JP' is no locale's name"),
    ("xx_XX.UTF-8", "the locale xx_XX.UTF-8 is not made on this machine"),
], ids=["no-name", "not-made"])
def test_rig_refuses_a_locale_it_cannot_run_in(tmp_path, locale, words):
    ran = tmp_path / "ran"
    try:
        done = subprocess.run([str(ROOT / "rig" / "with-rig"), "--no-prefix", "--locale", locale,
                               "--", "touch", str(ran)], capture_output=True, text=True,
                              timeout=bounds.CASE.limit)
        got, said = done.returncode, done.stdout + done.stderr
    except subprocess.TimeoutExpired:
        got, said = "timed out", ""
    check(got not in (0, "timed out") and not ran.exists(),
          f"a rig in the locale '{locale}' refuses before its command runs",
          f"status {got}, the command {'ran' if ran.exists() else 'did not run'}")
    check(words in said, f"the refusal says: {words}", said.strip() or "nothing")
