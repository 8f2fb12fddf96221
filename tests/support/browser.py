"""What the tests that drive headless Chromium share: skipping when the browser, its driver or Selenium
is missing (exit 77, the skip code ctest is given), failing with a message, waiting on a condition,
the 95th percentile of timings, and the browser itself, started with a profile of its own."""
import os
import sys
import time

SKIP = 77
CHROMIUM = "/usr/bin/chromium"
DRIVER = "/usr/bin/chromedriver"


def skip(reason):
    print(f"SKIP: {reason}")
    sys.exit(SKIP)


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    skip("python3-selenium is not installed")
for _path in (CHROMIUM, DRIVER):
    if not os.access(_path, os.X_OK):
        skip(f"{_path} is missing (Debian's chromium and chromium-driver)")


def wait_until(condition, seconds, step=0.02):
    """Polls the condition until it holds; returns the time it took, or None."""
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        if condition():
            return time.monotonic() - start
        time.sleep(step)
    return None


def p95(values):
    ordered = sorted(values)
    return ordered[max(0, int(len(ordered) * 0.95 + 0.999) - 1)]


def start_chromium(profile, width, height):
    """Headless Chromium in a window of width x height, its profile in the given folder."""
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for arg in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", f"--window-size={width},{height}",
                "--hide-scrollbars", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}"):
        options.add_argument(arg)
    driver = webdriver.Chrome(service=Service(DRIVER), options=options)
    driver.set_page_load_timeout(20)
    return driver
