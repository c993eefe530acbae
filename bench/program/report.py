#!/usr/bin/python3
"""Turns the figures that bench/program/measure collected into a report.

  report.py report OUT [--docs DIR]   summary on stdout, of each Wine's run in
                                      OUT/RELEASE and the host's bench_relay
                                      in OUT; with --docs, also
                                      DIR/performance.md,
                                      DIR/performance-delay.png and
                                      DIR/performance.json (the key figures,
                                      which the next report compares with)
  report.py check OUT                 the test suite's continuity check: prints
                                      the figures and exits 1 if a burst went
                                      missing or was doubled, sound came from
                                      nowhere, the rig itself lost a burst, or
                                      the program's memory grew
"""

import argparse
import csv
import datetime
import glob
import json
import os
import re
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e",
                                "tools"))
from bursts import COUNTS  # noqa: E402  (the one definition of the continuity faults)

SUBJECTS = [("program row 3", "program", 3), ("program row 1", "program", 1),
            ("loopback, default latency", "loopback", None),
            ("loopback, latency_msec=1", "loopback_1ms", None)]
# Memory may move a little while Wine settles; a block leaked per recorded
# buffer would add about 190 kB a second.
MEMORY_SETTLE_S = 10
MEMORY_GROWTH_LIMIT_KB = 4096


def load(path):
    with open(path) as f:
        return json.load(f)


def fmt(x, digits=1):
    return "–" if x is None else f"{x:.{digits}f}"


# ---- delay ------------------------------------------------------------------

def delay_runs(out):
    """{subject label: [per-run onset delays]} over every repetition."""
    runs = {label: [] for label, _, _ in SUBJECTS}
    for path in sorted(glob.glob(os.path.join(out, "delay-row*-rep*.json"))):
        row = int(re.search(r"row(\d)", path).group(1))
        data = load(path)
        for label, key, want_row in SUBJECTS:
            if want_row is None or want_row == row:
                runs[label].append(data[key])
    return runs


def delay_summary(runs):
    rows = []
    for label, results in runs.items():
        if not results:
            continue
        medians = [float(np.median(r["onset_ms"])) for r in results if r["onset_ms"]]
        pooled = np.concatenate([r["onset_ms"] for r in results])
        rows.append({
            "label": label, "runs": len(results),
            "median": float(np.median(medians)), "low": min(medians), "high": max(medians),
            "p10": float(np.percentile(pooled, 10)), "p90": float(np.percentile(pooled, 90)),
            "bursts": sum(r["bursts"] for r in results),
            "missing": sum(r["missing"] for r in results),
            "pooled": pooled,
        })
    return rows


# ---- trace ------------------------------------------------------------------

def trace_log(path):
    """Figures from relay_trace's log of the relay's steps (see its header)."""
    times, kinds, values = [], [], []
    with open(path) as f:
        for line in f:
            t, k, v = line.split()
            times.append(int(t) / 1000.0)
            kinds.append(k)
            values.append(int(v))
    t = np.array(times)
    kind = np.array(kinds, dtype=str)
    caps = np.diff(t[kind == "c"])
    pumps = np.diff(t[kind == "p"])
    # The queue is first in, first out: the k-th block the pump takes is the
    # k-th buffer the capture callback queued (a q line drops the buffer of
    # the c line after it). A w line belongs to the block taken just before
    # it on the pump's thread.
    queued, dropping = [], False
    for ti, k in zip(times, kinds):
        if k == "q":
            dropping = True
        elif k == "c":
            if not dropping:
                queued.append(ti)
            dropping = False
    ages, taken, recorded = [], 0, None
    pending, holds = {}, []
    for ti, k, v in zip(times, kinds, values):
        if k == "j":
            recorded = queued[taken] if taken < len(queued) else None
            taken += 1
        elif k == "w":
            if recorded is not None:
                ages.append(ti - recorded)
            pending[v] = ti
        elif k == "d" and v in pending:
            holds.append(ti - pending.pop(v))
    pct = lambda x, q: float(np.percentile(x, q)) if len(x) else None
    return {
        "capture_pairs": float(np.mean(caps < 1.0)) if len(caps) else None,
        "capture_gap_median": pct(caps[caps >= 1.0], 50),
        "capture_gap_max": float(caps.max()) if len(caps) else None,
        "pump_median": pct(pumps, 50), "pump_p1": pct(pumps, 1), "pump_p99": pct(pumps, 99),
        "pump_max": float(pumps.max()) if len(pumps) else None,
        "age_median": pct(ages, 50), "age_p90": pct(ages, 90),
        "hold_median": pct(holds, 50), "hold_p90": pct(holds, 90),
        "hold_max": max(holds) if holds else None,
        "writes": int(np.sum(kind == "w")), "no_slot": int(np.sum(kind == "x")),
        "queue_full": int(np.sum(kind == "q")),
    }


TRACES = ("pump", "direct", "dense", "latency10")


def trace_summary(out):
    modes = {}
    for mode in TRACES:
        path = os.path.join(out, f"trace-{mode}.json")
        if not os.path.exists(path):
            continue
        result = next(iter(load(path).values()))
        log = os.path.join(out, f"trace-{mode}.log")
        modes[mode] = {"result": result, "log": trace_log(log) if os.path.exists(log) else None}
    return modes


# ---- cost and memory ----------------------------------------------------------

def per_minute(ticks, hz, seconds):
    return None if ticks is None else ticks / hz / seconds * 60


