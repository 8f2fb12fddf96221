#!/usr/bin/env bash
# Static analysis (clang-tidy, the checks of .clang-tidy and core/.clang-tidy) of the console's own
# sources: every .cpp under core/, ui/, app/ and board/ and their folders (not tests, not generated files), in
# parallel, from the compile commands of a configured and built folder (default build/test, which
# the test command builds first). Exits non-zero on any finding.
#   bash scripts/tidy.sh [BUILD_FOLDER]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/test}
[ -f "$build/compile_commands.json" ] || { echo "no compile_commands.json in $build: build it first" >&2; exit 2; }
# g++'s warning options that clang does not know are no finding. The count of warnings clang-tidy
# generated and suppressed in Qt's and the system's headers is left out of the output: only findings
# in the console's own code are shown (and fail the run).
run-clang-tidy -quiet -p "$build" -j "$(nproc)" -extra-arg=-Wno-unknown-warning-option \
    "^$root/(core|ui|app|board)/([^/]+/)*[^/]+\.cpp\$" 2>&1 |
    sed -E 's/\x1b\[[0-9;]*m//g; /^clang-tidy(-[0-9]+)? /d; /^[0-9]+ warnings? generated\.$/d; /^Suppressed [0-9]+ warnings/d; /^Use -header-filter/d; /^$/d'
echo "clang-tidy: no findings"
