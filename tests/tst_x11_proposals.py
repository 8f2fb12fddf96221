#!/usr/bin/env python3
"""Proposals from the states' phones, end to end on a real desktop.

The real console runs on this desktop (Xvfb + openbox, started by scripts/xsession.sh) with the network
board and the participants' proposals switched on, on a folder of the sample data; the real board
program is the one it starts. Headless Chromium stands in for two delegations' phones (390x844), each
on its state's page opened from the address of its card (the code in the fragment). One state sends
bids; the operator, at the keyboard only, opens "Входящие" from the main window with its letter and
accepts each with Ctrl+Enter (two keys). The other state sends a take-up of the first bid, which the
operator declines ("Отклонить", the reason confirmed with Enter). Each phone shows its statuses; the
board and the journal show exactly the accepted bids and nothing of the declined take-up.

Measured on loopback, as the operator and the delegations meet it: from the phone's sending to its
proposal waiting in the console's inbox (the phone shows "ожидает" once the console has taken it), and
from the operator's key to the phone showing the result; p95 of each must stay within half a second.

    tst_x11_proposals.py CONSOLE_PROGRAM

Exits with 77 (skipped) when Chromium, its driver, Selenium or the desktop's tools are missing.
"""
import csv
import glob
import io
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROUNDS = 8  # bids sent and accepted one after another
GOAL = 0.5  # seconds, p95 of each way

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from browser import fail, p95, skip, start_chromium, wait_until  # noqa: E402 (skips without Selenium)

if not os.environ.get("DISPLAY") or not shutil.which("xdotool"):
    skip("no desktop: run under scripts/xsession.sh")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=20)


def window_of(pid, title):
    """The visible window of the process with exactly that title, once it is there."""
    found = []

    def look():
        out = xdotool("search", "--onlyvisible", "--pid", str(pid), "--name", f"^{title}$").stdout.split()
        found[:] = out
        return bool(out)

    if wait_until(look, 20, 0.01) is None:
        fail(f"no window «{title}» appeared")
    return found[0]


def active_title():
    return xdotool("getactivewindow", "getwindowname").stdout.strip()


def press(*keys):
    """Keys to the window that has the focus, as the operator presses them."""
    if xdotool("key", "--clearmodifiers", *keys).returncode != 0:
        fail(f"xdotool could not press {keys}")


def journal_events(folder):
    with open(os.path.join(folder, "jurnal.csv"), encoding="utf-8", newline="") as f:
        rows = list(csv.reader(io.StringIO(f.read())))
    return [row for row in rows[1:] if len(row) == 14]


