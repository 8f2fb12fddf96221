#!/usr/bin/env python3
"""The network board's page in a real browser (headless Chromium driven by Selenium), on loopback only.

A bid posted and an order completed (the journal lines and the "cena" the console writes) show on the
open page within a second; a state whose name is markup shows as text and runs nothing. The page
follows the stream's changes, and one that missed a change asks for the whole board and ends showing
exactly the board /board.json gives. On a phone
(390x844), a tablet (768x1024) and a wide screen (1920x1080) nothing is wider than the window and every
name shows whole, a very long one included; on the phone the page is one column in type of 16 px or
more, and from 700 px wide it never scrolls.

A state's page on a phone: the test stands in for the console on the board's pipes (codes and statuses
written to its standard input, proposals read from its standard output). The code leaves the address at
once; the state's name, bids and deals show as text; a bid, a take-up and a withdrawal sent from the
form reach the console as proposals of that state, and each status shows on the phone. The latency of
both ways is measured (p95 on loopback) and must stay within half a second.

    tst_board_browser.py BOARD_PROGRAM WRITER_PROGRAM [--screenshot PNG] [--phone-screenshot PNG]
                         [--state-screenshot PNG]

WRITER_PROGRAM writes as the console does (tst_board_program --post-bid / --complete-order). Exits
with 77 (skipped) when Chromium, its driver or Selenium is missing.
"""
import json
import os
import queue
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from browser import fail, p95, start_chromium, wait_until  # noqa: E402 (skips without Selenium)
from selenium.common.exceptions import NoAlertPresentException  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

HOSTILE = "<img src=x onerror=alert(1)>"
# A name of many words and one of a single word longer than any phone's line.
LONG = "Объединённая Республика Верхнего и Нижнего Заозерья и Островов Свободы"
WORD = "Великогосударственнейшеемеждуокеанскоеобъединение"
# The window sizes: a phone, a tablet, a wide screen.
SIZES = ((390, 844), (768, 1024), (1920, 1080))
PHONE_WIDTH = 700  # below it the page is one column


def set_window(driver, width, height):
    """Makes the page's window exactly width x height (a phone's below PHONE_WIDTH) and lets it redraw."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < PHONE_WIDTH})
    driver.execute_script("window.dispatchEvent(new Event('resize'))")
    time.sleep(0.3)


# What the layout rules look at, read in one script (the page may redraw between two calls). The
# page as it stands first; then the names with the rows of every page shown at once, as each page
# shows them at its turn (a page of fewer rows leaves its names as much room or more); the page is
# redrawn afterwards.
LAYOUT = """
const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility === 'visible'
    && !e.closest('tr.off');
const texts = [...document.querySelectorAll('h1, h2, th, td, li, .status, .clock')].filter(shown);
const top = (id) => document.getElementById(id).getBoundingClientRect();
const seen = {
  width: document.documentElement.scrollWidth, innerWidth: window.innerWidth,
  height: document.documentElement.scrollHeight, innerHeight: window.innerHeight,
  smallest: Math.min(...texts.map((e) => parseFloat(getComputedStyle(e).fontSize))),
  sections: ['sale', 'purchase', 'resources', 'deals'].map((id) => [top(id).left, top(id).top, top(id).width]),
  images: document.getElementsByTagName('img').length,
};
document.querySelectorAll('tr.off').forEach((tr) => tr.classList.remove('off'));
const names = [...document.querySelectorAll('td.name')];
seen.cut = names.filter((td) => td.scrollWidth > td.clientWidth)
    .map((td) => [td.textContent, td.scrollWidth, td.clientWidth]);
