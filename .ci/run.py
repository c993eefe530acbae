#!/usr/bin/python3 -B
"""CI runs the README's test command, and fails if the run left a process, a
mount or a file outside build/ behind (scripts/leaves-nothing). That check
counts as one more test in the closing line, "N passed, N failed[, N
skipped]", which stays the last line of the run. Everything the run prints
also goes to build/ci-run.log."""

import json
import subprocess
import sys
from pathlib import Path

CHECKOUT = Path(__file__).resolve().parent.parent
BUILD = CHECKOUT / "build"
RESULTS = BUILD / "ci" / "test-results.json"
LEFT = BUILD / "ci" / "leaves-nothing.json"


def main():
    RESULTS.parent.mkdir(parents=True, exist_ok=True)
    for stale in (RESULTS, LEFT):
        stale.unlink(missing_ok=True)
    with open(BUILD / "ci-run.log", "w") as log:
        run = subprocess.Popen(
            ["scripts/leaves-nothing", "--report", LEFT, "scripts/test", "--results", RESULTS],
            cwd=CHECKOUT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        for line in run.stdout:
            sys.stdout.buffer.write(line)
            sys.stdout.flush()
            log.write(line.decode(errors="replace"))
        status = run.wait()

        def say(text):
            print(text, flush=True)
            log.write(text + "\n")

        counts = {"passed": 0, "failed": 0, "skipped": 0}
        try:
            results = json.loads(RESULTS.read_text())
            counts = {state: results[state] for state in counts}
        except (OSError, ValueError, KeyError) as error:
            counts["failed"] += 1
            say(f"ci: the test command wrote no results ({error})")
        try:
            left = json.loads(LEFT.read_text())["left"]
        except (OSError, ValueError, KeyError) as error:
            left = [f"leaves-nothing wrote no report ({error})"]
        if left:
            counts["failed"] += 1
            say("ci: the run left something behind (above): counted as a failed test")
        else:
            counts["passed"] += 1
        line = f"{counts['passed']} passed, {counts['failed']} failed"
        if counts["skipped"]:
            line += f", {counts['skipped']} skipped"
        say(line)
    return status if status else int(counts["failed"] > 0)


if __name__ == "__main__":
    sys.exit(main())