def cost_summary(out):
    path = os.path.join(out, "cost.jsonl")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        windows = {w["name"]: w for w in map(json.loads, f)}
    res = {}
    for name, w in windows.items():
        res[name] = {k: per_minute(w[k], w["hz"], w["seconds"])
                     for k in ("pulse", "wineserver", "program")}
        res[name]["seconds"], res[name]["hz"] = w["seconds"], w["hz"]
    return res


def memory_summary(out):
    path = os.path.join(out, "memory.csv")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        rows = [{k: int(v) for k, v in r.items()} for r in csv.DictReader(f)]
    settled = [r for r in rows if r["seconds"] >= MEMORY_SETTLE_S]
    if len(settled) < 2:
        return None
    s = np.array([r["seconds"] for r in settled], dtype=float)
    summary = {"samples": len(rows), "seconds": int(s[-1])}
    for key in ("rss_kb", "rss_anon_kb", "private_kb"):
        v = np.array([r[key] for r in settled], dtype=float)
        slope = float(np.polyfit(s, v, 1)[0] * 60) if np.ptp(s) > 0 else 0.0
        summary[key] = {"first": int(v[0]), "last": int(v[-1]), "min": int(v.min()),
                        "max": int(v.max()), "slope_kb_per_min": slope}
    return summary


# ---- hot path -------------------------------------------------------------------

def bench_summary(out):
    path = os.path.join(out, "bench_relay.json")
    if not os.path.exists(path):
        return []
    rows = []
    for b in load(path)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name, _, size = b["run_name"].partition("/")
        scale = {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]
        rows.append({"name": name, "bytes": int(size), "ns": b["cpu_time"] * scale,
                     "gbps": b.get("bytes_per_second", 0) / 1e9})
    return rows


# ---- one Wine's run ------------------------------------------------------------------

# Each Wine's figures are in OUT/RELEASE (measure --in-root), in this order.
RELEASES = ("bookworm", "trixie")


def optional(path):
    return load(path) if os.path.exists(path) else None


def wine_name(facts):
    """"Wine 8" from "wine-8.0 (Debian 8.0~repack-4)"."""
    found = re.match(r"wine-(\d+)", facts.get("wine", ""))
    return f"Wine {found.group(1)}" if found else f"Wine ({facts.get('debian', '?')})"


def load_samples(folder):
    """The load averages sampled through a run: [{time, phase, load1, ...}]."""
    path = os.path.join(folder, "load.csv")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [{"time": int(r["time"]), "phase": r["phase"], "load1": float(r["load1"]),
                 "load5": float(r["load5"]), "load15": float(r["load15"])}
                for r in csv.DictReader(f)]


def load_summary(samples):
    """Median, lowest and highest of the 1-minute load average, and the
    samples' count; None without samples."""
    if not samples:
        return None
    values = [s["load1"] for s in samples]
    return {"median": float(np.median(values)), "low": min(values), "high": max(values),
            "samples": len(values)}


def wine_run(out, release):
    """Everything one Wine's run left in OUT/RELEASE, or None if it left
    nothing there."""
    folder = os.path.join(out, release)
    facts = optional(os.path.join(folder, "wine.json"))
    if facts is None:
        return None
    return {
        "release": release, "wine": wine_name(facts), "facts": facts,
        "delays": delay_summary(delay_runs(folder)), "traces": trace_summary(folder),
        "cost": cost_summary(folder), "continuity": optional(os.path.join(folder, "continuity.json")),
        "continuity_cost": optional(os.path.join(folder, "continuity-cost.json")),
        "dense": optional(os.path.join(folder, "dense.json")), "memory": memory_summary(folder),
        "load": load_samples(folder), "phases": optional(os.path.join(folder, "phases.json")) or {},
    }


def when(seconds):
    return datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc)


# ---- the plot ---------------------------------------------------------------------

PROGRAM_COLOURS = (("tab:red", "tab:orange"), ("tab:purple", "tab:pink"))


