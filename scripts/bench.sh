#!/usr/bin/env bash
# Builds the benchmarks in Release and prints the table: figure, value, floor, ratio, budget, verdict.
# Benchmarks report; they never fail for a missed budget (only for a program that does not run).
#   bash scripts/bench.sh [--markdown] [--runs N] [--repetitions N]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/deps.sh"
birzha_require_packages "${BIRZHA_BUILD_PACKAGES[@]}" "${BIRZHA_BENCH_PACKAGES[@]}" python3

build="$root/build/bench"
birzha_cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBIRZHA_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
birzha_cmake --build "$build" --target bench_birzha startup_console startup_mainwindow startup_text startup_bare -- -j"$(nproc)" >/dev/null
python3 "$root/bench/report.py" "$build" "$root/data/sample" "$@"
