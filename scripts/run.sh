#!/usr/bin/env bash
# Builds the console in Release and starts it in a working folder (default: work/ in the checkout,
# or the folder given as the first argument). A folder with none of the five data files gets the
# sample files first.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/deps.sh"
birzha_require_packages "${BIRZHA_BUILD_PACKAGES[@]}"

(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release)

folder=${1:-"$root/work"}
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
# The program names its data files itself (one a line), so this list never drifts from it.
held=
while IFS= read -r name; do
    if [ -n "$(find "$folder" -maxdepth 1 -type f -iname "$name" -print -quit)" ]; then held=yes; fi
done < <("$root/build/release/app/birzha" --data-files)
if [ -z "$held" ]; then
    cp "$root"/data/sample/* "$folder"/
    echo "Sample data copied into $folder"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display to show the console on; run it under Xvfb instead: xvfb-run -a bash scripts/run.sh${1:+ $1}" >&2
    exit 1
fi
exec "$root/build/release/app/birzha" "$folder"