seen.shownNames = names.filter(shown).map((td) => td.textContent);
window.dispatchEvent(new Event('resize'));
return seen;
"""


def check_layout(driver, width, height, names):
    """The layout rules at one window size, the names given shown whole; fails with what broke them."""
    set_window(driver, width, height)
    seen = driver.execute_script(LAYOUT)
    where = f"at {width}x{height}"
    if seen["innerWidth"] != width:
        fail(f"{where} the window is {seen['innerWidth']} px wide")
    if seen["width"] > width:
        fail(f"{where} the page is {seen['width']} px wide")
    if seen["cut"]:
        fail(f"{where} names do not fit their cells (text, needed, given): {seen['cut'][:5]}")
    for name in names:
        if name not in seen["shownNames"]:
            fail(f"{where} the name {name!r} is not a cell's whole text")
    if seen["images"]:
        fail(f"{where} markup in a name became an element")
    if width < PHONE_WIDTH:
        if seen["smallest"] < 16:
            fail(f"{where} some text is {seen['smallest']} px, smaller than 16 px")
        lefts = {round(left) for left, _, _ in seen["sections"]}
        tops = [top for _, top, _ in seen["sections"]]
        if len(lefts) != 1 or tops != sorted(tops):
            fail(f"{where} the boards, the prices and the deals are not one column: {seen['sections']}")
    elif seen["height"] > height:
        fail(f"{where} the page scrolls down: {seen['height']} px high")
    print(f"{where}: {len(seen['shownNames'])} names, each whole in its cell, nothing wider than the window")


# Put into the page before its own script: the stream's messages pass through a gate the test can
# close for a number of them, and what the page sends is noted.
STREAM_GATE = """
(() => {
  const Native = window.WebSocket;
  window.boardTest = { drop: 0, dropped: 0, sent: [] };
  const Gated = function (url, protocols) {
    const socket = protocols === undefined ? new Native(url) : new Native(url, protocols);
    let handler = null;
    Object.defineProperty(socket, 'onmessage', { get: () => handler, set: (h) => { handler = h; } });
    socket.addEventListener('message', (event) => {
      if (window.boardTest.drop > 0) {
        window.boardTest.drop -= 1;
        window.boardTest.dropped += 1;
        return;
      }
      if (handler) handler.call(socket, event);
    });
    const send = socket.send.bind(socket);
    socket.send = (data) => { window.boardTest.sent.push(String(data)); send(data); };
    return socket;
  };
  Gated.prototype = Native.prototype;
  window.WebSocket = Gated;
})();
"""

# Every row of both boards (the hidden pages' too), the prices and the deals, as the page shows them.
PAGE_ROWS = """
const rows = (id) => [...document.querySelectorAll('#' + id + ' tbody tr')]
    .map((tr) => [...tr.cells].map((td) => td.textContent));
return {sale: rows('sale'), purchase: rows('purchase'), resources: rows('resources'),
        deals: [...document.querySelectorAll('#deals li')].length};
