#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR) and checks what an installation holds: exactly
# the expected files, the operator's guide the console shows, a desktop entry and AppStream metadata
# that their validators accept, manual pages of both programs that man finds and renders readable in
# English under the C locale and in Russian under a Russian one, the icon's bitmaps at their sizes,
# and a staged program that answers --version
# and --help, refuses a wrong folder, seeds a fresh per-user data folder from the installed sample
# data, and starts the network board installed beside it, which speaks Russian too.
#   bash tests/install.sh BUILD_DIR VERSION APP_ID          stages the build's installation itself
#   bash tests/install.sh --installed ROOT VERSION APP_ID   checks what is installed under ROOT/usr
#                                                           (tests/package.sh: the package installed
#                                                           by dpkg in a root of its own)
# Exits 77 (skipped) when a tool the checks need is missing.
set -euo pipefail
if [ "$1" = --installed ]; then
    build='' stage=$2 version=$3 id=$4
else
    build=$1 version=$2 id=$3
    stage=$(mktemp -d)
    trap 'rm -rf "$stage"' EXIT
fi
fail() { echo "FAIL: $*" >&2; exit 1; }
# Without a tool the checks need (scripts/deps.sh installs them) the test is skipped, not failed.
for tool in cmake zcat desktop-file-validate appstreamcli man python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing (packages cmake, gzip, desktop-file-utils, appstream, man-db, python3)"
        exit 77
    fi
done

[ -z "$build" ] || DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
program="$stage/usr/bin/birzha"
# One version: the program, the manual page, the newest AppStream release and the newest changelog
# entry all say the project's.
changelog=$(zcat "$stage/usr/share/doc/birzha/changelog.gz")
[[ "${changelog%%$'\n'*}" == "birzha ($version) "* ]] || fail "the changelog's newest entry is not $version"
pages=(man1/birzha.1.gz man1/birzha-board.1.gz ru/man1/birzha.1.gz ru/man1/birzha-board.1.gz)
for page in "${pages[@]}"; do
    grep -q "^\.TH BIRZHA.* 1 .* \"birzha $version\"" <(zcat "$stage/usr/share/man/$page") ||
        fail "the manual page $page does not say version $version"
done
newest=$(grep -o -m1 '<release version="[^"]*"' "$stage/usr/share/metainfo/$id.metainfo.xml" || true)
[ "$newest" = "<release version=\"$version\"" ] || fail "the AppStream metadata's newest release is not $version: $newest"
# The data files are the ones the program names; the sample folder holds exactly those.
data_files=$("$program" --data-files)
[ "$(wc -l <<<"$data_files")" -ge 1 ] || fail "--data-files printed nothing"

icon_sizes="16 22 24 32 48 64 128 256"
expected=$(sort <<EOF_LIST
usr/bin/birzha
usr/bin/birzha-board
usr/share/applications/$id.desktop
$(sed 's|^|usr/share/birzha/sample/|' <<<"$data_files")
usr/share/doc/birzha/changelog.gz
usr/share/doc/birzha/copyright
usr/share/doc/birzha/guide.md.gz
usr/share/icons/hicolor/scalable/apps/$id.svg
$(for size in $icon_sizes; do echo "usr/share/icons/hicolor/${size}x$size/apps/$id.png"; done)
$(printf 'usr/share/man/%s\n' "${pages[@]}")
usr/share/metainfo/$id.metainfo.xml
EOF_LIST
)
actual=$(cd "$stage" && find usr ! -type d | sort)
if [ "$actual" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    fail "the staged installation does not hold exactly the expected files (< expected, > installed)"
fi
echo "installed files: $(echo "$actual" | wc -l), as expected"

# The operator's guide installed is the one the console shows: the same file, compressed.
zcat "$stage/usr/share/doc/birzha/guide.md.gz" | cmp -s - "$(dirname "$0")/../ui/help/guide.md" ||
    fail "the installed guide is not ui/help/guide.md"

echo "desktop-file-validate:"
desktop-file-validate "$stage/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
echo "appstreamcli validate --pedantic --no-net:"
# Not even a pedantic note: every line it reports fails the test, but one. The metadata names its
# developer with <developer>, which AppStream 1.0 (Debian 13) asks for and the validator of AppStream
# 0.16 (Debian 12) does not know yet: that validator's note on this one tag is no fault.
report=$(appstreamcli validate --pedantic --no-net "$stage/usr/share/metainfo/$id.metainfo.xml") ||
    { echo "$report" >&2; fail "appstreamcli validate"; }
echo "$report"
! grep -v '^I: [^ ]*: unknown-tag developer$' <<<"$report" | grep -q '^[EWIP]: ' ||
    fail "appstreamcli validate --pedantic reports the lines above"
for page in "${pages[@]}"; do
    man --warnings -E UTF-8 -l "$stage/usr/share/man/$page" >/dev/null 2>"$stage/man.log" || true
    [ ! -s "$stage/man.log" ] || { cat "$stage/man.log" >&2; fail "the manual page $page has warnings"; }
done
# The English pages are plain ASCII: under the C locale man renders them for a terminal without UTF-8,
# where any other letter would come out blank.
for page in man1/birzha.1.gz man1/birzha-board.1.gz; do
    ! zcat "$stage/usr/share/man/$page" | LC_ALL=C grep -q '[^ -~]' || fail "the English page $page is not plain ASCII"
done

# Each page as man finds it in the installed tree, by the locale: the English one under C, the Russian
# one under a Russian UTF-8 locale, each with its own words (a page whose letters the terminal lacks
# renders blank). The Russian locale is made in the test's own folder when the system has not got it;
# without localedef the Russian pages are rendered directly under C.UTF-8 instead.
# (MANPATH, not -M: man looks in a folder's language subfolders only for the former.)
rendered() { MANPATH="$stage/usr/share/man" MANWIDTH=200 man "$@" 2>/dev/null | tr -s ' \n' '  '; }
has_words() {
    local text=$1 what=$2 word
    shift 2
    for word in "$@"; do
        grep -qF -- "$word" <<<"$text" || fail "$what lacks \"$word\": $(head -c 300 <<<"$text")"
    done
}
has_words "$(LC_ALL=C LANG=C rendered birzha)" "birzha's page under C" \
    "operator's console of the exchange" "EXIT STATUS" "--user-folder" "jurnal.csv" "windows.conf" "birzha-board(1)"
has_words "$(LC_ALL=C LANG=C rendered birzha-board)" "birzha-board's page under C" \
    "public board of the exchange" "ROUTES" "/board.json" "/live" "--listen" "--max-clients" "EXIT STATUS"
russian=ru_RU.UTF-8
if ! LC_ALL=$russian locale 2>&1 | grep -q 'Cannot set'; then
    : # the system has it
elif command -v localedef >/dev/null && mkdir -p "$stage/locale" && localedef -i ru_RU -f UTF-8 "$stage/locale/$russian" 2>/dev/null; then
    export LOCPATH="$stage/locale"
else
    russian=
fi
if [ -n "$russian" ]; then
    echo "manual pages: rendered under C and $russian"
    ru_birzha=$(LC_ALL=$russian LANG=$russian rendered birzha)
    ru_board=$(LC_ALL=$russian LANG=$russian rendered birzha-board)
    unset LOCPATH
else
    echo "manual pages: no Russian locale (no localedef): the Russian pages rendered directly under C.UTF-8"
    ru_birzha=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -E UTF-8 -l "$stage/usr/share/man/ru/man1/birzha.1.gz" | tr -s ' \n' '  ')
    ru_board=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -E UTF-8 -l "$stage/usr/share/man/ru/man1/birzha-board.1.gz" | tr -s ' \n' '  ')
