#!/usr/bin/env bash
# Builds the Debian package of the console and checks it with lintian:
#   bash scripts/package.sh        → birzha_<version>_<architecture>.deb in the checkout's root
# A Release build (build/package) with Debian's own build flags, installed under /usr and packed by
# CPack's DEB generator; the dependencies come from the program's shared libraries (dpkg-shlibdeps).
# Install it with: sudo apt-get install ./birzha_<version>_<architecture>.deb
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/deps.sh"
birzha_require_packages "${BIRZHA_BUILD_PACKAGES[@]}" "${BIRZHA_PACKAGE_PACKAGES[@]}"

build="$root/build/package"
# Hardening and optimisation as a Debian build of the package would have them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
(cd "$root" && birzha_cmake --preset package -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null)
birzha_cmake --build "$build" -- -j"$(nproc)"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB) >/dev/null

debs=("$build"/package/birzha_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "CPack made no single package in $build/package" >&2; exit 1; }
deb="$root/$(basename "${debs[0]}")"
cp "${debs[0]}" "$deb"
echo "Package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends
echo "lintian:"
# lintian fails on an error; warnings and notes are shown.
lintian --fail-on error --info "$deb"
echo "lintian: no errors"
