#!/usr/bin/python3 -B
"""The end-to-end cases, in one list. ctest registers each as a test of its
own (e2e/CMakeLists.txt reads `catalog.py cmake`), the emulated machine runs
those marked for it in one boot (e2e/win32-guest/guest-cases), and the
runner (./run) takes their names. A case is a pytest selection in this
folder: a file, or one function of it, one for each row of the format table
where its name holds {row}.

  catalog.py cmake OUT [--facts FILE]   writes the cases as CMake calls
      ostrelle_case(NAME SELECTION LOCK TIMEOUT BUILD PROGRAM) to OUT
  catalog.py names [--facts FILE] [--guest]   the names, one a line

LOCK says what may run beside the case: "sound" for the cases that judge
what arrives (a tone's frequency and level, the gate's every segment), which
measure in real time and never run two at once; "serial" for one beside
which nothing runs (any rig beside it runs at its priority and takes the
processor from the relay for longer than its queue and slots last); "" for
the rest. BUILD: "windows" for the Windows builds' suites, "host" for the
plain host build's. PROGRAM: "build" for the program the suite runs its
cases on, "release" for one case on the 64-bit release zip's program too
(registered where the build is told the packed release's folder), "none"
for a case that runs no program of the build's.
"""

import argparse
import sys
from pathlib import Path
from typing import NamedTuple

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.path[:0] = [str(ROOT), str(ROOT / "e2e" / "tools")]
import facts  # noqa: E402
from rig import bounds  # noqa: E402


class Case(NamedTuple):
    name: str              # ctest's name; {row} for one per row of the format table
    selection: str         # pytest's: FILE or FILE::FUNCTION, [{row}] for a row's
    lock: str = ""
    timeout: bounds.Bound = bounds.CASE
    build: str = "windows"
    guest: bool = True     # run on the emulated machine too
    program: str = "build"


CASES = [
    # The rig itself, before any case relies on it.
    Case("rig_selftest", "test_rig.py", "sound", bounds.LONG_CASE, guest=False, program="none"),
    # The fixtures' failure paths, which a green run never takes.
    Case("fixtures_fail_loudly", "test_fixtures.py", build="host", guest=False),
    Case("e2e_first_start", "test_program.py::test_first_start[ascii]"),
    Case("program_second_copy", "test_second_copy.py", timeout=bounds.LONG_CASE),
    Case("e2e_missing_device", "test_program.py::test_missing_device"),
    Case("e2e_settings_window", "test_program.py::test_settings_window[ascii]", "sound"),
    Case("e2e_exit_and_close", "test_program.py::test_exit_and_close"),
    Case("e2e_end_session", "test_program.py::test_end_session"),
    Case("program_exit_statuses", "test_exit_statuses.py", timeout=bounds.LONG_CASE),
    Case("e2e_lenient_settings", "test_program.py::test_lenient_settings[ascii]", "sound"),
    # From folders code page 1252 cannot spell.
    Case("e2e_first_start_cyrillic", "test_program.py::test_first_start[cyrillic]"),
    Case("e2e_first_start_japanese", "test_program.py::test_first_start[japanese]"),
    Case("e2e_settings_window_cyrillic", "test_program.py::test_settings_window[cyrillic]",
         "sound"),
    Case("e2e_settings_window_japanese", "test_program.py::test_settings_window[japanese]",
         "sound"),
    # Under the double-byte code page 932 (a Japanese locale).
    Case("e2e_first_start_cp932", "test_program.py::test_first_start[cp932]"),
    Case("e2e_first_start_cp932_cyrillic", "test_program.py::test_first_start[cp932_cyrillic]"),
    Case("e2e_first_start_cp932_japanese", "test_program.py::test_first_start[cp932_japanese]"),
    Case("e2e_settings_window_cp932", "test_program.py::test_settings_window[cp932]", "sound"),
    Case("e2e_settings_window_cp932_cyrillic",
         "test_program.py::test_settings_window[cp932_cyrillic]", "sound"),
    Case("e2e_settings_window_cp932_japanese",
         "test_program.py::test_settings_window[cp932_japanese]", "sound"),
    Case("e2e_lenient_settings_cp932", "test_program.py::test_lenient_settings[cp932]", "sound"),
    Case("e2e_cp932_device", "test_program.py::test_cp932_device", "sound"),
    Case("e2e_format_{row}", "test_program.py::test_format[{row}]", "sound"),
    Case("e2e_gate_{row}", "test_program.py::test_gate[{row}]", "sound"),
    Case("program_continuity", "test_continuity.py", "serial", bounds.LONG_CASE),
    # The 64-bit zip's program, as a user downloads it, started once.
    Case("release_program_first_start", "test_program.py::test_first_start[ascii]", guest=False,
         program="release"),
]


def expand(table=None):
    """Every case with its rows filled in, in the list's order (the rows of
    one case in the table's)."""
    table = table or facts.read()
    found = []
    for case in CASES:
        if "{row}" in case.name:
            found += [case._replace(name=case.name.format(row=f.row),
                                    selection=case.selection.format(row=f.row))
                      for f in table.formats]
        else:
            found.append(case)
    return found


def by_name(table=None):
    """Every case (expand), by its name, in the list's order."""
    return {case.name: case for case in expand(table)}


def guest(cases):
    """The cases the emulated machine runs: those marked for it, on the
    build's program."""
    return [c for c in cases if c.guest and c.program == "build"]


def main(argv):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    p.add_argument("--facts")
    sub = p.add_subparsers(dest="command", required=True)
    c = sub.add_parser("cmake")
    c.add_argument("out")
    n = sub.add_parser("names")
    n.add_argument("--guest", action="store_true")
    args = p.parse_args(argv)
    cases = expand(facts.read(args.facts))
    if args.command == "names":
        print("\n".join(c.name for c in (guest(cases) if args.guest else cases)))
        return 0
    lines = ["# Written by e2e/cases/catalog.py from its list of cases: do not edit.\n"]
    for c in cases:
        lines.append(f'ostrelle_case({c.name} "{c.selection}" "{c.lock}" '
                     f'{int(c.timeout.seconds)} {c.build} {c.program})\n')
    text = "".join(lines)
    out = Path(args.out)
    if not out.exists() or out.read_text() != text:
        out.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
