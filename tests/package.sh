#!/usr/bin/env bash
# The Debian package as a packager and an installer meet it:
#   bash tests/package.sh
# 1. scripts/package.sh builds it in build/package and lintian --pedantic finds no error or warning;
# 2. it is built again in a second build folder (build/package-again) and the two .deb files are the
#    same byte for byte (else diffoscope, when installed, says where they differ);
# 3. dpkg installs it into a throwaway root of its own (--root: its own database, nothing of this
#    machine's installation touched; the dependencies are this machine's, so they are not checked
#    against the empty database) and tests/install.sh checks the installed tree: exactly the expected
#    files, the desktop entry, the AppStream metadata validated pedantically, both manual pages in
#    both languages rendered and not blank, the icons, and the installed programs run;
# 4. dpkg purges it from that root and leaves no file behind.
# Builds run under the lock of scripts/deps.sh (BIRZHA_BUILD_LOCK) when one is named.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
started=$SECONDS

version=$(sed -n 's/^project(birzha VERSION \([^ ]*\) .*/\1/p' "$root/CMakeLists.txt")
id=$(sed -n 's/^set(BIRZHA_APP_ID "\(.*\)")$/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] && [ -n "$id" ] || fail "no project version or application id in CMakeLists.txt"

# One time for both builds, as scripts/package.sh takes it: the last commit's, or the newest
# changelog entry's outside a git checkout (a commit made while the test runs changes neither build).
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) ||
        SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$root/dist/changelog" -S Timestamp)
fi
export SOURCE_DATE_EPOCH

echo "== package, built in build/package, lintian --pedantic"
bash "$root/scripts/package.sh" "$root/build/package" "$work/first"
echo "== package again, built in build/package-again"
BIRZHA_LINTIAN=0 bash "$root/scripts/package.sh" "$root/build/package-again" "$work/second"
debs=("$work"/first/birzha_*.deb)
deb=${debs[0]}
again="$work/second/$(basename "$deb")"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
if ! cmp "$deb" "$again"; then
    if command -v diffoscope >/dev/null; then
        diffoscope --text - "$deb" "$again" | head -200 >&2 || true
    fi
    fail "two builds of one commit differ"
fi
echo "two builds in two build folders: byte-identical ($(stat -c %s "$deb") bytes)"

echo "== installed by dpkg into a root of its own"
target="$work/root"
mkdir -p "$target/var/lib/dpkg/info" "$target/var/lib/dpkg/updates" "$target/var/log"
touch "$target/var/lib/dpkg/status"
# Every file of the package, whatever this machine's dpkg configuration leaves out (some images drop
# manual pages and documents with path-exclude).
installer=(dpkg --root="$target" --log="$target/var/log/dpkg.log" --path-include='*')
"${installer[@]}" --force-depends --install "$deb" >/dev/null 2>"$work/dpkg.err" ||
    { cat "$work/dpkg.err" >&2; fail "dpkg --install"; }
# The only complaint allowed is the dependencies missing from the empty database.
if grep -v -e 'depends on' -e 'dependency problems' -e 'not installed' -e 'warning: ignoring' "$work/dpkg.err" | grep -q .; then
    cat "$work/dpkg.err" >&2
    fail "dpkg --install said more than the missing dependencies"
fi
status=$("${installer[@]}" --status birzha | sed -n 's/^Status: //p')
[ "$status" = "install ok installed" ] || fail "the package's status is '$status'"
listed=$("${installer[@]}" --listfiles birzha | sed 's|^/||' | while read -r f; do [ -d "$target/$f" ] || echo "$f"; done | sort)
found=$(cd "$target" && find usr ! -type d | sort)
[ "$listed" = "$found" ] || { diff <(echo "$listed") <(echo "$found") >&2; fail "dpkg's list is not what is installed"; }
bash "$root/tests/install.sh" --installed "$target" "$version" "$id"

echo "== purged"
"${installer[@]}" --purge birzha >/dev/null
left=$(cd "$target" && find usr ! -type d 2>/dev/null || true)
[ -z "$left" ] || fail "the purge left files: $left"
echo "package test passed in $((SECONDS - started)) s"
