#!/usr/bin/env bash
# Builds both programs and runs the headless test suite on Debian 13 (trixie, Qt 6.8), in a Debian 13
# system of its own made with debootstrap from the Debian mirror this machine's apt already uses. The
# system lives outside the checkout, in BIRZHA_CACHE (default /var/cache/birzha)/debian13, and is
# reused when it is there; so are its build folder and its compiler cache, so a later run rebuilds
# only what changed. The checkout is seen inside, read-only, at /src.
# Where it cannot run (not root, no Debian mirror in apt's sources, the mirror out of reach) it says
# why and exits 0, so that the rest of the test command goes on; a failing build or test exits 1.
# When BIRZHA_DEBIAN13_PASSED names a file, the number of test programs that passed is written there.
#   bash scripts/debian13.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/deps.sh"

cache=${BIRZHA_CACHE:-/var/cache/birzha}
system="$cache/debian13"
suite=trixie

cannot() {
    echo "Debian 13 check not run: $*"
    exit 0
}

[ "$(id -u)" -eq 0 ] || cannot "making and entering its system needs root"
# The first Debian archive apt reads from (not the security archive), from either form of sources.
mirror=$( (
    grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{ for (i = 2; i <= NF; ++i) print $i }'
    grep -hs '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list | awk '{ print ($2 ~ /^\[/ ? $3 : $2) }'
) | grep -v -- '-security' | grep -E '^(https?|file)://' | head -1 || true)
[ -n "$mirror" ] || cannot "apt's sources name no Debian mirror"
(birzha_require_packages debootstrap) || cannot "debootstrap could not be installed"

# A system whose making did not finish is made again; the mark is written last.
ready="$system/.birzha-ready"
if [ ! -e "$ready" ]; then
    rm -rf "$system"
    mkdir -p "$cache"
    echo "Making the Debian 13 system in $system from $mirror"
    if ! debootstrap --variant=minbase "$suite" "$system" "$mirror" >"$cache/debootstrap.log" 2>&1; then
        tail -5 "$cache/debootstrap.log"
        rm -rf "$system"
        cannot "debootstrap could not make the system from $mirror (its log: $cache/debootstrap.log)"
    fi
    touch "$ready"
fi

# What runs inside: the packages by the release's own names (the same deps.sh, read there), then the
# build and the suite. The build folder and ccache's cache stay in the system for the next run.
inside=$(
    cat <<'EOF'
set -euo pipefail
export LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
source /src/scripts/deps.sh
step=$1
if [ "$step" = packages ]; then
    birzha_require_packages "${BIRZHA_BUILD_PACKAGES[@]}" ccache poppler-utils "${BIRZHA_INSTALL_CHECK_PACKAGES[@]}"
    . /etc/os-release
    echo "$PRETTY_NAME: Qt $(dpkg-query -W -f='${Version}' qt6-base-dev), $(g++ --version | head -1), $(cmake --version | head -1)"
    exit 0
fi
export CCACHE_DIR=/var/cache/birzha-ccache CCACHE_BASEDIR=/src CCACHE_MAXSIZE=2G
if [ "$step" = build ]; then
    # No sanitizers and no benchmarks: the programs and the test programs in a Debug build.
    cmake -S /src -B /build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
    ccache --zero-stats >/dev/null
    cmake --build /build -- -j"$(nproc)"
    ccache --show-stats | grep -E 'Hits|Misses' | head -2 || true
else
    # The programs that need a real desktop (label x11) are left to the main suite.
    # A test whose tools are missing here is skipped (code 77) and not counted as passed.
    rm -f /build/headless-passed
    ctest --test-dir /build -LE x11 -j"$(nproc)" --output-on-failure | tee /build/headless.log
    grep -c '^ *[0-9]*/[0-9]* Test *#[0-9]*: .* Passed ' /build/headless.log >/build/headless-passed
fi
EOF
)

# Every mount is made in a mount namespace of this script's own, so all of them go when it ends,
# however it ends.
enter() {
    # shellcheck disable=SC2016 # expanded by the inner shell
    unshare --mount --propagation private bash -c '
        set -e
        system=$1 src=$2
        shift 2
        mount -t proc proc "$system/proc"
        mount --rbind /dev "$system/dev"
        mount --rbind /sys "$system/sys"
        mount -t tmpfs tmpfs "$system/tmp"
        mkdir -p "$system/src"
        mount --bind "$src" "$system/src"
        mount -o remount,bind,ro "$system/src"
        cp /etc/resolv.conf "$system/etc/resolv.conf"
        exec chroot "$system" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"
    ' enter "$system" "$root" "$@"
}

echo "== Debian 13 (in $system)"
enter bash -c "$inside" inside packages
# The build holds the same lock as the machine's other builds (BIRZHA_BUILD_LOCK), the tests do not.
if [ -n "${BIRZHA_BUILD_LOCK:-}" ]; then
    exec {lock}>>"$BIRZHA_BUILD_LOCK"
    flock "$lock"
fi
enter bash -c "$inside" inside build
if [ -n "${lock:-}" ]; then
    flock -u "$lock"
    exec {lock}>&-
fi
enter bash -c "$inside" inside test
# For the test command's count: how many test programs passed here.
if [ -n "${BIRZHA_DEBIAN13_PASSED:-}" ]; then
    cp "$system/build/headless-passed" "$BIRZHA_DEBIAN13_PASSED"
fi