def plot(runs, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, (left, right) = plt.subplots(1, 2, figsize=(12, 4.8), gridspec_kw={"width_ratios": [3, 2]})

    def cdf(axis, values, **kw):
        x = np.sort(values)
        axis.step(x, np.arange(1, len(x) + 1) / len(x), where="post", **kw)

    for i, run in enumerate(runs):
        colours = PROGRAM_COLOURS[i % len(PROGRAM_COLOURS)]
        for d in run["delays"]:
            if d["label"].startswith("program"):
                colour = colours[0] if d["label"].endswith("3") else colours[1]
                cdf(left, d["pooled"], color=colour,
                    label=f"{d['label']}, {run['wine']} (median {d['median']:.1f} ms)")
            elif i == 0:
                colour = "tab:blue" if "default" in d["label"] else "tab:green"
                cdf(left, d["pooled"], color=colour,
                    label=f"{d['label']} (median {d['median']:.1f} ms)")
        direct = run["traces"].get("direct")
        if direct and direct["result"]["onset_ms"]:
            x = direct["result"]["onset_ms"]
            cdf(left, x, color="grey", linestyle=":" if i == 0 else "-.",
                label=f"relay_trace direct, no pump, {run['wine']} (median {np.median(x):.1f} ms)")
    left.axvline(15, color="black", linestyle="--", linewidth=0.8)
    left.text(15.5, 0.5, "15 ms", fontsize=8)
    left.set_xscale("log")
    left.set_xlim(4, 400)
    ticks = [5, 7, 10, 15, 20, 30, 50, 100, 200, 300]
    left.set_xticks(ticks)
    left.set_xticklabels([str(t) for t in ticks])
    left.minorticks_off()
    left.set_xlabel("delay of a burst's first sound, input to output (ms, log scale)")
    left.set_ylabel("fraction of bursts")
    left.set_title("Onset delay, every repetition pooled")
    left.grid(True, which="both", alpha=0.3)
    if left.get_legend_handles_labels()[0]:
        left.legend(fontsize=7, loc="lower right")

    bins = np.arange(0, 260, 2.5)
    shown = [run for run in runs if run["continuity"]]
    for i, run in enumerate(shown):
        pieces = np.clip(np.array(run["continuity"]["program"]["piece_ms"]), 0, 257)
        right.hist(pieces, bins=bins, color=PROGRAM_COLOURS[i % 2][0], alpha=0.6,
                   label=f"program row 3, {run['wine']}")
    if shown:
        right.hist(np.clip(shown[0]["continuity"]["loopback_1ms"]["piece_ms"], 0, 257), bins=bins,
                   color="tab:green", alpha=0.6, label="loopback, latency_msec=1")
        right.set_yscale("log")
        right.set_xlabel("delay of each piece of sound that arrived (ms)")
        right.set_ylabel("pieces")
        right.set_title("Continuity runs: every piece")
        right.legend(fontsize=8)
        right.grid(True, alpha=0.3)
    fig.tight_layout()
    fig.savefig(path, dpi=110)


# ---- text -----------------------------------------------------------------------

CONTINUITY_OUTPUTS = (("program", "program row 3"), ("loopback", "loopback, default"),
                      ("loopback_1ms", "loopback, 1 ms"))


def continuity_table(results):
    """RESULTS: [(Wine's name, an analysis of the bursts)]: one column an
    output and Wine."""
    columns = [(wine, c, key, label) for wine, c in results for key, label in CONTINUITY_OUTPUTS]
    lines = ["| | " + " | ".join(f"{label}, {wine}" for wine, _, _, label in columns) + " |",
             "|---|" + "---:|" * len(columns)]
    for count in COUNTS:
        lines.append(f"| {count} | " + " | ".join(str(c[key][count]) for _, c, key, _ in columns)
                     + " |")
    lines.append("| sound lost (ms, all bursts) | " +
                 " | ".join(f"{c[key]['lost_ms']:.0f}" for _, c, key, _ in columns) + " |")
    lines.append("| sound played twice (ms) | " +
                 " | ".join(f"{c[key]['repeated_ms']:.0f}" for _, c, key, _ in columns) + " |")
    lines.append("| median onset delay (ms) | " +
                 " | ".join(fmt(float(np.median(c[key]["onset_ms"])) if c[key]["onset_ms"] else None)
                            for _, c, key, _ in columns) + " |")
    return lines


def each(runs, value, unit="", digits=1):
    """VALUE(run) under each Wine, as "1.0 ms under Wine 8; 2.0 ms under
    Wine 10"."""
    parts = []
    for run in runs:
        v = value(run)
        text = v if isinstance(v, str) else fmt(v, digits)
        parts.append(f"{text}{unit} under {run['wine']}")
    return "; ".join(parts)


def trace_log_value(run, mode, key):
    t = run["traces"].get(mode)
    return t["log"][key] if t and t["log"] else None


def trace_median(run, mode):
    t = run["traces"].get(mode)
    return float(np.median(t["result"]["onset_ms"])) if t and t["result"]["onset_ms"] else None


def cost_value(run, window, process):
    return ((run["cost"] or {}).get(window) or {}).get(process)


def pulse_extra(run, window):
    """The sound server's CPU in WINDOW beyond its CPU with nothing relaying."""
    alone = cost_value(run, "server_alone", "pulse")
    mine = cost_value(run, window, "pulse")
    return None if alone is None or mine is None else mine - alone


def delay_of(run, label):
    return next((d for d in run["delays"] if d["label"] == label), None)


def header(runs, programs):
    L = ["# Performance", ""]
    first = runs[0]["facts"]
    memory_gib = first["memory_kb"] / 1024 / 1024
    L += ["Measured with `bench/program/measure` (see its header for the options) under "
          + " and ".join(f"{run['wine']} ({run['facts']['wine']}, {run['facts']['debian']})"
                         for run in runs) +
          ", each in its own Debian root (`e2e/wine/root`, entered with `e2e/wine/enter`: the "
          "machine's own Wine plays no part), one after the other, on one machine: "
          f"{first['cores']} cores ({first['cpu']}), {memory_gib:.0f} GiB of memory, Linux "
          f"{first['kernel']}. Every figure below says which Wine it is from; the hot path is "
          "the host's alone.", "",
          "| | " + " | ".join(run["wine"] for run in runs) + " |",
          "|---|" + "---|" * len(runs),
          "| Wine | " + " | ".join(run["facts"]["wine"] for run in runs) + " |",
          "| sound server | " + " | ".join(f"PulseAudio {run['facts']['pulseaudio']}"
                                            for run in runs) + " |"]
    spans = []
    for run in runs:
        times = [t for p in run["phases"].values() for t in (p["started"], p["ended"])]
        spans.append(f"{when(min(times)):%Y-%m-%d %H:%M}–{when(max(times)):%H:%M} UTC "
                     f"({(max(times) - min(times)) / 60:.0f} min)" if times else "–")
    L.append("| measured | " + " | ".join(spans) + " |")
    loads = []
    for run in runs:
        s = load_summary(run["load"])
        loads.append(f"{s['median']:.1f} ({s['low']:.1f}–{s['high']:.1f}), {s['samples']} samples"
                     if s else "–")
    L += ["| 1-minute load average through the run: median (lowest–highest) | "
          + " | ".join(loads) + " |", ""]
    L += [f"The load averages are the whole machine's, sampled every {sampling(runs)} s through "
          "each Wine's run: this run's own rig and whatever else the machine was doing (other "
          f"builds and Wine tests shared it), on {first['cores']} cores. By phase (1-minute load "
          "average, median and highest; then the phase's length):", "",
          "| phase | " + " | ".join(run["wine"] for run in runs) + " |",
          "|---|" + "---:|" * len(runs)]
    for phase in ("delay", "trace", "cost", "continuity"):
        cells = []
        for run in runs:
            s = load_summary([x for x in run["load"] if x["phase"] == phase])
            took = run["phases"].get(phase)
            minutes = f"{(took['ended'] - took['started']) / 60:.1f} min" if took else "–"
            cells.append(f"{s['median']:.1f}, {s['high']:.1f}; {minutes}" if s else "–")
        L.append(f"| {phase} | " + " | ".join(cells) + " |")
    L.append("")
    if programs:
        L += [f"The program measured is the 64-bit build (`win64` preset) of the checkout; the tray "
              "with no device chosen is also measured for the program built from commit "
              f"{baseline_name(programs)}, before its pump timer ran only "
              "while it relays (see \"CPU\").", ""]
    L += ["Everything is measured in the private rig (`rig/`, with its probe), which runs all it "
          "starts at the sound server's priority: every device is a two-channel slice of one "
          "null sink, and one recording of its monitor holds the recording device (Mic_In, whose "
          "monitor is the default recording device) and every playback device on one sample "
          "clock. The program relays Mic_In to Cable_Out; at the same time module-loopback "
          "relays Mic_In to Loop_Std (default latency) and to Loop_Low (latency_msec=1). Delays "
          "are measured from Mic_In's own slice, so the rig's own path into the recording device "
          "is not in them; what remains is the relay, from the moment the sound is in the "
          "recording device to the moment it is in the playback device.", "",
          "The signal is bursts of noise, 50 ms long every 250 ms, each one different, so every "
          "piece of sound at an output is traced back to the samples of the input it came from "
          "(`e2e/tools/bursts.py`, the analyser the tests use too). Between bursts the input is "
          "silent, so the program's gate closes and its playback stops each time: the hardest "
          "case for the playback stream.", ""]
    return L


def baseline_name(programs):
    """The program before, as measure names it: its commit's short hash, or
    the file given."""
    return programs["baseline_commit"].split(" ")[0] or programs["baseline"]


def sampling(runs):
    gaps = [b["time"] - a["time"] for run in runs for a, b in zip(run["load"], run["load"][1:])]
    return f"{np.median(gaps):.0f}" if gaps else "–"


def delay_section(runs):
    if not any(run["delays"] for run in runs):
        return []
    L = ["## Delay", "",
         "Onset delay: from a burst's first sample in the input to its first sound at the "
         "output. Median of the per-run medians, with the lowest and highest run median, and the "
         "10th and 90th percentile of all bursts pooled; each relay against the loopbacks of the "
         "same Wine's run.", "",
         "| relay | Wine's run | runs | bursts | median (ms) | run medians (ms) | p10–p90 (ms) | "
         "× loopback default | × loopback 1 ms |",
         "|---|---|---:|---:|---:|---:|---:|---:|---:|"]
    for label, _, _ in SUBJECTS:
        for run in runs:
            d = delay_of(run, label)
            if not d:
                continue
            std = delay_of(run, "loopback, default latency")
            low = delay_of(run, "loopback, latency_msec=1")
            L.append(f"| {label} | {run['wine']} | {d['runs']} | {d['bursts']} | "
                     f"{d['median']:.1f} | {d['low']:.1f}–{d['high']:.1f} | "
                     f"{d['p10']:.1f}–{d['p90']:.1f} | "
                     f"{d['median'] / std['median']:.2f} | {d['median'] / low['median']:.2f} |")
    L += ["", "![Delay distributions](performance-delay.png)", ""]
    return L


def continuity_section(runs):
    L = []
    shown = [run for run in runs if run["continuity"]]
    if shown:
        L += ["## Continuity", "",
              "One run under each Wine ("
              + each(shown, lambda r: f"{r['continuity']['program']['bursts']} bursts, "
                     f"{continuity_minutes(r):.1f} minutes of recording,") +
              "), program at format row 3 and both loopbacks at once. A burst is *missing* when "
              "none of it arrived, *cut* when more than 2 ms of it never arrived, *doubled* when "
              "more than 2 ms of it arrived twice, *split* when it arrived in more than one piece "
              "(the output fell silent inside it), *late* when a piece of it arrived more than "
              "100 ms after its first piece. *Extra* pieces match no burst of the input; *specks* "
              "are pieces under 2 ms, too short to trace.", ""]
        L += continuity_table([(run["wine"], run["continuity"]) for run in shown])
        L.append("")
    dense = [run for run in runs if run["dense"]]
    if dense:
        L += ["The same with the gate held open: bursts 5 ms apart, so no recorded buffer is "
              "quiet, every block is played and the playback stream never runs dry, as with "
              "continuous loud sound ("
              + each(dense, lambda r: f"{r['dense']['program']['bursts']} bursts, 20 s,") + "):", ""]
        L += continuity_table([(run["wine"], run["dense"]) for run in dense])
        L.append("")
    return L


def continuity_minutes(run):
    cost = run["continuity_cost"]
    seconds = cost["seconds"] if cost else run["continuity"]["program"]["bursts"] * 0.25
    return seconds / 60


def cpu_section(runs, programs):
    shown = [run for run in runs if run["cost"]]
    if not shown:
        return []
    baseline = baseline_name(programs) if programs else "the baseline"
    seconds = sorted({int(w["seconds"]) for run in shown for w in run["cost"].values()})
    rows = [("program relaying, row 3", "ostrelle.exe (all threads)",
             lambda r: cost_value(r, "program_relaying", "program")),
            ("program relaying, row 3", "wineserver",
             lambda r: cost_value(r, "program_relaying", "wineserver")),
            ("program relaying, row 3", "PulseAudio, its two streams",
             lambda r: pulse_extra(r, "program_relaying")),
            ("tray, no device chosen: the program now", "ostrelle.exe",
             lambda r: cost_value(r, "program_idle", "program")),
            ("tray, no device chosen: the program now", "wineserver",
             lambda r: cost_value(r, "program_idle", "wineserver")),
            (f"tray, no device chosen: the program before ({baseline})", "ostrelle.exe",
             lambda r: cost_value(r, "program_idle_baseline", "program")),
            (f"tray, no device chosen: the program before ({baseline})", "wineserver",
             lambda r: cost_value(r, "program_idle_baseline", "wineserver")),
            ("loopback, default latency", "PulseAudio, the module",
             lambda r: pulse_extra(r, "loopback")),
            ("loopback, latency_msec=1", "PulseAudio, the module",
             lambda r: pulse_extra(r, "loopback_1ms")),
            ("nothing relaying", "PulseAudio", lambda r: cost_value(r, "server_alone", "pulse"))]
    L = ["## CPU", "",
         "CPU seconds per minute (user + system, from /proc/PID/stat), each over "
         f"{' or '.join(map(str, seconds))} s while the bursts play into Mic_In, all in one rig "
         "for each Wine, one window after the other. The sound server's share is its CPU in that "
         "window less its CPU with nothing relaying; wineserver is the rig's own Wine server, "
         "which serves only the program and Wine's idle helpers. The tray with no device chosen "
         f"is measured for the program now and for the program before ({baseline}), whose 5 ms "
         "pump timer ran from its first show for the whole session, in consecutive windows of "
         f"the same rig. The kernel counts CPU in ticks of {1000 // hz_of(shown)} ms: 0.00 is no "
         "tick in the window.", "",
         "| what | process | " + " | ".join(f"{run['wine']} (CPU s/min)" for run in shown) + " |",
         "|---|---|" + "---:|" * len(shown)]
    for what, process, value in rows:
        L.append(f"| {what} | {process} | " + " | ".join(fmt(value(run), 2) for run in shown) + " |")
    continued = [run for run in shown if run["continuity_cost"]]
    if continued:
        L.append("| continuity run, program | ostrelle.exe | " + " | ".join(
            fmt(per_minute(r["continuity_cost"]["program"], r["continuity_cost"]["hz"],
                           r["continuity_cost"]["seconds"]), 2) if r in continued else "–"
            for r in shown) + " |")
    L.append("")
    return L


def hz_of(runs):
    return next(w["hz"] for run in runs for w in run["cost"].values() if "hz" in w)


def memory_section(runs):
    shown = [run for run in runs if run["memory"]]
    if not shown:
        return []
    L = ["## Memory", "",
         "The program's memory sampled every 2 s through each continuity run ("
         + each(shown, lambda r: f"{r['memory']['samples']} samples, {r['memory']['seconds']} s")
         + f"), from {MEMORY_SETTLE_S} s after the start on (kB):", "",
         "| | Wine | first | last | lowest | highest | trend (kB/min) |",
         "|---|---|---:|---:|---:|---:|---:|"]
    for key, label in (("rss_kb", "resident (VmRSS)"), ("rss_anon_kb", "resident anonymous"),
                       ("private_kb", "private (clean + dirty)")):
        for run in shown:
            v = run["memory"][key]
            L.append(f"| {label} | {run['wine']} | {v['first']} | {v['last']} | {v['min']} | "
                     f"{v['max']} | {v['slope_kb_per_min']:+.1f} |")
    L.append("")
    return L


def hot_path_section(bench):
    if not bench:
        return []
    L = ["## Hot path", "",
         "`bench_relay` (Google Benchmark, host build, on this machine itself, no Wine; median of "
         "5 repetitions, CPU time). 320, 640 and 1280 bytes are one recorded buffer of the mono "
         "22050, stereo 22050 / mono 44100 and stereo 44100 formats. WholePath is what the "
         "capture callback and the pump do for one block: copy it into the queue, take it out, "
         "judge it and copy it into a slot.", "",
         "| benchmark | bytes | ns | GB/s |", "|---|---:|---:|---:|"]
    for b in bench:
        L.append(f"| {b['name']} | {b['bytes']} | {b['ns']:.1f} | {b['gbps']:.1f} |")
    whole = [b for b in bench if b["name"] == "WholePath" and b["bytes"] == 1280]
    if whole:
        share = whole[0]["ns"] * (44100 / 320) * 60 / 1e9
        L += ["", f"At 137.8 blocks a second (row 3) the whole path costs {share * 1000:.2f} ms "
              "of CPU per minute: the relay's own work is nothing beside what Wine and the sound "
              "server spend moving the sound."]
    L.append("")
    return L


def why_section(runs, bench):
    """Where the program's delay and breaks come from, with this run's figures
    under each Wine."""
    traced = [run for run in runs if run["traces"]]
    if not traced:
        return []
    L = ["## Why the program is behind the loopback", "",
         "`bench/program/relay_trace.cpp` runs the program's own relay code (the same start and "
         "stop, pump timer, queue, gate and slots, format row 3) with the relay's trace hook "
         "set, which logs the time of every step. It ran three ways under each Wine: *pump*, as "
         "the program, over the bursts above; *direct*, over the same bursts, with no pump "
         "timer: the pump runs in the capture callback the moment a buffer is queued (no wait "
         "for the pump: the least delay any relay on the wave interface can have here); "
         "*dense*, as the program, over bursts 5 ms apart, so the gate is held open, every "
         "block is played and the playback stream never runs dry.", "",
         "| relay_trace | Wine | onset delay median (ms) | split | late | cut | no free slot | "
         "age at write median / p90 (ms) | slot held median / p90 / max (ms) |",
         "|---|---|---:|---:|---:|---:|---:|---:|---:|"]
    for mode in ("pump", "direct", "dense"):
        for run in traced:
            if mode not in run["traces"]:
                continue
            r = run["traces"][mode]["result"]
            v = lambda key: trace_log_value(run, mode, key)  # noqa: E731
            L.append(f"| {mode} | {run['wine']} | {fmt(trace_median(run, mode))} | "
                     f"{r['split']}/{r['bursts']} | {r['late']} | {r['cut']} | "
                     f"{fmt(v('no_slot'), 0)} | {fmt(v('age_median'))} / {fmt(v('age_p90'))} | "
                     f"{fmt(v('hold_median'))} / {fmt(v('hold_p90'))} / {fmt(v('hold_max'))} |")
    L.append("")
    t = lambda mode, key: (lambda run: trace_log_value(run, mode, key))  # noqa: E731
    pct = lambda run: (100 * trace_log_value(run, "pump", "capture_pairs")  # noqa: E731
                       if trace_log_value(run, "pump", "capture_pairs") is not None else None)
    L += [f"- **The pump costs little.** A block waits {each(traced, t('pump', 'age_median'), ' ms')} "
          f"(median; 90th percentile {each(traced, t('pump', 'age_p90'), ' ms')}) from the capture "
          "callback to its write: less than one pump period. The pump wakes every "
          f"{each(traced, t('pump', 'pump_median'), ' ms', 2)} (median; 1st–99th percentile "
          + each(traced, lambda r: f"{fmt(trace_log_value(r, 'pump', 'pump_p1'), 2)}–"
                 f"{fmt(trace_log_value(r, 'pump', 'pump_p99'), 2)}", " ms") +
          f"; longest {each(traced, t('pump', 'pump_max'), ' ms')}). Playing from the callback "
          "directly gave a median onset delay of "
          f"{each(traced, lambda r: trace_median(r, 'direct'), ' ms')}; with the pump, "
          f"{each(traced, lambda r: trace_median(r, 'pump'), ' ms')}, in one run each; single runs of 38 bursts scatter by several ms (the program's own run medians: "
          + each(traced, lambda r: (f"{delay_of(r, 'program row 3')['low']:.1f}–"
                                    f"{delay_of(r, 'program row 3')['high']:.1f}")
                 if delay_of(r, "program row 3") else "–", " ms") +
          "), so the pump's share is the wait above, which the log measures block by block.",
          "- **Wine records in steps.** The 7.26 ms buffers reach the callback in clumps: "
          "some come less than 1 ms after the one before (" + each(traced, pct, " %", 0) +
          "), the rest a period apart (median "
          f"{each(traced, t('pump', 'capture_gap_median'), ' ms')}). "
          "Wine's audio client hands recorded sound over once per period, so a buffer's last "
          "sample waits up to a period more before anyone can see it.",
          f"- **Wine's playback stream holds the rest.** A slot comes back "
          f"{each(traced, t('pump', 'hold_median'), ' ms')} after its write (median; 90th "
          f"percentile {each(traced, t('pump', 'hold_p90'), ' ms')}). Because the gate writes only "
          "while there is sound, every burst starts a stream that had run dry: Wine plays the "
          "first buffer, runs dry again before the next period's buffers are in, and the sound "
          "server waits to refill before it plays on. That is the *split* count. The last "
          "buffer of a burst, written after such a stop, may be held until the next burst "
          "arrives and played with it, about 200 ms late: the *late* count. The *direct* runs "
          "show the same without the pump, and the loopback never lets its stream run dry."]
    dense = [run for run in traced if trace_log_value(run, "dense", "no_slot") is not None]
    if dense:
        dropped = any(trace_log_value(run, "dense", "no_slot") for run in dense)
        text = ("- **Five slots are not always enough under Wine.** " if dropped else
                "- **Five slots were enough in this run.** ")
        text += (f"With the stream never dry (*dense*) Wine holds a slot "
                 f"{each(dense, t('dense', 'hold_median'), ' ms')} "
                f"(median), at most {each(dense, t('dense', 'hold_max'), ' ms')}, while five "
                "slots hold 36.3 ms of sound; a block that finds no free slot is dropped ("
                + each(dense, lambda r: f"{trace_log_value(r, 'dense', 'no_slot')} of "
                       f"{trace_log_value(r, 'dense', 'writes') + trace_log_value(r, 'dense', 'no_slot')}")
                + ").")
        programs = [run for run in dense if run["dense"]]
        if programs:
            text += (" The program itself, with the gate held open, lost sound ("
                     + each(programs, lambda r: f"{r['dense']['program']['lost_ms']:.0f} ms of "
                            f"{r['dense']['program']['bursts'] * 50 / 1000:.1f} s of bursts, "
                            f"{r['dense']['program']['cut']} of "
                            f"{r['dense']['program']['bursts']} bursts cut,") + ").")
        if dropped:
            text += (" The slot count is part of the design; more slots (or a playback that "
                     "waits for a free one) would be the remedy, not tried here.")
        L.append(text)
    latency = [run for run in traced if "latency10" in run["traces"]]
    if latency:
        L.append("- **Much of the rest is the sound server's stream buffer that Wine asks for.** "
                 "The same program with `PULSE_LATENCY_MSEC=10` in its environment (libpulse "
                 "then asks for a 10 ms buffer, whatever Wine wanted) has an onset delay of "
                 + each(latency, lambda r: trace_median(r, "latency10"), " ms") + ", and splits "
                 + each(latency, lambda r: f"{r['traces']['latency10']['result']['split']} of "
                        f"{r['traces']['latency10']['result']['bursts']} bursts") +
                 ". That setting belongs to the user's sound system, not to the program.")
    costed = [run for run in traced if cost_value(run, "program_relaying", "program") is not None]
    whole = [b for b in bench if b["name"] == "WholePath" and b["bytes"] == 1280]
    if costed and whole:
        L.append("- **The CPU is Wine's.** Relaying, the program spends CPU seconds a minute ("
                 + each(costed, lambda r: cost_value(r, "program_relaying", "program"), " s", 2)
                 + "), and wineserver ("
                 + each(costed, lambda r: cost_value(r, "program_relaying", "wineserver"), " s", 2)
                 + "): the wave interface's threads, the pump's 200 wake-ups a second and the "
                 "events between them, while the relay's own work, "
                 f"{whole[0]['ns']:.0f} ns a block by `bench_relay`, is "
                 f"{whole[0]['ns'] * 137.8 * 60 / 1e6:.1f} ms a minute. In the tray with no "
                 "device chosen the program now spends "
                 + each(costed, lambda r: cost_value(r, "program_idle", "program"), " s", 2)
                 + " a minute (wineserver, with Wine's own helpers, "
                 + each(costed, lambda r: cost_value(r, "program_idle", "wineserver"), " s", 2)
                 + "), where the program before, whose pump ticked for nothing, spent "
                 + each(costed, lambda r: cost_value(r, "program_idle_baseline", "program"), " s", 2)
                 + " (wineserver "
                 + each(costed, lambda r: cost_value(r, "program_idle_baseline", "wineserver"),
                        " s", 2) + ").")
    for run in traced:
        prog3 = delay_of(run, "program row 3")
        age = trace_log_value(run, "pump", "age_median")
        std = delay_of(run, "loopback, default latency")
        if not prog3 or age is None or not std:
            continue
        rest = prog3["median"] - 7.26 - age
        L += ["", f"Under {run['wine']}, of the program's {prog3['median']:.1f} ms (row 3, median) "
              f"about 7.3 ms is its own recorded buffer, {age:.1f} ms the pump's wait, and the "
              f"remaining {rest:.0f} ms or so Wine's capture period and playback stream; even the "
              f"direct relay, with no pump at all, has a median of "
              f"{fmt(trace_median(run, 'direct'))} ms, and against the loopback at its default "
              f"latency the program is {std['median'] / prog3['median']:.1f} times faster."]
    L += ["", "So the 15 ms goal is out of reach for a wave-interface program under these Wines "
          "with their default buffering: nothing inside the program's own freedom (the pump's "
          "wake-ups, its thread, the copy) can take more than the pump's few milliseconds off. "
          "The loopback at latency_msec=1 is the sound server moving sound inside itself, with "
          "no client buffer and no period.", ""]
    return L


# ---- beside the previous run -----------------------------------------------------------

def key_figures(runs):
    """The figures a later run is compared with: {Wine: {figure: value}}."""
    figures = {}
    for run in runs:
        f = {}
        for label in ("program row 3", "program row 1"):
            d = delay_of(run, label)
            if d:
                f[f"onset delay median, {label} (ms)"] = round(d["median"], 1)
                f[f"onset delay p90, {label} (ms)"] = round(d["p90"], 1)
        for name, result in (("continuity", run["continuity"]), ("gate held open", run["dense"])):
            if result:
                p = result["program"]
                f[f"{name}: bursts / missing / cut / split / late"] = " / ".join(
                    str(p[k]) for k in ("bursts", "missing", "cut", "split", "late"))
                f[f"{name}: sound lost (ms)"] = round(p["lost_ms"])
        if trace_log_value(run, "dense", "no_slot") is not None:
            f["relay_trace dense: blocks with no free slot"] = (
                f"{trace_log_value(run, 'dense', 'no_slot')} of "
                f"{trace_log_value(run, 'dense', 'writes') + trace_log_value(run, 'dense', 'no_slot')}")
        for window, label in (("program_relaying", "relaying"), ("program_idle", "tray, no device")):
            for process in ("program", "wineserver"):
                v = cost_value(run, window, process)
                if v is not None:
                    f[f"CPU s/min {label}: {process}"] = round(v, 2)
        if run["memory"]:
            m = run["memory"]["rss_kb"]
            f["resident memory, first–last (kB)"] = f"{m['first']}–{m['last']}"
        figures[run["wine"]] = f
    return figures


def summary_record(runs):
    """What docs/performance.json keeps of this run for the next one."""
    first = runs[0]["facts"]
    times = [t for run in runs for p in run["phases"].values() for t in (p["started"], p["ended"])]
    return {"date": f"{when(min(times)):%Y-%m-%d}" if times else "",
            "machine": f"{first['cores']} cores, {first['cpu']}",
            "load": {run["wine"]: load_summary(run["load"]) for run in runs},
            "figures": key_figures(runs)}


def previous_section(previous, now):
    """The key figures beside those of the run before (PREVIOUS, the
    docs/performance.json this run replaces), Wine for Wine."""
    if not previous:
        return []
    L = ["## Beside the previous run", "",
         f"The previous run ({previous['date']}, {previous['machine']}) beside this one "
         f"({now['date']}, {now['machine']}), for each Wine both measured; the 1-minute load "
         "average's median through each run is in the last row. A figure that moved with the "
         "load moved with the machine, not the program.", "",
         "| figure | Wine | previous | now |", "|---|---|---:|---:|"]
    for wine, figures in now["figures"].items():
        before = previous["figures"].get(wine)
        if not before:
            continue
        for name, value in figures.items():
            if name in before:
                L.append(f"| {name} | {wine} | {before[name]} | {value} |")
        old, new = previous["load"].get(wine), now["load"].get(wine)
        if old and new:
            L.append(f"| 1-minute load average, median | {wine} | {old['median']:.1f} | "
                     f"{new['median']:.1f} |")
    L.append("")
    return L


def report(args):
    out = args.out
    runs = [run for run in (wine_run(out, release) for release in RELEASES) if run]
    if not runs:
        sys.exit(f"report: no Wine's run in {out} (measure writes OUT/RELEASE)")
    programs = optional(os.path.join(out, "programs", "programs.json"))
    bench = bench_summary(out)
    record = summary_record(runs)
    previous = None
    if args.docs:
        previous = optional(os.path.join(args.docs, "performance.json"))
    L = header(runs, programs)
    L += delay_section(runs)
    L += continuity_section(runs)
    L += cpu_section(runs, programs)
    L += memory_section(runs)
    L += hot_path_section(bench)
    L += why_section(runs, bench)
    L += previous_section(previous, record)
    text = "\n".join(L) + "\n"
    print(text)
    if args.docs:
        with open(os.path.join(args.docs, "performance.md"), "w") as f:
            f.write(text)
        with open(os.path.join(args.docs, "performance.json"), "w") as f:
            json.dump(record, f, indent=1, ensure_ascii=False)
            f.write("\n")
        plot(runs, os.path.join(args.docs, "performance-delay.png"))


def continuity_failures(out):
    """The test suite's continuity check of the figures in OUT: the lines that
    show them, and what failed (nothing when it passed)."""
    c = load(os.path.join(out, "continuity.json"))
    memory = memory_summary(out)
    lines = []
    for name in ("program", "loopback", "loopback_1ms"):
        r = c[name]
        onset = f"{np.median(r['onset_ms']):.1f}" if r["onset_ms"] else "-"
        lines.append(f"{name}: " + " ".join(f"{k} {r[k]}" for k in COUNTS) +
                     f" onset_median_ms {onset}")
    failures = []
    p = c["program"]
    if p["bursts"] < 10:
        failures.append(f"only {p['bursts']} bursts reached the recording device")
    if p["missing"]:
        failures.append(f"{p['missing']} bursts never reached the playback device")
    if p["doubled"]:
        failures.append(f"{p['doubled']} bursts were played twice")
    if p["extra"]:
        failures.append(f"{p['extra']} pieces of sound came from no burst")
    if c["loopback_1ms"]["missing"]:
        failures.append("the rig's own loopback lost a burst: the measurement is not sound")
    if memory:
        # Growth is judged on the resident and the anonymous memory, where a
        # leak shows. Private memory is not: a page of a DLL shared with
        # another Wine process counts as private once that process ends, so
        # it jumps by megabytes with nothing allocated.
        for key in ("rss_kb", "rss_anon_kb"):
            grow = memory[key]["max"] - memory[key]["first"]
            lines.append(f"memory {key}: first {memory[key]['first']} highest "
                         f"{memory[key]['max']} last {memory[key]['last']}")
            if grow > MEMORY_GROWTH_LIMIT_KB:
                failures.append(f"{key} grew by {grow} kB")
    else:
        failures.append("no memory samples of the program")
    if failures:
        lines.append("program's bursts not passed whole and once: " + json.dumps(p["problems"]))
        lines.append(f"program's sound from no burst, at (s): {p['extra_at_s']}")
    return lines, failures


def check(args):
    lines, failures = continuity_failures(args.out)
    print("\n".join(lines))
    for f in failures:
        print("FAIL:", f)
    print("ok" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    sub = p.add_subparsers(dest="command", required=True)
    r = sub.add_parser("report")
    r.add_argument("out")
    r.add_argument("--docs")
    c = sub.add_parser("check")
    c.add_argument("out")
    args = p.parse_args()
    if args.command == "report":
        report(args)
        return 0
    return check(args)


if __name__ == "__main__":
    sys.exit(main())
