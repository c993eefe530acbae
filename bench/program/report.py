#!/usr/bin/python3
"""Turns the figures that bench/program/measure collected into a report.

  report.py report OUT [--docs DIR]   summary on stdout; with --docs, also
                                      DIR/performance.md and
                                      DIR/performance-delay.png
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
import platform
import re
import subprocess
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
        res[name]["seconds"] = w["seconds"]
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


# ---- machine ----------------------------------------------------------------------

def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break

    def version(*cmd):
        try:
            return subprocess.run(cmd, capture_output=True, text=True, check=False).stdout.strip()
        except OSError:
            return "unknown"
    return {"cores": os.cpu_count(), "cpu": model, "wine": version("/usr/lib/wine/wine64", "--version"),
            "pulse": version("pulseaudio", "--version"), "kernel": platform.release(),
            "load": os.getloadavg()}


# ---- the plot ---------------------------------------------------------------------

def plot(delays, traces, continuity, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, (left, right) = plt.subplots(1, 2, figsize=(12, 4.8), gridspec_kw={"width_ratios": [3, 2]})
    colours = {"program row 3": "tab:red", "program row 1": "tab:orange",
               "loopback, default latency": "tab:blue", "loopback, latency_msec=1": "tab:green"}
    for d in delays:
        x = np.sort(d["pooled"])
        left.step(x, np.arange(1, len(x) + 1) / len(x), where="post", color=colours[d["label"]],
                  label=f"{d['label']} (median {d['median']:.1f} ms)")
    if "direct" in traces and traces["direct"]["result"]["onset_ms"]:
        x = np.sort(traces["direct"]["result"]["onset_ms"])
        left.step(x, np.arange(1, len(x) + 1) / len(x), where="post", color="grey", linestyle=":",
                  label=f"relay_trace direct, no pump (median {np.median(x):.1f} ms)")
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
    left.legend(fontsize=8, loc="lower right")

    if continuity:
        r = continuity["program"]
        pieces = np.array(r["piece_ms"])
        bins = np.arange(0, 260, 2.5)
        right.hist(np.clip(pieces, 0, 257), bins=bins, color="tab:red", alpha=0.8,
                   label="program row 3")
        right.hist(np.clip(continuity["loopback_1ms"]["piece_ms"], 0, 257), bins=bins,
                   color="tab:green", alpha=0.8, label="loopback, latency_msec=1")
        right.set_yscale("log")
        right.set_xlabel("delay of each piece of sound that arrived (ms)")
        right.set_ylabel("pieces")
        right.set_title(f"Continuity run: {r['bursts']} bursts, every piece")
        right.legend(fontsize=8)
        right.grid(True, alpha=0.3)
    fig.tight_layout()
    fig.savefig(path, dpi=110)


# ---- text -----------------------------------------------------------------------

def continuity_table(c):
    names = [("program", "program row 3"), ("loopback", "loopback, default"),
             ("loopback_1ms", "loopback, 1 ms")]
    lines = ["| | " + " | ".join(n for _, n in names) + " |",
             "|---|" + "---:|" * len(names)]
    for key in COUNTS:
        lines.append(f"| {key} | " + " | ".join(str(c[k][key]) for k, _ in names) + " |")
    lines.append("| sound lost (ms, all bursts) | " +
                 " | ".join(f"{c[k]['lost_ms']:.0f}" for k, _ in names) + " |")
    lines.append("| sound played twice (ms) | " +
                 " | ".join(f"{c[k]['repeated_ms']:.0f}" for k, _ in names) + " |")
    lines.append("| median onset delay (ms) | " +
                 " | ".join(fmt(float(np.median(c[k]["onset_ms"])) if c[k]["onset_ms"] else None)
                            for k, _ in names) + " |")
    return lines


def report(args):
    out = args.out
    delays = delay_summary(delay_runs(out))
    traces = trace_summary(out)
    cost = cost_summary(out)
    cont_path = os.path.join(out, "continuity.json")
    continuity = load(cont_path) if os.path.exists(cont_path) else None
    cont_cost_path = os.path.join(out, "continuity-cost.json")
    cont_cost = load(cont_cost_path) if os.path.exists(cont_cost_path) else None
    dense_path = os.path.join(out, "dense.json")
    dense = load(dense_path) if os.path.exists(dense_path) else None
    memory = memory_summary(out)
    bench = bench_summary(out)
    m = machine()
    today = datetime.date.today().isoformat()

    by = {d["label"]: d for d in delays}
    L = []
    L += ["# Performance", "",
          "Measured with `bench/program/measure` (see its header for the options) on "
          f"{today}: {m['cores']} cores, {m['cpu']}, {m['wine']}, PulseAudio "
          f"{m['pulse'].split()[-1] if m['pulse'] else '?'}, Linux {m['kernel']}. The machine was "
          f"shared with other work (load average {m['load'][0]:.1f} at the end), so the CPU "
          "figures carry some noise.", "",
          "The program runs under Wine as the 64-bit build (`win64` preset). Everything is "
          "measured in the private rig (`rig/`, with its probe), which runs all it starts at "
          "the sound server's priority: every device is a two-channel "
          "slice of one null sink, and one recording of its monitor holds the recording device "
          "(Mic_In, whose monitor is the default recording device) and every playback device "
          "on one sample clock. The program relays Mic_In to Cable_Out; at the same time "
          "module-loopback relays Mic_In to Loop_Std (default latency) and to Loop_Low "
          "(latency_msec=1). Delays are measured from Mic_In's own slice, so the rig's own "
          "path into the recording device is not in them; what remains is the relay, from "
          "the moment the sound is in the recording device to the moment it is in the "
          "playback device.", "",
          "The signal is bursts of noise, 50 ms long every 250 ms, each one different, so "
          "every piece of sound at an output is traced back to the samples of the input it "
          "came from (`e2e/tools/bursts.py`, the analyser the tests use too). Between bursts the input is silent, so the "
          "program's gate closes and its playback stops each time: the hardest case for the "
          "playback stream.", ""]

    if delays:
        L += ["## Delay", "",
              "Onset delay: from a burst's first sample in the input to its first sound at "
              "the output. Median of the per-run medians, with the lowest and highest run "
              "median, and the 10th and 90th percentile of all bursts pooled.", "",
              "| relay | runs | bursts | median (ms) | run medians (ms) | p10–p90 (ms) | "
              "× loopback default | × loopback 1 ms |",
              "|---|---:|---:|---:|---:|---:|---:|---:|"]
        std = by.get("loopback, default latency")
        low = by.get("loopback, latency_msec=1")
        for d in delays:
            L.append(f"| {d['label']} | {d['runs']} | {d['bursts']} | {d['median']:.1f} | "
                     f"{d['low']:.1f}–{d['high']:.1f} | {d['p10']:.1f}–{d['p90']:.1f} | "
                     f"{d['median'] / std['median']:.2f} | {d['median'] / low['median']:.2f} |")
        L += ["", "![Delay distributions](performance-delay.png)", ""]

    if continuity:
        seconds = cont_cost["seconds"] if cont_cost else continuity["program"]["bursts"] * 0.25
        L += ["## Continuity", "",
              f"One run of {continuity['program']['bursts']} bursts ({seconds / 60:.1f} "
              "minutes of recording), program at format row 3 and both loopbacks at once. A burst is "
              "*missing* when none of it arrived, *cut* when more than 2 ms of it never "
              "arrived, *doubled* when more than 2 ms of it arrived twice, *split* when it "
              "arrived in more than one piece (the output fell silent inside it), *late* when "
              "a piece of it arrived more than 100 ms after its first piece. *Extra* pieces "
              "match no burst of the input; *specks* are pieces under 2 ms, too short to trace.",
              ""]
        L += continuity_table(continuity)
        L.append("")
    if dense:
        L += ["The same with the gate held open: bursts 5 ms apart, so no recorded "
              "buffer is quiet, every block is played and the playback stream never runs "
              f"dry, as with continuous loud sound ({dense['program']['bursts']} bursts, "
              "20 s):", ""]
        L += continuity_table(dense)
        L.append("")

    if cost:
        prog = cost.get("program_relaying", {})
        idle = cost.get("program_idle", {})
        alone = cost.get("server_alone", {})
        pulse_extra = lambda name: (cost[name]["pulse"] - alone["pulse"]) if name in cost else None
        L += ["## CPU", "",
              f"CPU seconds per minute (user + system, from /proc/PID/stat), each over "
              f"{int(prog.get('seconds', 0))} s while the bursts play into Mic_In. The sound "
              "server's share is its CPU in that window less its CPU with nothing relaying; "
              "wineserver is the rig's own Wine server, which serves only the program and "
              "Wine's idle helpers.", "",
              "| what | process | CPU s/min |", "|---|---|---:|",
              f"| program relaying, row 3 | ostrelle.exe (all threads) | {fmt(prog.get('program'), 2)} |",
              f"| program relaying, row 3 | wineserver | {fmt(prog.get('wineserver'), 2)} |",
              f"| program relaying, row 3 | PulseAudio, its two streams | {fmt(pulse_extra('program_relaying'), 2)} |",
              f"| program idle, no device chosen | ostrelle.exe | {fmt(idle.get('program'), 2)} |",
              f"| program idle, no device chosen | wineserver | {fmt(idle.get('wineserver'), 2)} |",
              f"| loopback, default latency | PulseAudio, the module | {fmt(pulse_extra('loopback'), 2)} |",
              f"| loopback, latency_msec=1 | PulseAudio, the module | {fmt(pulse_extra('loopback_1ms'), 2)} |",
              f"| nothing relaying | PulseAudio | {fmt(alone.get('pulse'), 2)} |"]
        if cont_cost:
            L.append(f"| continuity run ({cont_cost['seconds'] / 60:.0f} min), program | "
                     f"ostrelle.exe | {fmt(per_minute(cont_cost['program'], cont_cost['hz'], cont_cost['seconds']), 2)} |")
        L.append("")

    if memory:
        L += ["## Memory", "",
              f"The program's memory sampled every 2 s through the continuity run "
              f"({memory['samples']} samples, {memory['seconds']} s), from {MEMORY_SETTLE_S} s "
              "after the start on (kB):", "",
              "| | first | last | lowest | highest | trend (kB/min) |",
              "|---|---:|---:|---:|---:|---:|"]
        for key, label in (("rss_kb", "resident (VmRSS)"), ("rss_anon_kb", "resident anonymous"),
                           ("private_kb", "private (clean + dirty)")):
            v = memory[key]
            L.append(f"| {label} | {v['first']} | {v['last']} | {v['min']} | {v['max']} | "
                     f"{v['slope_kb_per_min']:+.1f} |")
        L.append("")

    if bench:
        L += ["## Hot path", "",
              "`bench_relay` (Google Benchmark, host build, median of 5 repetitions, CPU time). "
              "320, 640 and 1280 bytes are one recorded buffer of the mono 22050, "
              "stereo 22050 / mono 44100 and stereo 44100 formats. WholePath is what the "
              "capture callback and the pump do for one block: copy it into the queue, take "
              "it out, judge it and copy it into a slot.", "",
              "| benchmark | bytes | ns | GB/s |", "|---|---:|---:|---:|"]
        for b in bench:
            L.append(f"| {b['name']} | {b['bytes']} | {b['ns']:.1f} | {b['gbps']:.1f} |")
        whole = [b for b in bench if b["name"] == "WholePath" and b["bytes"] == 1280]
        if whole:
            share = whole[0]["ns"] * (44100 / 320) * 60 / 1e9
            L += ["", f"At 137.8 blocks a second (row 3) the whole path costs "
                  f"{share * 1000:.2f} ms of CPU per minute: the relay's own work is "
                  "nothing beside what Wine and the sound server spend moving the sound."]
        L.append("")

    L += why_section(by, traces, dense, cost, bench)

    text = "\n".join(L) + "\n"
    print(text)
    if args.docs:
        with open(os.path.join(args.docs, "performance.md"), "w") as f:
            f.write(text)
        plot(delays, traces, continuity, os.path.join(args.docs, "performance-delay.png"))


def why_section(by, traces, dense, cost, bench):
    """Where the program's delay and breaks come from, with this run's figures."""
    L = ["## Why the program is behind the loopback", ""]
    t = {k: v for k, v in traces.items()}
    med = lambda mode: (float(np.median(t[mode]["result"]["onset_ms"]))
                        if mode in t and t[mode]["result"]["onset_ms"] else None)
    log = lambda mode, key: t[mode]["log"][key] if mode in t and t[mode]["log"] else None
    L += ["`bench/program/relay_trace.cpp` runs the program's own relay code (the same "
          "start and stop, pump timer, queue, gate and slots, format row 3) with the relay's "
          "trace hook set, which logs the time of every step. It ran three ways: *pump*, as "
          "the program, over the bursts above; *direct*, over the same bursts, with no pump "
          "timer: the pump runs in the capture callback the moment a buffer is queued (no "
          "wait for the pump: the least delay any relay on the wave interface can have "
          "here); *dense*, as the program, over bursts 5 ms apart, so the gate is held open, "
          "every block is played and the playback stream never runs dry.", "",
          "| relay_trace | onset delay median (ms) | split | late | cut | no free slot | "
          "age at write median / p90 (ms) | slot held median / p90 / max (ms) |",
          "|---|---:|---:|---:|---:|---:|---:|---:|"]
    for mode in ("pump", "direct", "dense"):
        if mode not in t:
            continue
        r = t[mode]["result"]
        L.append(f"| {mode} | {fmt(med(mode))} | {r['split']}/{r['bursts']} | {r['late']} | "
                 f"{r['cut']} | {fmt(log(mode, 'no_slot'), 0)} | "
                 f"{fmt(log(mode, 'age_median'))} / {fmt(log(mode, 'age_p90'))} | "
                 f"{fmt(log(mode, 'hold_median'))} / {fmt(log(mode, 'hold_p90'))} / "
                 f"{fmt(log(mode, 'hold_max'))} |")
    L.append("")
    prog3 = by.get("program row 3", {}).get("median")
    row3 = by.get("program row 3")
    spread = f"{row3['low']:.1f}–{row3['high']:.1f} ms" if row3 else "–"
    L += [f"- **The pump costs little.** A block waits {fmt(log('pump', 'age_median'))} ms "
          f"(median; 90th percentile {fmt(log('pump', 'age_p90'))} ms) from the capture "
          "callback to its write: less than one pump period. The pump wakes every "
          f"{fmt(log('pump', 'pump_median'), 2)} ms (1st–99th percentile "
          f"{fmt(log('pump', 'pump_p1'), 2)}–{fmt(log('pump', 'pump_p99'), 2)} ms, longest "
          f"{fmt(log('pump', 'pump_max'))} ms): Wine's multimedia timer keeps its period well. "
          f"Playing from the callback directly gave {fmt(med('direct'))} ms against "
          f"{fmt(med('pump'))} ms with the pump in one run each; single runs of 38 bursts "
          f"scatter by several ms (the program's own runs: {spread}), so the pump's share "
          "is the wait above, which the log measures block by block.",
          f"- **Wine records in 10 ms steps.** The 7.26 ms buffers reach the callback in "
          f"clumps: {fmt(100 * log('pump', 'capture_pairs') if log('pump', 'capture_pairs') is not None else None, 0)} % "
          "of them come less than 1 ms after the one before, the rest "
          f"{fmt(log('pump', 'capture_gap_median'))} ms apart (median). Wine's audio client "
          "hands recorded sound over once per 10 ms period, so a buffer's last sample waits "
          "up to a period more before anyone can see it: about 7.3 ms for the buffer to "
          "fill plus 0–10 ms for the period.",
          f"- **Wine's playback stream holds the rest.** A slot comes back "
          f"{fmt(log('pump', 'hold_median'))} ms after its write (median, "
          f"{fmt(log('pump', 'hold_p90'))} ms at the 90th percentile). Because the gate "
          "writes only while there is sound, every burst starts a stream that had run dry: "
          "Wine plays the first buffer, runs dry again before the next period's buffers are "
          "in, and the sound server waits to refill before it plays on. That is the *split* "
          "count. The last buffer of a burst, written after such a stop, is held until the "
          "next burst arrives and is played with it, about 200 ms late: the *late* count. "
          "Both happen in *direct* too, without the pump, and hardly ever in "
          "*dense*, where the stream never runs dry; the loopback never lets its stream run "
          "dry either.",
          ]
    if "dense" in t and log("dense", "no_slot") is not None:
        text = (f"- **Five slots are not always enough under Wine.** With the stream never "
                f"dry (*dense*) Wine holds a slot {fmt(log('dense', 'hold_median'))} ms "
                f"(median), up to {fmt(log('dense', 'hold_max'))} ms, while five slots "
                f"hold 36.3 ms of sound: {log('dense', 'no_slot')} blocks of "
                f"{log('dense', 'writes') + log('dense', 'no_slot')} found no free slot and were "
                "dropped.")
        if dense:
            d = dense["program"]
            text += (f" The program itself, with the gate held open, lost "
                     f"{d['lost_ms']:.0f} ms of {d['bursts'] * 50 / 1000:.1f} s of bursts and "
                     f"cut {d['cut']} of {d['bursts']}.")
        text += (" The slot count is part of the design; more slots (or a playback that "
                 "waits for a free one) would be the remedy, not tried here.")
        L.append(text)
    if "latency10" in t:
        r = t["latency10"]["result"]
        L.append(f"- **Much of the rest is the sound server's stream buffer that Wine asks "
                 f"for.** The same program with `PULSE_LATENCY_MSEC=10` in its environment "
                 f"(libpulse then asks for a 10 ms buffer, whatever Wine wanted) has an onset "
                 f"delay of {fmt(med('latency10'))} ms, but splits {r['split']} of "
                 f"{r['bursts']} bursts and cuts {r['cut']}. That setting belongs to the "
                 "user's sound system, not to the program.")
    idle = (cost or {}).get("program_idle", {})
    alone = (cost or {}).get("server_alone", {}).get("pulse")
    pulse_extra = lambda name: (cost[name]["pulse"] - alone
                                if alone is not None and name in cost else None)
    relaying = (cost or {}).get("program_relaying", {})
    whole = [b for b in bench if b["name"] == "WholePath" and b["bytes"] == 1280]
    if idle.get("program") is not None and relaying.get("program") is not None and whole:
        per_tick = idle["program"] / (200 * 60) * 1e6
        L.append(f"- **The CPU is Wine's too.** Idle, with no device, the program spends "
                 f"{idle['program']:.2f} s a minute on 12000 pump ticks, about {per_tick:.0f} µs "
                 "a tick, and wineserver another "
                 f"{fmt(idle.get('wineserver'), 2)} s: each tick is the multimedia timer's "
                 "thread waking, an event signalled and a worker woken, and Wine 8 passes "
                 "every one of those through wineserver. Relaying adds the wave interface's "
                 f"threads (program {relaying['program']:.2f} s a minute in all), while the "
                 f"relay's own work, {whole[0]['ns']:.0f} ns a block by `bench_relay`, is "
                 f"{whole[0]['ns'] * 137.8 * 60 / 1e6:.1f} ms a minute. The loopback at its "
                 "default latency wakes a few times a second inside the sound server and costs "
                 f"it {fmt(pulse_extra('loopback'), 2)} s a minute; at 1 ms it costs "
                 f"{fmt(pulse_extra('loopback_1ms'), 2)} s, against "
                 f"{fmt(pulse_extra('program_relaying'), 2)} s for the program's two streams.")
    if prog3 is not None and log("pump", "age_median") is not None:
        rest = prog3 - 7.26 - 5.0 - log("pump", "age_median")
        L += ["",
              f"So of the program's {prog3:.1f} ms (row 3, median) about 7.3 ms is its own "
              "recorded buffer, about 5 ms on average Wine's capture period, "
              f"{log('pump', 'age_median'):.1f} ms the pump's wait, and the remaining "
              f"{rest:.0f} ms or so Wine's playback stream. The 15 ms goal is out of reach for "
              "a wave-interface program under this Wine with its default buffering: even "
              f"the direct relay, with no pump at all, has a median of {fmt(med('direct'))} ms. "
              "Nothing inside the program's own freedom (the pump's wake-ups, its thread, "
              "the copy) can take more than the pump's few milliseconds off. The loopback "
              "at latency_msec=1 is the sound server moving sound inside itself, with no "
              "client buffer and no period; against the loopback at its default latency "
              f"the program is {by['loopback, default latency']['median'] / prog3:.1f} times "
              "faster."]
    L.append("")
    return L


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
        for key in ("rss_kb", "private_kb"):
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
