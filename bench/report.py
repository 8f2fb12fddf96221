#!/usr/bin/env python3
"""Runs the benchmarks and prints the table: figure, value, floor, ratio, budget, verdict.

Every ratio is measured against its floor in the same run: the Google Benchmark figures run
interleaved in one process (medians of several repetitions), and the two start-up programs run
alternately as whole processes (medians of several runs), then once each under callgrind.
Benchmarks report; this script fails only when a program does not run.

    python3 bench/report.py BUILD_DIR SAMPLE_DATA_DIR [--runs N] [--repetitions N] [--markdown]
"""

import argparse
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run_benchmarks(program, repetitions):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run(
        [program, "--benchmark_format=json", f"--benchmark_repetitions={repetitions}",
         "--benchmark_enable_random_interleaving=true", "--benchmark_report_aggregates_only=true",
         "--benchmark_min_time=0.2"],
        env=env, check=True, capture_output=True, text=True).stdout
    data = json.loads(out)
    medians = {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            sys.exit(f"benchmark {b['name']} failed: {b.get('error_message')}")
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
            medians[b["run_name"]] = b["real_time"] * scale  # microseconds
    return medians, data.get("context", {})


def run_once(program, folder):
    """Wall time (ms) and peak resident memory (MiB) of one whole process."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    start = time.perf_counter()
    process = subprocess.Popen([program], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = (time.perf_counter() - start) * 1000
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"{program} ended with code {process.returncode}")
    return wall, usage.ru_maxrss / 1024


def instructions(program, folder):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", program],
                            cwd=folder, env=env, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"callgrind of {program} failed:\n{result.stderr[-2000:]}")
    match = re.search(r"Collected : (\d+)", result.stderr)
    if not match:
        sys.exit(f"no instruction count from callgrind for {program}")
    return int(match.group(1))


def startup(build, sample, runs):
    programs = {name: os.path.join(build, "bench", "startup_" + name) for name in ("console", "mainwindow", "text", "bare")}
    with tempfile.TemporaryDirectory(prefix="birzha-bench-") as folder:
        for name in os.listdir(sample):
            shutil.copy(os.path.join(sample, name), folder)
        # One unmeasured run of each warms the file cache.
        for program in programs.values():
            run_once(program, folder)
        measured = {name: [] for name in programs}
        for _ in range(runs):
            for name, program in programs.items():
                measured[name].append(run_once(program, folder))
        result = {}
        for name, samples in measured.items():
            result[name] = (statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples))
            result[name + "_ir"] = instructions(programs[name], folder)
    return result


def machine():
    cpu = ""
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    memory = ""
    try:
        with open("/proc/meminfo") as f:
            kib = int(f.readline().split()[1])
            memory = f"{kib / 1024 / 1024:.0f} GiB RAM"
    except (OSError, ValueError, IndexError):
        pass
    distro = ""
    try:
        with open("/etc/os-release") as f:
            for line in f:
                if line.startswith("PRETTY_NAME="):
                    distro = line.split("=", 1)[1].strip().strip('"')
    except OSError:
        pass
    return f"{cpu}, {os.cpu_count()} cores, {memory}, {distro}, kernel {platform.release()}"


def verdict(ratio, budget, stretch=None):
    if ratio <= (stretch if stretch is not None else budget):
        return "meets" + (" stretch" if stretch is not None else "")
    if ratio <= budget:
        return "meets"
    return "MISSED"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("sample")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--repetitions", type=int, default=9)
    parser.add_argument("--markdown", action="store_true")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    args.sample = os.path.abspath(args.sample)

    medians, context = run_benchmarks(os.path.join(args.build, "bench", "bench_birzha"), args.repetitions)
    start = startup(args.build, args.sample, args.runs)

    us = lambda v: f"{v:,.0f} µs" if v >= 100 else f"{v:.1f} µs"
    rows = []
    floor, value = medians["ReadSplit/1000"], medians["LoadOrders/1000"]
    rows.append(("loadOrders, 1000 orders", us(value), f"read + split into lines {us(floor)}",
                 f"{value / floor:.1f}×", "≤ 10× (stretch 6×)", verdict(value / floor, 10, 6)))
    floor, value = medians["JournalSplit/100000"], medians["ReadJournal/100000"]
    rows.append(("readJournal, 100 000 events", us(value), f"read + split into CSV fields {us(floor)}",
                 f"{value / floor:.1f}×", "well under 1 s", "pass" if value < 1e6 else "FAIL"))
    floor, value = medians["QSaveFile/1000"], medians["SaveOrders/1000"]
    rows.append(("saveOrders, 1000 orders", us(value), f"one QSaveFile of the same bytes {us(floor)}",
                 f"{value / floor:.2f}×", "none set", "reported"))
    activation = medians["Activation/1000"]
    rows.append(("main-window activation, 1000 orders + 2×200 bids", us(activation), "—", "—", "≤ 1,000 µs",
                 "meets" if activation <= 1000 else "MISSED"))
    load = medians["LoadOrders/1000"]
    rows.append(("  the same, as a multiple of loadOrders", us(activation), f"loadOrders {us(load)}",
                 f"{activation / load:.2f}×", "none set", "reported"))
    a10, a100, a1000 = medians["Activation/10"], medians["Activation/100"], medians["Activation/1000"]
    slope_low = (a100 - a10) / 90
    slope_high = (a1000 - a100) / 900
    growth = slope_high / slope_low if slope_low > 0 else float("inf")
    rows.append(("activation growth 10 → 100 → 1000 orders",
                 f"{us(a10)} → {us(a100)} → {us(a1000)}",
                 f"per order {slope_low:.2f} µs (10→100)", f"{growth:.2f}× per order (100→1000)",
                 "linear (≤ 2× per order)", "linear" if growth <= 2 else "MISSED"))
    (cw, cm), (bw, bm) = start["console"], start["bare"]
    rows.append(("start-up, wall time (median)", f"{cw:.0f} ms", f"bare Qt window {bw:.0f} ms", f"{cw / bw:.2f}×",
                 "≤ 1.5× (stretch 1.3×)", verdict(cw / bw, 1.5, 1.3)))
    rows.append(("start-up, peak memory (median)", f"{cm:.1f} MiB", f"bare Qt window {bm:.1f} MiB",
                 f"{cm / bm:.2f}×", "≤ 1.3×", verdict(cm / bm, 1.3)))
    ci, bi = start["console_ir"], start["bare_ir"]
    rows.append(("start-up, instructions (callgrind)", f"{ci / 1e6:,.1f} M", f"bare Qt window {bi / 1e6:,.1f} M",
                 f"{ci / bi:.2f}×", "≤ 3×", verdict(ci / bi, 3)))
    (mw, mm), mi = start["mainwindow"], start["mainwindow_ir"]
    rows.append(("  diagnostic: main window alone, no hidden windows",
                 f"{mw:.0f} ms, {mm:.1f} MiB, {mi / 1e6:,.1f} M", "bare Qt window",
                 f"{mw / bw:.2f}×, {mm / bm:.2f}×, {mi / bi:.2f}×", "—", "reported"))
    (tw, tm), ti = start["text"], start["text_ir"]
    rows.append(("  diagnostic: bare window with one line of text",
                 f"{tw:.0f} ms, {tm:.1f} MiB, {ti / 1e6:,.1f} M", "bare Qt window",
                 f"{tw / bw:.2f}×, {tm / bm:.2f}×, {ti / bi:.2f}×", "—", "reported"))

    header = ("figure", "value", "floor", "ratio", "budget", "verdict")
    print(f"Machine: {machine()}")
    print(f"Benchmark medians of {args.repetitions} interleaved repetitions; start-up medians of {args.runs} "
          f"alternating runs; Qt platform offscreen; load average at start {context.get('load_avg', ['?'])[0]}")
    print()
    if args.markdown:
        print("| " + " | ".join(header) + " |")
        print("|" + "---|" * len(header))
        for row in rows:
            print("| " + " | ".join(row) + " |")
    else:
        widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]
        for row in [header] + rows:
            print("  ".join(cell.ljust(widths[i]) for i, cell in enumerate(row)).rstrip())


if __name__ == "__main__":
    main()