fi
has_words "$ru_birzha" "birzha's Russian page" \
    "пульт оператора биржи" "КОД ЗАВЕРШЕНИЯ" "ПАРАМЕТРЫ" "--user-folder" "jurnal.csv" "CSV для Excel"
has_words "$ru_board" "birzha-board's Russian page" \
    "табло биржи в локальной сети" "АДРЕСА СТРАНИЦ" "/board.json" "КОД ЗАВЕРШЕНИЯ" "занят другой программой"

# The icon's bitmaps are PNG images of their folder's size.
for size in $icon_sizes; do
    png="$stage/usr/share/icons/hicolor/${size}x$size/apps/$id.png"
    got=$(python3 -c 'import struct, sys
head = open(sys.argv[1], "rb").read(24)
print("%dx%d" % struct.unpack(">II", head[16:24]) if head[:8] == b"\x89PNG\r\n\x1a\n" else "no PNG")' "$png")
    [ "$got" = "${size}x$size" ] || fail "the ${size}x$size icon is $got"
done
echo "manual pages in both languages and icons in $(wc -w <<<"$icon_sizes") sizes, as expected"

out=$("$program" --version)
[ "$out" = "birzha $version" ] || fail "--version printed '$out'"
out=$("$stage/usr/bin/birzha-board" --version)
[ "$out" = "birzha-board $version" ] || fail "birzha-board --version printed '$out'"
out=$("$program" --help)
grep -q '^Использование: birzha \[ПАРАМЕТР\]… \[ПАПКА\]$' <<<"$out" || fail "--help has no usage line: $out"
grep -q -- '--user-folder' <<<"$out" || fail "--help does not name --user-folder"
# The network board's help and refusals are Russian, Qt's English words nowhere.
out=$("$stage/usr/bin/birzha-board" --help)
grep -q '^Использование: birzha-board ПАПКА --listen АДРЕС:ПОРТ' <<<"$out" || fail "birzha-board --help has no usage line: $out"
! grep -qE 'Usage|Options|Displays|Arguments' <<<"$out" || fail "birzha-board --help speaks English: $out"
status=0
err=$("$stage/usr/bin/birzha-board" --bogus 2>&1 >/dev/null) || status=$?
[ "$status" -eq 2 ] && [ "$err" = "birzha-board: неизвестный параметр «--bogus»" ] ||
    fail "birzha-board --bogus exits with $status saying '$err'"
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

# A port another program holds: the board ends with code 3 and says so in Russian, naming the port.
python3 -c 'import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen()
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
time.sleep(30)' "$stage/held" &
holder=$!
for _ in $(seq 50); do
    [ -s "$stage/held" ] && break
    sleep 0.1
done
held=$(cat "$stage/held")
status=0
err=$("$stage/usr/bin/birzha-board" "$home/data/birzha" --listen "127.0.0.1:$held" 2>&1 >/dev/null) || status=$?
kill "$holder"
wait "$holder" 2>/dev/null || true
[ "$status" -eq 3 ] || fail "a taken port makes birzha-board exit with $status, not 3: $err"
[ "$err" = "birzha-board: порт $held занят другой программой (адрес 127.0.0.1)" ] ||
    fail "a taken port makes birzha-board say '$err'"
echo "staged network board: Russian help, refusal and taken port"
