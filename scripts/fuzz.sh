#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds each (default 10), one after another.
# Seeds come from fuzz/corpus/<target>; what a run discovers is kept in build/fuzz/corpus/<target>
# (reused by the next run), and an input that fails is written to build/fuzz/artifacts/.
# Exits non-zero when any target finds a crash, a hang, a leak or a sanitizer report.
#   bash scripts/fuzz.sh [SECONDS] [NAME...]      e.g. bash scripts/fuzz.sh 600 orders
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/deps.sh"
birzha_require_packages "${BIRZHA_BUILD_PACKAGES[@]}" "${BIRZHA_CHECK_PACKAGES[@]}"

seconds=${1:-10}
shift || true
targets=("$@")
# By default every target: each fuzz/fuzz_<name>.cpp is one (fuzz/CMakeLists.txt builds the same set).
if [ ${#targets[@]} -eq 0 ]; then
    for source in "$root"/fuzz/fuzz_*.cpp; do
        name=$(basename "$source" .cpp)
        targets+=("${name#fuzz_}")
    done
fi

# BIRZHA_FUZZ_BUILD picks another build folder (for example for a long run beside a short one).
build=${BIRZHA_FUZZ_BUILD:-"$root/build/fuzz"}
(cd "$root" && birzha_cmake --preset fuzz -B "$build" >/dev/null)
birzha_cmake --build "$build" --target fuzz_all -- -j"$(nproc)" >/dev/null

# The targets write their input into a data file at every run: a memory file system is much faster.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/artifacts"
failed=()
printf '%-12s %12s %10s %8s  %s\n' target executions "exec/s" corpus result
for target in "${targets[@]}"; do
    seeds="$root/fuzz/corpus/$target"
    work="$build/corpus/$target"
    log="$build/artifacts/$target.log"
    [ -d "$seeds" ] || { echo "no seed corpus for $target" >&2; exit 1; }
    mkdir -p "$work"
    status=0
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$target-" "$work" "$seeds" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    size=$(find "$work" -type f | wc -l)
    if [ "$status" -eq 0 ]; then
        result=ok
    else
        result="FAILED (exit $status), see $log"
        failed+=("$target")
    fi
    printf '%-12s %12s %10s %8s  %s\n' "$target" "${runs:-?}" "${rate:-?}" "$size" "$result"
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing found problems in: ${failed[*]}" >&2
    for target in "${failed[@]}"; do
        grep -E 'PROPERTY FAILED|ERROR: |SUMMARY: |runtime error|^  ' "$build/artifacts/$target.log" | head -20 >&2 || true
    done
    exit 1
fi
