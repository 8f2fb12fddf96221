#!/usr/bin/env bash
# Builds the console and runs the whole test suite headless; exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/deps.sh"
birzha_require_packages "${BIRZHA_BUILD_PACKAGES[@]}"

export QT_QPA_PLATFORM=offscreen
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
