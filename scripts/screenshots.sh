#!/usr/bin/env bash
# Takes the README's pictures of the real console (docs/main-window.png, docs/journal-window.png,
# docs/summary-window.png, docs/projector-board.png, docs/bid-entry.png, docs/inbox-window.png) on a desktop of its own (Xvfb + openbox): a folder
# with the sample data and the journal of a game that was cut off by a crash; the console offers the
# boards back, "Да" puts them back, then the journal window is opened from its button, closed, the
# game's summary opened from its own, closed, and the projector board shown from "Табло". Everything is
# done with the keyboard, as an operator would.
#   bash scripts/screenshots.sh [PROGRAM]   (default: the Release build of scripts/run.sh)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [ -z "${BIRZHA_SHOTS_PROGRAM:-}" ]; then
    source "$root/scripts/deps.sh"
    birzha_require_packages "${BIRZHA_BUILD_PACKAGES[@]}" "${BIRZHA_DESKTOP_PACKAGES[@]}" imagemagick python3
    program=${1:-}
    if [ -z "$program" ]; then
        (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release >/dev/null)
        program="$root/build/release/app/birzha"
    fi
    export BIRZHA_SHOTS_PROGRAM=$(realpath "$program")
    exec bash "$root/scripts/xsession.sh" bash "$root/scripts/screenshots.sh"
fi

