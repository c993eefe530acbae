"""Continuity: 30 s of evenly spaced bursts relayed by the program in format
row 3 at the sinks' rate, beside the sound server's own loopbacks, with the
program's memory sampled (the benchmark's continuity phase, bench/program):
no burst lost or played twice, no sound from nowhere, the rig's own loopback
losing nothing, and flat memory (report.continuity_failures). A failed
check keeps its recording and analysis in ./continuity-failed."""

import shutil
import sys
from pathlib import Path

from checks import check

sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "bench" / "program"))
import measure  # noqa: E402
import report  # noqa: E402

SECONDS = 30


def test_continuity(new_rig, exe):
    # Row 3 at the sinks' rate, its bursts matched value for value (exact).
    r = new_rig(exact=True, **measure.RIG_OPTIONS)
    out = Path(r.env["RIG_DIR"]) / "continuity"
    out.mkdir()
    try:
        measure.continuity(r, exe, out, SECONDS)
    except measure.Failed as e:
        check(False, "the continuity run in the rig ran to its end", str(e))
    lines, failures = report.continuity_failures(out)
    print("\n".join(lines))
    if failures:
        shutil.rmtree("continuity-failed", ignore_errors=True)
        shutil.copytree(out, "continuity-failed")
        print(f"the recording and its analysis are kept in {Path.cwd() / 'continuity-failed'}")
    check(not failures, "no burst lost or doubled, no sound from nowhere, flat memory",
          "; ".join(failures))
