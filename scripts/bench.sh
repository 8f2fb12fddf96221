#!/usr/bin/env bash
# Builds the benchmarks in Release and prints the table: figure, time, instructions, floor, ratio,
# goal, verdict. Click to drawn runs on its own Xvfb + openbox, started and ended here (--no-x skips it).
# Benchmarks report; they never fail for a missed goal (only for a program that does not run).
#   bash scripts/bench.sh [--markdown] [--runs N] [--repetitions N] [--action-runs N] [--x-repetitions N] [--no-x]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/deps.sh"
birzha_require_packages "${BIRZHA_BUILD_PACKAGES[@]}" "${BIRZHA_BENCH_PACKAGES[@]}" "${BIRZHA_DESKTOP_PACKAGES[@]}"

build="$root/build/bench"
(cd "$root" && birzha_cmake --preset bench >/dev/null)
birzha_cmake --build "$build" --target bench_birzha bench_actions bench_summary startup_console startup_text startup_bare \
    bench_board -- -j"$(nproc)" >/dev/null
nice python3 "$root/bench/report.py" "$build" "$root/data/sample" "$@"
nice "$build/bench/bench_board"
