#!/usr/bin/env python3
"""The network board's page in a real browser (headless Chromium driven by Selenium), on loopback only.

A bid posted and an order completed (the journal lines and the "cena" the console writes) show on the
open page within a second; a state whose name is markup shows as text and runs nothing.

    tst_board_browser.py BOARD_PROGRAM WRITER_PROGRAM [--screenshot PNG]

WRITER_PROGRAM writes as the console does (tst_board_program --post-bid / --complete-order). Exits
with 77 (skipped) when Chromium, its driver or Selenium is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
CHROMIUM = "/usr/bin/chromium"
DRIVER = "/usr/bin/chromedriver"
HOSTILE = "<img src=x onerror=alert(1)>"


def skip(reason):
    print(f"SKIP: {reason}")
    sys.exit(SKIP)


try:
    from selenium import webdriver
    from selenium.common.exceptions import NoAlertPresentException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
except ImportError:
    skip("python3-selenium is not installed")
for path in (CHROMIUM, DRIVER):
    if not os.access(path, os.X_OK):
        skip(f"{path} is missing (Debian's chromium and chromium-driver)")


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def wait_until(condition, seconds):
    """Polls the condition until it holds; returns the time it took, or None."""
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        if condition():
            return time.monotonic() - start
        time.sleep(0.02)
    return None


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
    folder = tempfile.mkdtemp(prefix="board-browser-")
    profile = tempfile.mkdtemp(prefix="board-chromium-")
    server = driver = None
    try:
        sample_folder(folder)
        server = subprocess.Popen([board, folder, "--listen", "127.0.0.1:0", "--parent-pipe"],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        url = server.stdout.readline().strip()
        if not url.startswith("http://127.0.0.1:"):
            fail(f"the board printed {url!r} instead of its address")

        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for arg in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--window-size=1920,1080",
                    "--hide-scrollbars", "--no-first-run", "--disable-background-networking",
                    "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}"):
            options.add_argument(arg)
        driver = webdriver.Chrome(service=Service(DRIVER), options=options)
        driver.set_page_load_timeout(20)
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

        # Nothing on the page scrolls at 1920×1080, even with 200 bids a board.
        if screenshot:
            states = ["Альбия", "Борея", "Вельтания", "Гардария", "Дальмия"]
            for n in range(3, 201):
                write("--post-bid", folder, "sale", str(n), states[n % 5], str(1 + n % 11), str(n), str(10 * n))
            for n in range(2, 201):
                write("--post-bid", folder, "purchase", str(n), states[(n + 2) % 5], str(1 + (n * 7) % 11), str(n),
                      str(12 * n))
            wait_until(lambda: "стр." in driver.execute_script(
                "return document.querySelector('#sale .page').textContent"), 5)
        overflow = driver.execute_script(
            "return [document.documentElement.scrollHeight > window.innerHeight,"
            " document.documentElement.scrollWidth > window.innerWidth]")
        if any(overflow):
            fail(f"the page scrolls at 1920x1080: {overflow}")
        if screenshot:
            time.sleep(0.5)
            driver.save_screenshot(screenshot)
            print(f"picture: {screenshot}")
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
