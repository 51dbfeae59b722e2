#!/usr/bin/python3
"""The web page's size, and how soon it is ready to convert once opened from disk.

The page is opened from file:// in headless Chromium, ROUNDS times in one browser, each time in
a fresh tab; "ready" is the moment the page has started the engine and shown the start-up
picture's code, as the page itself records it (performance.now(), counted from the navigation's
start). Prints the median and the extremes, and marks a missed goal MISSED.

Usage: web_page_bench.py PAGE [ROUNDS]
"""

import os
import shutil
import statistics
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

SIZE_GOAL = 600 * 1000
READY_GOAL_MS = 150


def browser(profile):
    options = webdriver.ChromeOptions()
    binary = os.environ.get("VELABRIN_CHROMIUM") or shutil.which("chromium")
    if binary:
        options.binary_location = binary
    for argument in ("--headless=new", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--disable-quic", "--user-data-dir=" + profile):
        options.add_argument(argument)
    # Chromium refuses to start as root inside its sandbox; users are not root.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(options=options, service=Service(shutil.which("chromedriver")))


def ready_time(driver, url):
    driver.switch_to.new_window("tab")
    driver.get(url)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        moment = driver.execute_script(
            "return document.documentElement.dataset.pronto === '1' ? window.velabrinProntoEm : null")
        if moment is not None:
            driver.close()
            driver.switch_to.window(driver.window_handles[0])
            return float(moment)
        time.sleep(0.01)
    raise RuntimeError("the page was not ready within 10 s")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    page = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    size = os.path.getsize(page)
    print(f"velabrin.html: {size / 1000:.1f} KB (goal < {SIZE_GOAL // 1000} KB)"
          + ("" if size < SIZE_GOAL else "  MISSED"))
    with tempfile.TemporaryDirectory() as profile:
        driver = browser(profile)
        try:
            url = "file://" + page
            ready_time(driver, url)  # the first opening also loads the browser's own code
            times = [ready_time(driver, url) for _ in range(rounds)]
        finally:
            driver.quit()
    median = statistics.median(times)
    print(f"ready to convert, from opening the file: median {median:.1f} ms, "
          f"{min(times):.1f} to {max(times):.1f} ms over {rounds} openings "
          f"(goal < {READY_GOAL_MS} ms)" + ("" if median < READY_GOAL_MS else "  MISSED"))


if __name__ == "__main__":
    main()