def main():
    console = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp(prefix="proposals-data-")
    config = tempfile.mkdtemp(prefix="proposals-config-")
    profile = tempfile.mkdtemp(prefix="proposals-chromium-")
    program = driver = None
    try:
        for name in os.listdir(os.path.join(ROOT, "data", "sample")):
            shutil.copy(os.path.join(ROOT, "data", "sample", name), folder)
        port = free_port()
        os.makedirs(os.path.join(config, "birzha"))
        with open(os.path.join(config, "birzha", "windows.conf"), "w", encoding="utf-8") as f:
            f.write(f"board.network=on\nboard.address=127.0.0.1\nboard.port={port}\nboard.participants=on\n")
        env = dict(os.environ, XDG_CONFIG_HOME=config, QT_QPA_PLATFORM="xcb")
        program = subprocess.Popen([console], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE)
        main_window = window_of(program.pid, "БИРЖА")
        url = f"http://127.0.0.1:{port}/"

        def board_json():
            with urllib.request.urlopen(url + "board.json", timeout=2) as r:
                return json.loads(r.read().decode("utf-8"))

        def board_up():
            try:
                board_json()
                return True
            except OSError:
                return False

        if wait_until(board_up, 20) is None:
            fail("the console's network board never answered")

        # The codes the console made for the states once proposals were on: "CODE STATE" a line.
        codes = {}

        def read_codes():
            for path in glob.glob(os.path.join(config, "birzha", "participants-*.codes")):
                with open(path, encoding="utf-8") as f:
                    for line in f:
                        line = line.rstrip("\r\n")
                        if len(line) > 27 and line[26] == " " and not line.startswith("#"):
                            codes[line[27:]] = line[:26]
            return len(codes) >= 2

        if wait_until(read_codes, 10) is None:
            fail(f"the console made no codes for the states ({codes})")
        seller, taker = sorted(codes)[:2]

        driver = start_chromium(profile, 390, 844)
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True})

        # Each phone is a tab of its own: its code lives in that tab's session storage.
        driver.get(url + "s#" + codes[seller])
        seller_tab = driver.current_window_handle
        driver.switch_to.new_window("tab")
        driver.get(url + "s#" + codes[taker])
        taker_tab = driver.current_window_handle
        for tab, state in ((seller_tab, seller), (taker_tab, taker)):
            driver.switch_to.window(tab)
            if driver.current_url != url + "s":
                fail(f"the code stayed in the address: {driver.current_url}")
            if wait_until(lambda: driver.execute_script(
                    "return !document.getElementById('send').hidden && "
                    "document.getElementById('name').textContent") == state, 10) is None:
                fail(f"the page of {state} never showed its form")

        def sent_text():
            return driver.execute_script("return document.getElementById('sent').textContent")

        def send(script):
            driver.execute_script(script + "\ndocument.getElementById('submit').click()")

        # The operator's desk: the main window active, the inbox opened with its letter (Д, the key L of
        # the Latin layout), the oldest proposal selected in it.
        if xdotool("windowactivate", "--sync", main_window).returncode != 0:
            fail("the main window could not be activated")
        if wait_until(lambda: active_title() == "БИРЖА", 10) is None:
            fail(f"the main window is not active: «{active_title()}»")

        to_inbox, to_phone = [], []
        keys = 0
        driver.switch_to.window(seller_tab)
        for n in range(1, ROUNDS + 1):
            start = time.monotonic()
            send(f"""
                document.getElementById('kind').value = 'bid';
                document.getElementById('kind').dispatchEvent(new Event('change'));
                document.getElementById('board').value = 'sale';
                document.getElementById('resource').selectedIndex = {n % 5};
                document.getElementById('quantity').value = '{n}';
                document.getElementById('price').value = '{100 * n}';
                document.querySelector('input[name=priceOf][value=lot]').checked = true;""")
            if wait_until(lambda: sent_text().count("ожидает") == 1, 5) is None:
                fail(f"bid {n} never showed waiting on the phone: {sent_text()!r}")
            to_inbox.append(time.monotonic() - start)
            if n == 1:
                press("alt+l")
                keys += 1
                if wait_until(lambda: active_title() == "Входящие", 10) is None:
                    fail(f"the inbox did not open with its letter: «{active_title()}»")
            start = time.monotonic()
            press("ctrl+Return")
            keys += 1
            if wait_until(lambda: f"выставлена №{n}" in sent_text(), 5) is None:
                fail(f"bid {n} was not shown posted on the phone: {sent_text()!r}")
            to_phone.append(time.monotonic() - start)
        if keys - ROUNDS > 1:
            fail(f"accepting took {keys} keys for {ROUNDS} bids")

        # The other delegation takes the first bid up; the operator declines it.
        driver.switch_to.window(taker_tab)
        send("""
            document.getElementById('kind').value = 'take';
            document.getElementById('kind').dispatchEvent(new Event('change'));
            document.getElementById('board').value = 'sale';
            document.getElementById('number').value = '1';""")
        if wait_until(lambda: "ожидает" in sent_text(), 5) is None:
            fail(f"the take-up never showed waiting: {sent_text()!r}")
        press("alt+j")  # "Отклонить": О, the key J of the Latin layout
        if wait_until(lambda: active_title() == "Отклонить", 10) is None:
            fail(f"declining asked no reason: «{active_title()}»")
        press("Return")
        if wait_until(lambda: "отклонена: Отклонено биржей" in sent_text(), 5) is None:
            fail(f"the refusal did not reach the phone: {sent_text()!r}")

        # The board holds exactly the accepted bids, the seller's; the journal says the same.
        sale = board_json()["sale"]
        numbers = sorted((bid["number"], bid["state"]) for bid in sale)
        if numbers != [(n, seller) for n in range(1, ROUNDS + 1)]:
            fail(f"the sale board holds {numbers}")
        events = [row[2] for row in journal_events(folder)]
        counts = {kind: events.count(kind) for kind in
                  ("Предложение подано", "Заявка выставлена", "Предложение отклонено", "Заявка принята")}
        if counts != {"Предложение подано": ROUNDS + 1, "Заявка выставлена": ROUNDS,
                      "Предложение отклонено": 1, "Заявка принята": 0}:
            fail(f"the journal holds {counts}")

        print(f"phone to inbox: p95 {p95(to_inbox) * 1000:.0f} ms (max {max(to_inbox) * 1000:.0f} ms); "
              f"key to phone: p95 {p95(to_phone) * 1000:.0f} ms (max {max(to_phone) * 1000:.0f} ms); "
              f"{ROUNDS} bids accepted with {keys} keys from the main window")
        if p95(to_inbox) > GOAL or p95(to_phone) > GOAL:
            fail("a way took longer than half a second (p95)")
        print("PASS")
    finally:
        if driver:
            driver.quit()
        if program and program.poll() is None:
            program.terminate()
            try:
                program.wait(10)
            except subprocess.TimeoutExpired:
                program.kill()
        for path in (folder, config, profile):
            shutil.rmtree(path, ignore_errors=True)


if __name__ == "__main__":
    main()