"""


def check_page_shows_board(driver, url):
    """The page shows exactly the board /board.json gives now: every bid, every price, the deals."""
    request = urllib.request.Request(url + "board.json")
    board = json.loads(urllib.request.urlopen(request, timeout=5).read().decode("utf-8"))
    seen = driver.execute_script(PAGE_ROWS)
    for key in ("sale", "purchase"):
        want = [[str(b["number"]), b["time"], b["state"], b["resource"]] for b in board[key]]
        got = [row[:4] for row in seen[key]] if board[key] else []
        if got != want:
            fail(f"the page's {key} board is not the server's: {got[:3]}... against {want[:3]}...")
    names = [row[0] for row in seen["resources"]]
    if names != [r["name"] for r in board["resources"]]:
        fail(f"the page's prices are not the server's: {names}")
    if seen["deals"] != max(1, len(board["deals"])):
        fail(f"the page shows {seen['deals']} deals, the server {len(board['deals'])}")


# The channel's frames: 4 bytes of payload length, 1 byte of kind, the payload; a text is 2 bytes of
# length and its UTF-8.
def frame(kind, payload):
    return struct.pack(">IB", len(payload), kind) + payload


def text(value):
    data = value.encode("utf-8") if isinstance(value, str) else value
    return struct.pack(">H", len(data)) + data


def codes_frame(pairs):
    return frame(1, struct.pack(">H", len(pairs)) + b"".join(text(s) + text(c) for s, c in pairs))


WAITING, POSTED, ACCEPTED, DECLINED = range(4)


def status_frame(proposal, outcome, number=0, reason=""):
    return frame(2, struct.pack(">IBI", proposal, outcome, number) + text(reason))


def read_proposals(stream, into):
    """Reads the board's standard output as the console does: every Proposal frame with the moment it came
    (ms of the wall clock, as the page's Date.now()); anything else there is a fault."""
    def exact(n):
        data = b""
        while len(data) < n:
            chunk = stream.read(n - len(data))
            if not chunk:
                return None
            data += chunk
        return data
    while True:
        head = exact(5)
        if head is None:
            return
        length, kind = struct.unpack(">IB", head)
        payload = exact(length) if length <= 8192 else None
        if kind != 3 or payload is None:
            into.put(("fault", head))
            return
        at = time.time() * 1000
        ident = struct.unpack(">I", payload[:4])[0]
        rest = payload[4:]
        fields = []
        for _ in range(3):
            size = struct.unpack(">H", rest[:2])[0]
            fields.append(rest[2:2 + size])
            rest = rest[2 + size:]
        into.put((ident, fields[0].decode("utf-8"), fields[1].decode("ascii"), json.loads(fields[2]), at))


def next_proposal(proposals):
    try:
        got = proposals.get(timeout=3)
    except queue.Empty:
        fail("no proposal reached the console")
    if got[0] == "fault":
        fail(f"the board's standard output carried something else than a proposal: {got[1]!r}")
    return got


STATE_CODE = "hhhhhhhhhhhhhhhhhhhhhhhhhh"


def check_state_page(driver, server, url, proposals, write, folder, picture):
    """The state's page on a phone, its code given by a card's address; the state's name is markup."""
    server.stdin.write(codes_frame([("Альбия", "a" * 26), (HOSTILE, STATE_CODE)]))
    server.stdin.flush()
    write("--complete-order", folder, "2", HOSTILE, "2", "5", "50", "21")
    set_window(driver, *SIZES[0])
    driver.get(url + "s#" + STATE_CODE)
    if driver.current_url != url + "s":
        fail(f"the code stayed in the address: {driver.current_url}")
    if wait_until(lambda: driver.execute_script("return document.getElementById('name').textContent") == HOSTILE,
                  5) is None:
        fail("the state's page never showed its state")
    if driver.execute_script("return sessionStorage.getItem('birzha-code')") != STATE_CODE:
        fail("the code is not kept in the tab's session storage")
    if wait_until(lambda: "Биржа" in driver.execute_script(
            "return document.getElementById('affairs').textContent"), 3) is None:
        fail("the state's deal did not show")
    totals = driver.execute_script("return document.getElementById('totals').textContent")
    if "куплено: 1 сдел., 5 шт. на 50" not in totals:
        fail(f"the state's totals read {totals!r}")
    if "№ 1" not in driver.execute_script("return document.getElementById('bids').textContent"):
        fail("the state's own bid did not show")

    def submit():
        driver.execute_script("window.sentAt = Date.now(); document.getElementById('submit').click()")

    def status_shown(want):
        return want in driver.execute_script("return document.getElementById('sent').textContent")

    # A bid, as the form takes it.
    driver.execute_script("""
        document.getElementById('kind').value = 'bid';
        document.getElementById('kind').dispatchEvent(new Event('change'));
        document.getElementById('board').value = 'sale';
        document.getElementById('resource').selectedIndex = 2;
        document.getElementById('quantity').value = '7';
        document.getElementById('price').value = '12,5';
        document.querySelector('input[name=priceOf][value=unit]').checked = true;""")
    submit()
    ident, state, code, body, _ = next_proposal(proposals)
    resource = driver.execute_script("return document.getElementById('resource').value")
    want = {"kind": "bid", "board": "sale", "resource": resource, "quantity": 7, "price": 12.5, "priceOf": "unit"}
    if (state, code, body) != (HOSTILE, STATE_CODE, want):
        fail(f"the bid reached the console as {state!r} {body}")
    if wait_until(lambda: status_shown("ожидает"), 2) is None:
        fail("the sent bid is not shown waiting")
    server.stdin.write(status_frame(ident, POSTED, 9))
    server.stdin.flush()
    if wait_until(lambda: status_shown("выставлена №9"), 1) is None:
        fail("the bid's number did not show")

    # A take-up of another's bid, declined with a reason that is markup.
    driver.execute_script("""
        document.getElementById('kind').value = 'take';
        document.getElementById('kind').dispatchEvent(new Event('change'));
        document.getElementById('board').value = 'purchase';
        document.getElementById('number').value = '1';""")
    submit()
    ident, state, _, body, _ = next_proposal(proposals)
    if (state, body) != (HOSTILE, {"kind": "take", "board": "purchase", "number": 1}):
        fail(f"the take-up reached the console as {state!r} {body}")
    server.stdin.write(status_frame(ident, DECLINED, 0, "<b>занята</b>"))
    server.stdin.flush()
    if wait_until(lambda: status_shown("отклонена: <b>занята</b>"), 1) is None:
        fail("the reason of the refusal did not show as text")

    # The own bid's button fills the form for its withdrawal.
    driver.execute_script("document.querySelector('#bids button').click()")
    submit()
    ident, _, _, body, _ = next_proposal(proposals)
    if body != {"kind": "withdraw", "board": "sale", "number": 1}:
        fail(f"the withdrawal reached the console as {body}")
    server.stdin.write(status_frame(ident, ACCEPTED))
    server.stdin.flush()
    if wait_until(lambda: status_shown("принята"), 1) is None:
        fail("the withdrawal's status did not show")
    if driver.find_elements(By.CSS_SELECTOR, "#own img, #own b"):
        fail("markup from the server became an element on the state's page")
    seen = driver.execute_script(LAYOUT)
    if seen["width"] > SIZES[0][0]:
        fail(f"the state's page is {seen['width']} px wide on the phone")

    # Both ways timed, the rest of the code's twenty proposals a minute.
    driver.execute_script("""
        document.getElementById('kind').value = 'bid';
        document.getElementById('kind').dispatchEvent(new Event('change'));
        document.getElementById('quantity').value = '1';
        document.getElementById('price').value = '10';""")
    sent_ms, status_ms = [], []
    for n in range(101, 117):
        submit()
        ident, _, _, _, at = next_proposal(proposals)
        sent_ms.append(at - driver.execute_script("return window.sentAt"))
        driver.execute_script("""
            window.seenAt = 0;
            const want = arguments[0];
            const list = document.getElementById('sent');
            new MutationObserver((changes, observer) => {
              if (list.textContent.includes(want)) { window.seenAt = Date.now(); observer.disconnect(); }
            }).observe(list, {childList: true, subtree: true, characterData: true});""", f"выставлена №{n}")
        before = time.time() * 1000
        server.stdin.write(status_frame(ident, POSTED, n))
        server.stdin.flush()
        if wait_until(lambda: driver.execute_script("return window.seenAt") > 0, 2) is None:
            fail(f"status {n} never showed")
        status_ms.append(driver.execute_script("return window.seenAt") - before)
    print(f"phone to console: p95 {p95(sent_ms):.0f} ms, max {max(sent_ms):.0f} ms over {len(sent_ms)} proposals")
    print(f"console to phone: p95 {p95(status_ms):.0f} ms, max {max(status_ms):.0f} ms over {len(status_ms)} statuses")
    if p95(sent_ms) > 500 or p95(status_ms) > 500:
        fail("a proposal or its status took longer than half a second (p95)")

    # The code handed to another state: the open page is told its code no longer holds; reloaded, the
    # tab's kept code speaks for the new state.
    server.stdin.write(codes_frame([("Альбия", "a" * 26), ("Борея", STATE_CODE)]))
    server.stdin.flush()
    if wait_until(lambda: "Код не принят" in driver.execute_script(
            "return document.getElementById('access').textContent"), 2) is None:
        fail("the page was not told that its code no longer holds")
    driver.refresh()
    if wait_until(lambda: driver.execute_script("return document.getElementById('name').textContent") == "Борея",
                  5) is None:
        fail("the reloaded page did not speak for the state its kept code now belongs to")
    if "Биржа" not in driver.execute_script("return document.getElementById('affairs').textContent"):
        fail("the other state's deal did not show")
    driver.execute_script("""
        document.getElementById('quantity').value = '20';
        document.getElementById('price').value = '4000';""")
    submit()
    ident, state, _, _, _ = next_proposal(proposals)
    if state != "Борея":
        fail(f"the proposal went as {state!r}")
    server.stdin.write(status_frame(ident, POSTED, 12))
    server.stdin.flush()
    if wait_until(lambda: status_shown("выставлена №12"), 1) is None:
        fail("the new state's status did not show")
    if picture:
        driver.execute_script("window.scrollTo(0, 0)")
        time.sleep(0.3)
        driver.save_screenshot(picture)
        print(f"picture: {picture}")


def sample_folder(path):
    names = ["Альбия", "Борея", "Вельтания"]
    with open(os.path.join(path, "spisok"), "wb") as f:
        f.write("".join(n + "\r\n" for n in names).encode("cp1251"))
    for name, step in (("cena", 10), ("kvota", 100)):
        with open(os.path.join(path, name), "wb") as f:
            f.write("".join(f"{step * k}\r\n" for k in range(1, 12)).encode("cp1251"))
    with open(os.path.join(path, "koef"), "wb") as f:
        f.write(b"0\r\n")
    open(os.path.join(path, "zakaz"), "wb").close()


def main():
    board, writer = sys.argv[1], sys.argv[2]
    screenshot = sys.argv[sys.argv.index("--screenshot") + 1] if "--screenshot" in sys.argv else None
    phone_screenshot = (sys.argv[sys.argv.index("--phone-screenshot") + 1]
                        if "--phone-screenshot" in sys.argv else None)
    state_screenshot = (sys.argv[sys.argv.index("--state-screenshot") + 1]
                        if "--state-screenshot" in sys.argv else None)
    folder = tempfile.mkdtemp(prefix="board-browser-")
    profile = tempfile.mkdtemp(prefix="board-chromium-")
    server = driver = None
    try:
        sample_folder(folder)
        server = subprocess.Popen([board, folder, "--listen", "127.0.0.1:0", "--parent-pipe"],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        url = server.stderr.readline().decode("utf-8").strip()
        if not url.startswith("http://127.0.0.1:"):
            fail(f"the board printed {url!r} instead of its address")
        proposals = queue.Queue()
        threading.Thread(target=read_proposals, args=(server.stdout, proposals), daemon=True).start()

        driver = start_chromium(profile, 1920, 1080)
        driver.get(url)
        if wait_until(lambda: "на связи" in driver.execute_script(
                "return document.getElementById('status').textContent"), 10) is None:
            fail("the page never connected to the live stream")

        def write(*args):
            subprocess.run([writer, *args, ], check=True, timeout=20)

        # A bid posted by a state whose name is markup: on the page within a second, as text.
        write("--post-bid", folder, "sale", "1", HOSTILE, "3", "5", "250")
        took = wait_until(lambda: driver.execute_script(
            "return [...document.querySelectorAll('#sale td')].some(td => td.textContent === arguments[0])",
            HOSTILE), 1)
        if took is None:
            fail("the posted bid did not show within 1 s")
        print(f"bid shown after {took * 1000:.0f} ms")
        if driver.find_elements(By.TAG_NAME, "img"):
            fail("the state's name became an image element")
        try:
            alert = driver.switch_to.alert
            fail(f"a script ran: alert {alert.text!r}")
        except NoAlertPresentException:
            pass

        # An order completed: the new world price with its move, and the deal in the ticker.
        write("--complete-order", folder, "1", "Борея", "1", "10", "100", "13")

        def completed():
            # Read in one script: the page may redraw between two calls of the driver.
            row, deals = driver.execute_script(
                "const row = document.querySelector('#resources tbody tr');"
                "return [row ? [...row.cells].map(c => c.textContent) : [],"
                " document.getElementById('deals').textContent];")
            return row[1:3] == ["13", "▲ 3"] and "Борея" in deals
        took = wait_until(completed, 1)
        if took is None:
            fail("the completed order did not show within 1 s")
        print(f"completion shown after {took * 1000:.0f} ms")

        # Names stay text everywhere they show: the board and the ticker alike.
        write("--post-bid", folder, "purchase", "1", "Вельтания", "2", "7", "70")
        write("--post-bid", folder, "sale", "2", "Альбия", "1", "3", "33")
        if wait_until(lambda: "Вельтания" in driver.execute_script(
                "return document.getElementById('purchase').textContent"), 1) is None:
            fail("the purchase board did not follow")
        if driver.find_elements(By.TAG_NAME, "img"):
            fail("markup in a name became an element")

        # Names of every length, shown whole and within the window at every size.
        write("--post-bid", folder, "purchase", "2", LONG, "4", "12", "1200")
        write("--post-bid", folder, "purchase", "3", WORD, "9", "40", "1234567.5")
        if wait_until(lambda: WORD in driver.execute_script(
                "return document.getElementById('purchase').textContent"), 1) is None:
            fail("the long names did not show")
        for width, height in SIZES:
            check_layout(driver, width, height, (LONG, WORD, HOSTILE))
        check_page_shows_board(driver, url)

        # A change missed (the page's stream gated shut for one message): the next change does not
        # follow the page's version, so it asks for the whole board and shows exactly the server's.
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": STREAM_GATE})
        driver.refresh()
        if wait_until(lambda: "на связи" in driver.execute_script(
                "return document.getElementById('status').textContent"), 10) is None:
            fail("the page did not connect again")
        version = int(driver.execute_script("return document.documentElement.dataset.version"))
        driver.execute_script("window.boardTest.drop = 1")
        write("--post-bid", folder, "sale", "3", "Гардария", "5", "8", "80")
        if wait_until(lambda: driver.execute_script("return window.boardTest.dropped") == 1, 2) is None:
            fail("the change was never sent")
        write("--post-bid", folder, "sale", "4", "Дальмия", "6", "9", "90")
        took = wait_until(lambda: "Дальмия" in driver.execute_script(
            "return document.getElementById('sale').textContent"), 2)
        if took is None:
            fail("the page did not recover from a missed change")
        sent = driver.execute_script("return window.boardTest.sent")
        if sent != ["whole"]:
            fail(f"the page sent {sent} instead of one request for the whole board")
        if int(driver.execute_script("return document.documentElement.dataset.version")) < version + 2:
            fail("the page's version did not move on")
        check_page_shows_board(driver, url)
        print(f"a missed change: the whole board asked for and shown after {took * 1000:.0f} ms")

        check_state_page(driver, server, url, proposals, write, folder, state_screenshot)
        driver.get(url)
        if wait_until(lambda: "на связи" in driver.execute_script(
                "return document.getElementById('status').textContent"), 10) is None:
            fail("the public page did not connect again")

        # The same with 200 bids a board: paged from 700 px wide, one long column on the phone.
        if screenshot or phone_screenshot:
            states = ["Альбия", "Борея", "Вельтания", "Гардария", "Дальмия"]
            for n in range(5, 201):
                write("--post-bid", folder, "sale", str(n), states[n % 5], str(1 + n % 11), str(n), str(10 * n))
            # The test's own names off the boards, so that the pictures show a game.
            write("--withdraw-bid", folder, "sale", "1", HOSTILE, "3", "5", "250")
            write("--withdraw-bid", folder, "purchase", "3", WORD, "9", "40", "1234567.5")
            for n in range(4, 201):
                write("--post-bid", folder, "purchase", str(n), states[(n + 2) % 5], str(1 + (n * 7) % 11), str(n),
                      str(12 * n))
            wait_until(lambda: "стр." in driver.execute_script(
                "return document.querySelector('#sale .page').textContent"), 5)
            for width, height in SIZES:
                check_layout(driver, width, height, ())
            check_page_shows_board(driver, url)
        if screenshot:
            time.sleep(0.5)
            driver.save_screenshot(screenshot)
            print(f"picture: {screenshot}")
        if phone_screenshot:
            set_window(driver, *SIZES[0])
            time.sleep(0.5)
            driver.save_screenshot(phone_screenshot)
            print(f"picture: {phone_screenshot}")
        print("PASS")
    finally:
        if driver:
            driver.quit()
        if server:
            server.stdin.close()
            try:
                server.wait(timeout=5)
            except subprocess.TimeoutExpired:
                server.kill()
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(profile, ignore_errors=True)


main()