folder=$(mktemp -d "${TMPDIR:-/tmp}/birzha-shots.XXXXXX")
config=$(mktemp -d "${TMPDIR:-/tmp}/birzha-shots-config.XXXXXX")
pid=
inbox=$(mktemp -d "${TMPDIR:-/tmp}/birzha-shots-inbox.XXXXXX")
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    rm -rf "$folder" "$config" "$inbox"
}
trap cleanup EXIT
cp "$root"/data/sample/* "$folder"/

# Yesterday's game: bids on both boards, one taken up, orders completed (each moves the price of raw
# materials by quantity × price × koef, koef 0,001 as in the sample), prices edited by hand (the last
# edit leaves raw materials at the sample's 300), and no normal end.
python3 - "$folder/jurnal.csv" <<'PY'
import csv, datetime, sys
day = (datetime.date.today() - datetime.timedelta(days=1)).isoformat()
rows = [["Дата", "Время", "Событие", "Доска", "Номер", "Время записи", "Государство", "Контрагент", "Ресурс",
         "Кол-во", "Цена", "Было", "Стало", "Платежка"]]
def event(time, kind, board="", number="", state="", counterparty="", resource="", quantity="", price="",
          was="", now="", payment="", recorded=None):
    rows.append([day, time, kind, board, number, recorded if recorded is not None else (time if number else ""),
                 state, counterparty, resource, quantity, price, was, now, payment])
raw = "Сырье и энергия"
event("14:00:02", "Запуск")
event("14:03:11", "Заявка выставлена", "Продажа", 1, "Республика Борея", "", "Здания и оборудование", 10, 2400)
event("14:04:40", "Заявка выставлена", "Покупка", 1, "Северная Альбия", "", "Технологии", 4, 1000)
event("14:05:02", "Заказ забронирован", "", 1, "Горный Дамир", "", raw, 20, 5000, payment="П-101")
event("14:06:15", "Заказ завершен", "", 1, "Горный Дамир", "", raw, 20, 5000, 250, 255, "П-101", "14:05:02")
event("14:07:30", "Заявка выставлена", "Продажа", 2, "Горный Дамир", "", "Вооружение", 5, 15000)
event("14:08:10", "Заявка принята", "Покупка", 1, "Северная Альбия", "Республика Борея", "Технологии", 4, 1000,
      recorded="14:04:40")
event("14:09:00", "Цена изменена", resource=raw, was=255, now=280)
event("14:10:12", "Заказ забронирован", "", 2, "Вельтания", "", raw, -15, 4200, payment="П-102")
event("14:11:40", "Заказ завершен", "", 2, "Вельтания", "", raw, -15, 4200, 280, 275.8, "П-102", "14:10:12")
event("14:12:05", "Заявка выставлена", "Покупка", 2, "Вельтания", "", "Продовольствие", 20, 4500)
event("14:13:30", "Заявка выставлена", "Продажа", 3, "Заречная Федерация", "", "Трудовые ресурсы", 30, 900)
event("14:14:02", "Заказ забронирован", "", 3, "Северная Альбия", "", raw, 40, 11032, payment="П-103")
event("14:15:20", "Заказ завершен", "", 3, "Северная Альбия", "", raw, 40, 11032, 275.8, 286.832, "П-103", "14:14:02")
event("14:16:44", "Заявка выставлена", "Покупка", 3, "Королевство Эльгардия", "", "Транспорт", 2, 1200)
event("14:17:30", "Цена изменена", resource=raw, was=286.832, now=300)
with open(sys.argv[1], "w", encoding="utf-8", newline="") as f:
    csv.writer(f, lineterminator="\r\n").writerows(rows)
PY

# Waits until the active window has the title given.
wait_for_active() {
    for _ in $(seq 100); do
        [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "$1" ] && { sleep 0.5; return 0; }
        sleep 0.1
    done
    echo "screenshots: the window «$1» did not become active" >&2
    return 1
}

# The operator's keyboard: the Russian layout in force, so that the Alt-letters of the buttons reach the
# console as the Cyrillic letters they are.
setxkbmap -layout ru,us
cd "$folder"
XDG_CONFIG_HOME=$config "$BIRZHA_SHOTS_PROGRAM" >/dev/null 2>&1 &
pid=$!
# Counts the console's windows on screen.
shown_windows() {
    xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l
}
for _ in $(seq 100); do
    [ "$(shown_windows)" -ge 2 ] && break
    sleep 0.1
done
wait_for_active "БИРЖА" # the question, above the main window
xdotool key Return      # "Да", the question's default answer: the boards are put back
for _ in $(seq 100); do
    [ "$(shown_windows)" -eq 1 ] && break
    sleep 0.1
done
wait_for_active "БИРЖА"
import -window "$(xdotool getactivewindow)" "$root/docs/main-window.png"
xdotool key shift+Tab space # from the sale board back to "Журнал операций"
wait_for_active "Журнал операций"
import -window "$(xdotool getactivewindow)" "$root/docs/journal-window.png"
xdotool key Escape # back to the main window, the journal's button still the focus
wait_for_active "БИРЖА"
xdotool key alt+Cyrillic_be # "сводная таблица по операциям"
wait_for_active "Сводная таблица по покупкам"
import -window "$(xdotool getactivewindow)" "$root/docs/summary-window.png"
echo "docs/main-window.png, docs/journal-window.png and docs/summary-window.png written"


# The projector board (docs/projector-board.png) with the same game on both boards: the summary
# closed back to the main window, "Табло" there (Alt+Т), then "Показать табло" (Alt+П). On the one
# screen of this desktop the board is an ordinary window.
shoot_projector_board() {
    xdotool key Escape
    wait_for_active "БИРЖА"
    xdotool key alt+Cyrillic_te
    wait_for_active "Табло"
    xdotool key alt+Cyrillic_pe
    local board=
    for _ in $(seq 100); do
        board=$(xdotool search --onlyvisible --name "^БИРЖА — табло$" 2>/dev/null | head -n 1) && [ -n "$board" ] && break
        sleep 0.1
    done
    if [ -z "$board" ]; then
        echo "screenshots: the projector board did not show" >&2
        return 1
    fi
    sleep 1
    import -window "$board" "$root/docs/projector-board.png"
    echo "docs/projector-board.png written"
}
shoot_projector_board

# The bid entry (docs/bid-entry.png) refusing what it could not post as typed: "Заявка на покупку"
# (Alt+У) from the main window, the first state and resource picked, a price of the lot and a quantity
# with a fraction, Enter to compute the preview: both quantities red with their reasons, "Принять" off.
shoot_bid_entry() {
    xdotool key Escape # "Табло" closes back to the main window
    wait_for_active "БИРЖА"
    xdotool key alt+Cyrillic_u
    wait_for_active "Заявка на покупку"
    xdotool key Down Return Down Return Return
    xdotool type --delay 50 "1000"
    xdotool key Return
    xdotool type --delay 50 "12.5" # the desktop has the C locale: "." is its decimal separator
    xdotool key Return
    sleep 0.5
    import -window "$(xdotool getactivewindow)" "$root/docs/bid-entry.png"
    echo "docs/bid-entry.png written"
}
shoot_bid_entry

# "Входящие" (docs/inbox-window.png): a console of its own on a fresh copy of the sample data, the
# network board and the participants' proposals left on, and a stand-in for birzha-board beside a copy
# of the console that passes on three proposals of the states' phones, as the real board would. The
# codes are made here, in the console's codes file, so that the proposals carry codes in force.
shoot_inbox() {
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true # ended by the kill
    pid=
    mkdir -p "$inbox/data" "$inbox/bin" "$inbox/config/birzha"
    cp "$root"/data/sample/* "$inbox/data"/
    cp "$BIRZHA_SHOTS_PROGRAM" "$inbox/bin/birzha"
    printf 'board.network=on\nboard.participants=on\nboard.address=127.0.0.1\nboard.port=18797\n' \
        >"$inbox/config/birzha/windows.conf"
    python3 - "$inbox" <<'PY'
import base64, hashlib, os, secrets, struct, sys
root = sys.argv[1]
data = os.path.realpath(os.path.join(root, "data"))
states = [line.strip() for line in open(os.path.join(data, "spisok"), encoding="cp1251") if line.strip()]
codes = {s: base64.b32encode(secrets.token_bytes(16)).decode().rstrip("=").lower() for s in states}
name = "participants-" + hashlib.sha256(data.encode()).hexdigest() + ".codes"
fd = os.open(os.path.join(root, "config", "birzha", name), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
os.write(fd, "".join(f"{codes[s]} {s}\n" for s in states).encode())
os.close(fd)
def text(t):
    b = t.encode()
    return struct.pack(">H", len(b)) + b
def proposal(n, state, body):
    payload = struct.pack(">I", n) + text(state) + text(codes[state]) + text(body)
    return struct.pack(">IB", len(payload), 3) + payload
frames = (proposal(1, states[1], '{"kind":"bid","board":"sale","resource":"Жилье","quantity":12,"price":40,"priceOf":"unit"}')
          + proposal(2, states[2], '{"kind":"bid","board":"purchase","resource":"Транспорт","quantity":3,"price":900,"priceOf":"lot"}')
          + proposal(3, states[0], '{"kind":"bid","board":"sale","resource":"Продовольствие","quantity":50,"price":2500,"priceOf":"lot"}'))
open(os.path.join(root, "bin", "proposals.bin"), "wb").write(frames)
PY
    printf '#!/bin/sh\ncat "$(dirname "$0")/proposals.bin"\nexec cat >/dev/null\n' >"$inbox/bin/birzha-board"
    chmod +x "$inbox/bin/birzha-board"
    (cd "$inbox/data" && XDG_CONFIG_HOME=$inbox/config exec "$inbox/bin/birzha" >/dev/null 2>&1) &
    pid=$!
    wait_for_active "БИРЖА"
    sleep 1
    xdotool key alt+Cyrillic_de # "Входящие (3)"
    wait_for_active "Входящие"
    import -window "$(xdotool getactivewindow)" "$root/docs/inbox-window.png"
    echo "docs/inbox-window.png written"
}
shoot_inbox
