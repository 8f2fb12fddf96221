#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR) and checks what an installation holds: exactly
# the expected files, a desktop entry and AppStream metadata that their validators accept, and a
# staged program that answers --version and --help, refuses a wrong folder, seeds a fresh per-user
# data folder from the installed sample data, and starts the network board installed beside it.
#   bash tests/install.sh BUILD_DIR VERSION APP_ID
# Exits 77 (skipped) when a tool the checks need is missing.
set -euo pipefail
build=$1 version=$2 id=$3
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Without a tool the checks need (scripts/deps.sh installs them) the test is skipped, not failed.
for tool in cmake zcat desktop-file-validate appstreamcli man python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing (packages cmake, gzip, desktop-file-utils, appstream, man-db, python3)"
        exit 77
    fi
done

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
program="$stage/usr/bin/birzha"
# One version: the program, the manual page, the newest AppStream release and the newest changelog
# entry all say the project's.
changelog=$(zcat "$stage/usr/share/doc/birzha/changelog.gz")
[[ "${changelog%%$'\n'*}" == "birzha ($version) "* ]] || fail "the changelog's newest entry is not $version"
manual=$(zcat "$stage/usr/share/man/man1/birzha.1.gz")
grep -q "^\.TH BIRZHA 1 .* \"birzha $version\"" <<<"$manual" || fail "the manual page does not say version $version"
grep -q "<release version=\"$version\"" "$stage/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the AppStream metadata has no release $version"
# The data files are the ones the program names; the sample folder holds exactly those.
data_files=$("$program" --data-files)
[ "$(wc -l <<<"$data_files")" -ge 1 ] || fail "--data-files printed nothing"

expected=$(sort <<EOF_LIST
usr/bin/birzha
usr/bin/birzha-board
usr/share/applications/$id.desktop
$(sed 's|^|usr/share/birzha/sample/|' <<<"$data_files")
usr/share/doc/birzha/changelog.gz
usr/share/doc/birzha/copyright
usr/share/icons/hicolor/scalable/apps/$id.svg
usr/share/man/man1/birzha.1.gz
usr/share/metainfo/$id.metainfo.xml
EOF_LIST
)
actual=$(cd "$stage" && find . -mindepth 1 ! -type d | sed 's|^\./||' | sort)
if [ "$actual" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    fail "the staged installation does not hold exactly the expected files (< expected, > installed)"
fi
echo "installed files: $(echo "$actual" | wc -l), as expected"

echo "desktop-file-validate:"
desktop-file-validate "$stage/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
echo "appstreamcli validate --no-net:"
appstreamcli validate --no-net "$stage/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
man --warnings -E UTF-8 -l "$stage/usr/share/man/man1/birzha.1.gz" >/dev/null 2>"$stage/man.log" || true
[ ! -s "$stage/man.log" ] || { cat "$stage/man.log" >&2; fail "the manual page has warnings"; }

out=$("$program" --version)
[ "$out" = "birzha $version" ] || fail "--version printed '$out'"
out=$("$stage/usr/bin/birzha-board" --version)
[ "$out" = "birzha-board $version" ] || fail "birzha-board --version printed '$out'"
out=$("$program" --help)
grep -q '^Использование: birzha \[ПАРАМЕТР\]… \[ПАПКА\]$' <<<"$out" || fail "--help has no usage line: $out"
grep -q -- '--user-folder' <<<"$out" || fail "--help does not name --user-folder"
status=0
err=$("$program" "$stage/nowhere" 2>&1 >/dev/null) || status=$?
[ "$status" -eq 2 ] || fail "a missing folder exits with $status, not 2"
grep -q "папка «$stage/nowhere» не существует" <<<"$err" || fail "a missing folder says '$err'"

# The menu entry's start: a fresh per-user data folder is made and seeded from the installed samples.
home="$stage/home"
mkdir -p "$home"
XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen \
    "$program" --user-folder >"$stage/run.log" 2>&1 &
pid=$!
for _ in $(seq 100); do
    [ "$(ls "$home/data/birzha" 2>/dev/null | wc -l)" -eq "$(wc -l <<<"$data_files")" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill "$pid" 2>/dev/null || { cat "$stage/run.log" >&2; fail "the staged program ended by itself"; }
wait "$pid" 2>/dev/null || true
for f in $data_files; do
    cmp -s "$home/data/birzha/$f" "$stage/usr/share/birzha/sample/$f" || fail "the per-user folder has no sample '$f'"
done
echo "staged program: --version, --help, a missing folder and a first start from the menu entry as expected"

# The network board remembered as on: the staged console starts the board installed beside it, and
# the board ends with the console, killed outright, freeing its port within two seconds.
answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$home/config/birzha"
printf 'board.network=on\nboard.address=127.0.0.1\nboard.port=%s\n' "$port" >"$home/config/birzha/windows.conf"
XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen \
    "$program" --user-folder >"$stage/board.log" 2>&1 &
pid=$!
for _ in $(seq 200); do
    answers "$port" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
answers "$port" || { kill -KILL "$pid" 2>/dev/null; cat "$stage/board.log" >&2; fail "no network board on port $port"; }
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
for _ in $(seq 20); do
    answers "$port" || break
    sleep 0.1
done
! answers "$port" || fail "the network board still holds port $port two seconds after the console was killed"
echo "staged program: its network board started from beside it and ended with it"
