#!/usr/bin/env python3
"""Runs the benchmarks and prints the table: figure, time, instructions, floor, ratio, goal, verdict.

Every ratio is measured against its floor in the same run: the Google Benchmark figures run
interleaved in one process (medians of several repetitions); the operator's actions run as whole
processes (bench_actions: medians of several offscreen runs, and once under callgrind, each action
collected alone); click to drawn runs on a real X server (Xvfb + openbox, started and ended here)
beside a bare Qt dialog; the start-up programs run alternately as whole processes (medians of several
runs), then once each under callgrind. Instruction counts repeat within a fraction of a percent;
times move with the machine's load. Benchmarks report; this script fails only when a program does
not run.

    python3 bench/report.py BUILD_DIR SAMPLE_DATA_DIR [--runs N] [--repetitions N] [--markdown] [--no-x]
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


def callgrind_actions(program, *extra):
    """Instruction count of every action of bench_actions, each collected alone."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory(prefix="birzha-callgrind-") as out:
        # Each thread counted apart: an action's count is that of the thread that ran it (the console's),
        # never the journal's reading on a thread of its own.
        result = subprocess.run(["nice", "valgrind", "--tool=callgrind", "--collect-atstart=no",
                                 "--separate-threads=yes", f"--callgrind-out-file={out}/cg.out", program, "ir",
                                 *extra],
                                env=env, capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit(f"callgrind of {program} failed:\n{result.stderr[-2000:]}")
        counts = {}
        for name in os.listdir(out):
            with open(os.path.join(out, name), errors="replace") as f:
                trigger, total = None, None
                for line in f:
                    prefix = "desc: Trigger: Client Request: "
                    if line.startswith(prefix):
                        trigger = line[len(prefix):].strip()
                    elif line.startswith(("summary:", "totals:")):
                        total = int(line.split()[1])
                        break
                if trigger and total is not None:
                    counts[trigger] = total
        return counts


def timed_actions(program, runs, *extra):
    """Median offscreen time (µs) of every action of bench_actions over several whole runs."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    samples = {}
    for _ in range(runs):
        out = subprocess.run([program, "time", *extra], env=env, check=True, capture_output=True,
                             text=True).stdout
        for line in out.splitlines():
            name, value = line.rsplit("\t", 1)
            samples.setdefault(name, []).append(float(value))
    return {name: statistics.median(v) for name, v in samples.items()}


def x_actions(program, repetitions):
    """Click to drawn (µs, medians) on a fresh Xvfb with openbox, which scripts/xsession.sh starts and
    ends around the run; None and the reason when it cannot run."""
    xsession = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "xsession.sh")
    result = subprocess.run(["bash", xsession, program, "x", str(repetitions)], capture_output=True, text=True)
    if result.returncode != 0:
        return None, f"not measured: {result.stderr.strip()[-300:]}"
    values = {}
    for line in result.stdout.splitlines():
        name, value = line.rsplit("\t", 1)
        values[name] = float(value)
    return values, "Xvfb + openbox"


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
    programs = {name: os.path.join(build, "bench", "startup_" + name) for name in ("console", "text", "bare")}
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


def journal_startups(build, sample, runs):
    """Start-up with journals of a busy game: instructions (callgrind), wall time and peak memory
    (medians), by the journal's length (the last run ended normally) and by the length of a crashed
    last run (the boards are put back). The journal is written afresh before every run."""
    console = os.path.join(build, "bench", "startup_console")
    actions = os.path.join(build, "bench", "bench_actions")
    cases = [("normal", n, 0) for n in (0, 1000, 10000, 100000)]
    cases += [("crash", 0, 100)] + [("crash", 90000, k) for k in (100, 1000, 10000)]
    result = {}
    with tempfile.TemporaryDirectory(prefix="birzha-bench-journal-") as folder, \
            tempfile.TemporaryDirectory(prefix="birzha-bench-made-") as store:
        for name in os.listdir(sample):
            shutil.copy(os.path.join(sample, name), folder)
        journal = os.path.join(folder, "jurnal.csv")
        for case in cases:
            _, history, crashed = case
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
            # The journal is kept in a file, never in this process: a child's peak memory counts this
            # process's own at the moment it was started (the kernel keeps the larger of the two).
            made = os.path.join(store, "jurnal.csv")
            with open(made, "wb") as f:
                if history or crashed:
                    subprocess.run([actions, "journal", str(history), str(crashed)], check=True, env=env,
                                   stdout=f, stderr=subprocess.DEVNULL)

            def fresh():
                shutil.copyfile(made, journal)
            fresh()
            run_once(console, folder)
            samples = []
            for _ in range(runs):
                fresh()
                samples.append(run_once(console, folder))
            fresh()
            ir = instructions(console, folder)
            result[case] = (statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples), ir)
        # Flushes to the disk during a start-up and its end, counted by strace.
        if shutil.which("strace"):
            with open(journal, "wb") as f:
                f.write(b"")
            with tempfile.NamedTemporaryFile(prefix="birzha-strace-") as trace:
                env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
                subprocess.run(["strace", "-f", "-qq", "-e", "trace=fsync,fdatasync,sync_file_range,syncfs",
                                "-o", trace.name, console], cwd=folder, env=env, check=True,
                               capture_output=True)
                with open(trace.name, errors="replace") as f:
                    calls = [line for line in f if re.search(r"\b(fsync|fdatasync|sync_file_range|syncfs)\(", line)]
                result["syncs"] = len(calls)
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
    parser.add_argument("--action-runs", type=int, default=5)
    parser.add_argument("--x-repetitions", type=int, default=11)
    parser.add_argument("--no-x", action="store_true", help="skip click to drawn on a real X server")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    args.sample = os.path.abspath(args.sample)

    # The benchmarks' windows keep their places in a configuration folder of their own, not in the
    # one of whoever runs them.
    config = tempfile.TemporaryDirectory(prefix="birzha-bench-config-")
    os.environ["XDG_CONFIG_HOME"] = config.name

    load_at_start = os.getloadavg()
    medians, context = run_benchmarks(os.path.join(args.build, "bench", "bench_birzha"), args.repetitions)
    actions_program = os.path.join(args.build, "bench", "bench_actions")
    times = timed_actions(actions_program, args.action_runs)
    irs = callgrind_actions(actions_program)
    if args.no_x:
        x, x_note = None, "not measured (--no-x)"
    else:
        x, x_note = x_actions(actions_program, args.x_repetitions)
    start = startup(args.build, args.sample, args.runs)
    journal_start = journal_startups(args.build, args.sample, max(3, args.runs // 3))

    us = lambda v: f"{v:,.0f} µs" if v >= 100 else f"{v:.1f} µs"
    ms = lambda v: f"{v / 1000:.1f} ms"
    mi = lambda v: f"{v / 1e6:,.2f} M"

    def ir(name):
        return irs.get(name)

    def goal(value, limit):
        return "meets" if value <= limit else "MISSED"

    rows = []

    # Reading and writing the order file.
    floor, value = medians["ReadSplit/1000"], medians["LoadOrders/1000"]
    rows.append(("loadOrders, 1000 orders", us(value), mi(ir("loadOrders 1000")),
                 f"read + split into lines {us(floor)}, {mi(ir('floor: read + split 1000'))}",
                 f"{value / floor:.1f}×", "≤ 3×", goal(value / floor, 3)))
    floor, value = medians["LoadOrders/1000"], medians["LoadOrdersCrowded/1000"]
    rows.append(("loadOrders, 1000 orders, 1000 other files in the folder", us(value),
                 mi(ir("loadOrders 1000, 1000 other files")), f"a folder of five {us(floor)}",
                 f"{value / floor:.2f}×", "≤ 1.1×", goal(value / floor, 1.1)))
    floor, value = medians["JournalSplit/100000"], medians["ReadJournal/100000"]
    rows.append(("readJournal, 100 000 events", us(value), "", f"read + split into CSV fields {us(floor)}",
                 f"{value / floor:.1f}×", "well under 1 s", "pass" if value < 1e6 else "missed"))
    floor, value = medians["QSaveFile/1000"], medians["SaveOrders/1000"]
    save_ir = ir("saveOrders 1000")
    rows.append(("saveOrders, 1000 orders", us(value), mi(save_ir),
                 f"the same bytes with one QSaveFile (fdatasync, rename) {us(floor)}, {mi(ir('floor: QSaveFile 1000'))}",
                 f"{value / floor:.2f}× (time, reported)", "≤ 2 M instructions", goal(save_ir, 2e6)))
    rows.append(("  of which ordersBytes (checking and encoding)", us(times["ordersBytes 1000"]),
                 mi(ir("ordersBytes 1000")), "—", "—", "—", "reported"))

    # The operator's actions (offscreen; the times are medians of whole runs).
    def action(label, name, limit=None):
        value = ir(name)
        rows.append((label, us(times[name]), mi(value), "—", "—",
                     f"≤ {limit / 1e6:g} M instructions" if limit else "none set",
                     goal(value, limit) if limit else "reported"))

    action("return to the main window, 1000 orders + 2×200 bids (handler + repaint)",
           "return from world prices (later)", 8e6)
    action("booked-orders window, 1000 orders, later opening (activation + paint)",
           "open later: booked orders (1000 orders)", 10e6)
    action("state-list window, 101 states, first opening", "open first: state list (101 states)", 10e6)
    action("booking the 1000th order (handler, file, return to the main window)", "booking the 1000th order")
    action("completing an order, 1000 orders (files, return to the booked-orders window)",
           "completing an order (1000 orders)")
    action("deleting an order, 1000 orders", "deleting an order (1000 orders)")
    kinds = ["withdrawal", "bid entry", "bid acceptance", "exchange purchase", "world prices", "price editor",
             "quotas", "summary", "booked orders (1000 orders)", "state list (101 states)", "order"]
    for kind in kinds:
        first = f"open first: {kind}" if f"open first: {kind}" in irs else f"open second: {kind}"
        later = f"open later: {kind}"
        limit = None if kind.startswith("booked orders") else 6e6
        rows.append((f"  {kind}: first opening → later opening", f"{us(times[first])} → {us(times[later])}",
                     f"{mi(ir(first))} → {mi(ir(later))}", "—", "—",
                     "later ≤ 6 M instructions" if limit else "(above)",
                     goal(ir(later), limit) if limit else "—"))
        back = f"return from {kind} (later)"
        if back in irs:
            rows.append((f"    return to the main window from it", us(times[back]), mi(ir(back)), "—", "—",
                         "≤ 8 M instructions", goal(ir(back), 8e6)))

    # Growth of the main window's activation with the orders on file (instruction counts repeat,
    # so the slope is no longer lost in the timing noise). The order book holds 1000 orders: a
    # file of 3000 is refused by the reader, so the steps are 10, 100 and 1000.
    a10, a100, a1000 = (ir(f"activation/{n}") for n in (10, 100, 1000))
    slope_low = (a100 - a10) / 90
    slope_high = (a1000 - a100) / 900
    growth = slope_high / slope_low if slope_low > 0 else float("inf")
    rows.append(("activation growth 10 → 100 → 1000 orders (instructions, handler + repaint)",
                 f"{us(times['activation/10'])} → {us(times['activation/100'])} → {us(times['activation/1000'])}",
                 f"{mi(a10)} → {mi(a100)} → {mi(a1000)}",
                 f"per order {slope_low:,.0f} (10→100)", f"{growth:.2f}× per order (100→1000)",
                 "linear (≤ 2× per order)", "linear" if growth <= 2 else "MISSED"))
    t10, t1000 = medians["Activation/10"], medians["Activation/1000"]
    rows.append(("  the handler alone (Google Benchmark, painting excluded), 10 → 1000 orders",
                 f"{us(t10)} → {us(t1000)}", "—", "—", "—", "≤ 1,000 µs at 1000", goal(t1000, 1000)))

    # Click to drawn on a real X server.
    if x is None:
        rows.append(("click to drawn on a real X server", "—", "—", "—", "—", "—", x_note))
    else:
        bare_open, bare_back = x["bare: open a dialog"], x["bare: return to the first dialog"]
        disk1, disk2 = x["floor: QSaveFile zakaz"], x["floor: QSaveFile zakaz + cena"]
        steps = [("return to the main window", "return to the main window", bare_back, 0),
                 ("opening the booked-orders window, 1000 orders", "opening the booked-orders window (1000 orders)",
                  bare_open, 0),
                 ("booking the 1000th order", "booking the 1000th order", bare_back, disk1),
                 ("completing an order, 1000 orders", "completing an order (1000 orders)", bare_back, disk2)]
        for label, name, bare, disk in steps:
            limit = 1.5 * bare + disk
            floor_text = f"bare Qt dialog {ms(bare)}" + (f" + disk {ms(disk)}" if disk else "")
            rows.append((f"click to drawn (X): {label}", ms(x[name]), "—", floor_text,
                         f"{x[name] / (bare + disk):.2f}×", "≤ 1.5 × bare + disk (time: reported)",
                         "reported (within)" if x[name] <= limit else "reported (over)"))

    # The game's summary on a long journal.
    summary_program = os.path.join(args.build, "bench", "bench_summary")
    summary_times = timed_actions(summary_program, args.action_runs)
    summary_times.update(timed_actions(summary_program, args.action_runs, "idle"))
    summary_irs = callgrind_actions(summary_program)
    summary_irs.update(callgrind_actions(summary_program, "idle"))
    for name in summary_times:
        if "read ahead at idle" in name:
            rows.append((name, us(summary_times[name]), mi(summary_irs[name]), "—", "—", "—", "reported"))
            continue
        if name.endswith("first opening"):
            # The console reads the history on its own thread from the main window's first painting; only
            # a console started without it (the tests, this benchmark) reads it here.
            rows.append((name + ", without the reading on its thread", us(summary_times[name]),
                         mi(summary_irs[name]), "—", "—", "—", "reported"))
            continue
        rows.append((name, us(summary_times[name]), mi(summary_irs[name]), "—", "—",
                     "≤ 0.2 s, ≤ 100 M instructions",
                     goal(summary_times[name], 2e5) if summary_irs[name] <= 1e8 else "MISSED"))

    # Start-up.
    (cw, cm), (bw, bm) = start["console"], start["bare"]
    ci, bi = start["console_ir"], start["bare_ir"]
    rows.append(("start-up, wall time (median)", f"{cw:.0f} ms", mi(ci), f"bare Qt window {bw:.0f} ms, {mi(bi)}",
                 f"{cw / bw:.2f}×", "(time: reported; the verdict stands on instructions)", "reported"))
    rows.append(("start-up, peak memory (median)", f"{cm:.1f} MiB", "—", f"bare Qt window {bm:.1f} MiB",
                 f"{cm / bm:.2f}×", "≤ 1.3×", verdict(cm / bm, 1.3)))
    rows.append(("start-up, instructions (callgrind)", "—", mi(ci), f"bare Qt window {mi(bi)}",
                 f"{ci / bi:.2f}×", "≤ 3×", verdict(ci / bi, 3)))
    (tw, tm), ti = start["text"], start["text_ir"]
    rows.append(("  diagnostic: bare window with one line of text",
                 f"{tw:.0f} ms, {tm:.1f} MiB", mi(ti), "bare Qt window",
                 f"{tw / bw:.2f}×, {tm / bm:.2f}×, {ti / bi:.2f}×", "—", "reported"))

    # The journal at any length: verdicts on instructions, times beside them.
    loaded = times.get("loadOrders 1000, first in the process")
    if loaded is not None:
        rows.append(("loadOrders, 1000 orders, first in the process (cold) → warm",
                     f"{us(loaded)} → {us(times['loadOrders 1000'])}",
                     f"{mi(ir('loadOrders 1000, first in the process'))} → {mi(ir('loadOrders 1000'))}",
                     "—", "—", "—", "reported"))
    sizes = (0, 1000, 10000, 100000)
    empty_ir = journal_start[("normal", 0, 0)][2]
    empty_mem = journal_start[("normal", 0, 0)][1]
    for n in sizes:
        wall, mem, value = journal_start[("normal", n, 0)]
        rows.append((f"start-up, journal of {n:,} events (last run ended normally)", f"{wall:.0f} ms, {mem:.1f} MiB",
                     mi(value), f"empty journal {mi(empty_ir)}", f"{value / empty_ir:.2f}×",
                     "≤ 1.1× the empty journal" if n else "—",
                     goal(value / empty_ir, 1.1) if n else "—"))
    big = journal_start[("normal", 100000, 0)]
    slope = (big[2] - journal_start[("normal", 1000, 0)][2]) / 99000
    rows.append(("  start-up slope 10³ → 10⁵ events; memory over the empty journal",
                 f"+{big[1] - empty_mem:.1f} MiB", f"{slope:,.1f} per event", "—", "—",
                 "≤ 1.1× at 10⁵ (flat), ≤ +2 MiB",
                 "flat" if big[2] <= 1.1 * empty_ir and big[1] - empty_mem <= 2 else "MISSED"))
    alone = journal_start[("crash", 0, 100)][2]
    crash = [journal_start[("crash", 90000, k)] for k in (100, 1000, 10000)]
    low = (crash[1][2] - crash[0][2]) / 900
    high = (crash[2][2] - crash[1][2]) / 9000
    rows.append(("start-up after a crash, run of 10² → 10³ → 10⁴ events after 9·10⁴ earlier events",
                 " → ".join(f"{c[0]:.0f} ms" for c in crash), " → ".join(mi(c[2]) for c in crash),
                 f"run of 10² with no history {mi(alone)}",
                 f"{crash[0][2] / alone:.2f}×; per run event {low:,.0f} → {high:,.0f}",
                 "≤ 1.1× without the history; linear in the run (≤ 2× per event)",
                 "grows with the run only" if crash[0][2] <= 1.1 * alone and high <= 2 * max(low, 1) else "MISSED"))
    if "syncs" in journal_start:
        rows.append(("flushes (fsync, fdatasync) during start-up and a normal end", "—", "—", "—",
                     str(journal_start["syncs"]), "≤ 2", goal(journal_start["syncs"], 2)))
    for n in sizes:
        floor_ir = ir(f"floor: read + memchr split journal/{n}")
        first = ir(f"journal window, first opening/{n}")
        rows.append((f"journal window, first opening, {n:,} events, read on the console's thread (a console started "
                     "without the reading ahead: tests)",
                     us(times[f"journal window, first opening/{n}"]), mi(first),
                     f"read + memchr split {us(times[f'floor: read + memchr split journal/{n}'])}, {mi(floor_ir)}",
                     f"+{mi(first - ir('journal window, first opening/0'))} over empty", "—", "reported"))
    # The console's thread alone, in a console that reads its history on a thread of its own from the main
    # window's first painting: a first opening while that reading is at work (held past half the file) and
    # once it has ended, against the same window over an empty journal.
    for what in ("journal window", "summary"):
        empty = ir(f"{what}, first opening, the journal read/0")
        if empty is None:
            continue
        rows.append((f"{what}, first opening, 0 events (console's thread)",
                     us(times[f"{what}, first opening, the journal read/0"]), mi(empty), "—", "—", "—", "floor"))
        for n in sizes[1:]:
            at_work = ir(f"{what}, first opening, the reading at work/{n}")
            read = ir(f"{what}, first opening, the journal read/{n}")
            done = ir(f"{what}, completing itself when the reading ends/{n}")
            rows.append((f"{what}, first opening while the history is read (past half), {n:,} events "
                         "(console's thread)",
                         us(times[f"{what}, first opening, the reading at work/{n}"]), mi(at_work),
                         f"empty journal {mi(empty)}", f"{at_work / empty:.2f}×",
                         "≤ 80 M at 10⁵" if n == 100000 else "—",
                         goal(at_work, 80e6) if n == 100000 else "reported"))
            rows.append((f"  then completing itself when the reading ends, {n:,} events (console's thread)", "—",
                         mi(done), "—", "—", "—", "reported"))
            rows.append((f"{what}, first opening once the history is read, {n:,} events (console's thread)",
                         us(times[f"{what}, first opening, the journal read/{n}"]), mi(read),
                         f"empty journal {mi(empty)}", f"{read / empty:.2f}×",
                         "≤ 80 M and ≤ 2× the empty journal at 10⁵" if n == 100000 else "—",
                         goal(read, min(80e6, 2 * empty)) if n == 100000 else "reported"))
    memory = {n: times.get(f"memory: journal window, first opening/{n}") for n in sizes}
    if None not in memory.values():
        over = (memory[100000] - memory[0]) / 1024
        rows.append(("  its peak memory: what the first opening adds, 0 → 10³ → 10⁴ → 10⁵ events",
                     " → ".join(f"+{memory[n] / 1024:.1f} MiB" for n in sizes), "—", "—",
                     f"+{over:.1f} MiB over empty at 10⁵", "≤ +30 MiB over empty at 10⁵", goal(over, 30)))
    later = [ir(f"journal window, later opening/{n}") for n in sizes]
    rows.append(("journal window, later opening, no new event, 0 → 10³ → 10⁴ → 10⁵ events",
                 " → ".join(us(times[f"journal window, later opening/{n}"]) for n in sizes),
                 " → ".join(mi(v) for v in later), "—", f"{later[3] / max(later[0], 1):.2f}× of the empty",
                 "≤ 5 M at 10⁵", goal(later[3], 5e6)))
    new = [ir(f"journal window, later opening, 10 new events/{n}") for n in sizes]
    rows.append(("journal window, later opening, 10 new events, 0 → 10³ → 10⁴ → 10⁵ events",
                 " → ".join(us(times[f"journal window, later opening, 10 new events/{n}"]) for n in sizes),
                 " → ".join(mi(v) for v in new), "—", f"{new[3] / max(new[1], 1):.2f}× of 10³",
                 "cost in the new events only (≤ 1.2× of 10³ at 10⁵)", goal(new[3] / max(new[1], 1), 1.2)))

    header = ("figure", "time", "instructions", "floor", "ratio", "goal", "verdict")
    load_at_end = os.getloadavg()
    print(f"Machine: {machine()}")
    print(f"Load average (1 min) {load_at_start[0]:.2f} at the start, {load_at_end[0]:.2f} at the end")
    print(f"Benchmark medians of {args.repetitions} interleaved repetitions; actions: medians of {args.action_runs} "
          f"offscreen runs, instructions from one callgrind run; click to drawn: medians of {args.x_repetitions} "
          f"({x_note}); start-up medians of {args.runs} alternating runs")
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
