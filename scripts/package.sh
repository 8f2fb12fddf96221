#!/usr/bin/env bash
# Builds the Debian package of the console and checks it with lintian:
#   bash scripts/package.sh [BUILD_DIR [OUT_DIR]]
#     → birzha_<version>_<architecture>.deb in OUT_DIR (the checkout's root by default), built in
#       BUILD_DIR (build/package by default)
# A Release build with Debian's own build flags, installed under /usr and packed by CPack's DEB
# generator; the dependencies come from the program's shared libraries (dpkg-shlibdeps).
# The package is reproducible: built twice from one commit, in any two build folders, it is the same
# file byte for byte (tests/package.sh checks that). Every time in it is the last commit's
# (SOURCE_DATE_EPOCH), no path of the build folder reaches the programs, and the compiled-in
# resources carry that time, not their files' own.
# lintian --pedantic then checks it: any error or warning fails; BIRZHA_LINTIAN=0 leaves it out.
# Install it with: sudo apt-get install ./birzha_<version>_<architecture>.deb
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/deps.sh"
birzha_require_packages "${BIRZHA_BUILD_PACKAGES[@]}" "${BIRZHA_PACKAGE_PACKAGES[@]}"

build=$(realpath -m "${1:-$root/build/package}")
out=$(realpath -m "${2:-$root}")
mkdir -p "$build" "$out"

# The time of the package: the last commit's, or, outside a git checkout (a source tarball), the
# newest changelog entry's; a SOURCE_DATE_EPOCH given by the caller wins. CPack stamps the archive's
# members with it, gzip and rcc (which otherwise writes each resource's file time into the program)
# take it too.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) ||
        SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$root/dist/changelog" -S Timestamp)
fi
export SOURCE_DATE_EPOCH QT_RCC_SOURCE_DATE_OVERRIDE=$SOURCE_DATE_EPOCH
echo "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T UTC'))"

# Hardening and optimisation as a Debian build of the package would have them. dpkg-buildflags maps
# the folder it runs in to "." in file names the compiler records; the build folder is mapped too (to
# one name, whatever folder it is), given last so that it wins for the files generated in it.
# Without debug information (-g): the programs are stripped and no debug package is made, and the
# debug information would still reach the build id, which is a hash of the unstripped program: moc
# includes each header by its path relative to the build folder, so two build folders at different
# depths gave two build ids.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g
cxxflags="$(cd "$root" && dpkg-buildflags --get CPPFLAGS) $(cd "$root" && dpkg-buildflags --get CXXFLAGS)"
cxxflags+=" -ffile-prefix-map=$build=build"
ldflags=$(cd "$root" && dpkg-buildflags --get LDFLAGS)
(cd "$root" && birzha_cmake --preset package -B "$build" \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null)
# Built from clean: an earlier build's generated files (the resources rcc wrote with an earlier
# commit's time) are never reused. With a compiler cache the unchanged sources cost little.
birzha_cmake --build "$build" --clean-first -- -j"$(nproc)"
rm -rf "$build/package"
# The files' permissions come from the install rules, never from the umask of whoever builds.
(cd "$build" && umask 022 && cpack -G DEB) >/dev/null

debs=("$build"/package/birzha_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "CPack made no single package in $build/package" >&2; exit 1; }
deb="$out/$(basename "${debs[0]}")"
cp "${debs[0]}" "$deb"
echo "Package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends
sha256sum "$deb"
[ "${BIRZHA_LINTIAN:-1}" = 0 ] && exit 0
echo "lintian --pedantic:"
# Any error or warning fails; notes, pedantic and experimental tags are shown (there are none today).
lintian --pedantic --info --display-experimental --fail-on error,warning "$deb"
echo "lintian: no errors or warnings"
