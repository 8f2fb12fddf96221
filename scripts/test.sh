#!/usr/bin/env bash
# Builds the console and runs the whole test suite, then the quality gates:
#   0. every tracked C++ source is formatted as .clang-format says (clang-format --dry-run --Werror);
#   1. the suite in a normal Debug build (g++), with the benchmarks built beside it: headless
#      (offscreen), then the programs labelled x11, each on a desktop of its own (Xvfb + openbox,
#      scripts/xsession.sh) for what needs a window manager;
#   2. static analysis of the console's own sources (clang-tidy, scripts/tidy.sh) over that build;
#   3. the headless suite again built with AddressSanitizer + UndefinedBehaviorSanitizer (clang), where
#      any report stops the program and fails its test;
#   4. every fuzz target for a few seconds (scripts/fuzz.sh);
#   5. both programs built and the headless suite run on Debian 13 (Qt 6.8) in a system of its own
#      (scripts/debian13.sh; said and passed over where it cannot run: not root, no mirror);
#   6. with BIRZHA_PACKAGE_TEST=1 only (two more Release builds, which would take the command past its
#      time on a 2-core machine): the Debian package (tests/package.sh), built twice in two build
#      folders and byte-identical, lintian --pedantic clean, installed by dpkg into a throwaway root,
#      checked there and purged.
# Every build treats a compiler warning as an error. Exits non-zero on any failure. Build folders live
# under build/ (ignored by git).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/deps.sh"
birzha_require_packages "${BIRZHA_BUILD_PACKAGES[@]}" "${BIRZHA_CHECK_PACKAGES[@]}" "${BIRZHA_DESKTOP_PACKAGES[@]}" \
    "${BIRZHA_INSTALL_CHECK_PACKAGES[@]}" "${BIRZHA_BENCH_PACKAGES[@]}" "${BIRZHA_BROWSER_PACKAGES[@]}" \
    "${BIRZHA_PACKAGE_PACKAGES[@]}"

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== formatting (clang-format)"
# The tracked sources when this is a git checkout, else every source outside the build folders.
if sources=$(git -C "$root" ls-files -- '*.cpp' '*.h' 2>/dev/null) && [ -n "$sources" ]; then
    (cd "$root" && printf '%s\n' "$sources" | xargs clang-format --dry-run --Werror)
else
    (cd "$root" && find . -path ./build -prune -o -path ./work -prune -o \( -name '*.cpp' -o -name '*.h' \) -print |
        xargs clang-format --dry-run --Werror)
fi

echo "== test suite (Debug)"
build="$root/build/test"
# The benchmarks are built too (not run: scripts/bench.sh does that), so they keep up with the code.
(cd "$root" && birzha_cmake --preset debug >/dev/null && birzha_cmake --build --preset debug -- -j"$jobs")
(cd "$root" && ctest --preset debug -j"$jobs")
echo "== test suite (Debug, real X server with a window manager)"
(cd "$root" && ctest --preset x11 -j"$jobs")

echo "== static analysis (clang-tidy)"
bash "$root/scripts/tidy.sh" "$build"

echo "== test suite (AddressSanitizer + UndefinedBehaviorSanitizer)"
build="$root/build/asan"
(cd "$root" && birzha_cmake --preset asan >/dev/null && birzha_cmake --build --preset asan -- -j"$jobs")
(
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
    export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    cd "$root" && ctest --preset asan -j"$jobs"
)

echo "== fuzz targets (short run)"
bash "$root/scripts/fuzz.sh" "${BIRZHA_FUZZ_SECONDS:-5}"

echo "== Debian 13 (Qt 6.8): both programs and the headless suite"
passed13="$root/build/debian13-passed"
rm -f "$passed13"
BIRZHA_DEBIAN13_PASSED=$passed13 bash "$root/scripts/debian13.sh"

packaged=0
if [ "${BIRZHA_PACKAGE_TEST:-0}" = 1 ]; then
    echo "== Debian package: two builds identical, lintian, installed, purged (tests/package.sh)"
    bash "$root/tests/package.sh"
    packaged=1
else
    echo "== Debian package test not run: BIRZHA_PACKAGE_TEST=1 runs it (bash tests/package.sh alone does too)"
fi

# Every step above stops the script on its first failure, so reaching here means all passed.
suites=$(ctest --test-dir "$root/build/test" -N | sed -n 's/^Total Tests: *//p')
headless=$(ctest --test-dir "$root/build/test" -N -LE x11 | sed -n 's/^Total Tests: *//p')
targets=$(ls "$root"/fuzz/fuzz_*.cpp | wc -l)
debian13=$(cat "$passed13" 2>/dev/null || echo 0)
# Test programs (the headless ones twice: plain and sanitized, and once more on Debian 13 where that
# ran), fuzz targets and the package test where it ran.
echo "checks: $((suites + headless + debian13 + targets + packaged)) passed, 0 failed"
