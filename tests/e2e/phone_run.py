#!/usr/bin/env python3
"""The bundled game at a phone's size, for a machine where every program runs slowly (an emulated
processor): a screenshot with --device pixel-7, then a purchase that the test store approves and the
shell deposits to the page, found in the bridge log. Each step is timed. Not a CTest test: under
emulation it takes minutes (scripts/test-arm64 --e2e runs it).

Usage: phone_run.py SHELL OUTDIR
Writes OUTDIR/pixel-7.png, OUTDIR/bridge.jsonl and the shell's and driver's logs; prints the deposit's
bridge-log line and exits non-zero when a step failed."""

import json
import os
import subprocess
import sys
import time
from pathlib import Path

from selenium.webdriver.common.by import By
from selenium.webdriver.remote.remote_connection import RemoteConnection

import coinshell_webdriver as cw
from harness import png_pixels

PULL = "com.sorvani.coin.gacha"
# Generous bounds: under emulation the web process alone takes tens of seconds to start.
WAIT = 300.0
RemoteConnection.set_timeout(int(WAIT))


def screenshot(shell, out, env):
    shot = out / "pixel-7.png"
    shot.unlink(missing_ok=True)
    # --screenshot waits up to 20 s past --exit-after for the page to be drawn: 50 s in all, where the
    # emulated shell has the page drawn in 10 to 40 (the more, the busier the machine).
    run = subprocess.run([shell, "--data-dir", str(out / "shot-data"), "--device", "pixel-7", "--screenshot",
                          str(shot), "--exit-after", "30", "--log-file", str(out / "shot.log")],
                         env=env, capture_output=True, timeout=WAIT)
    if run.returncode != 0 or not shot.exists():
        sys.exit(f"phone-run: no screenshot (exit status {run.returncode}):\n"
                 + run.stderr.decode(errors="replace")[-3000:])
    width, height, rows = png_pixels(shot)
    colours = {row[x] for row in rows[::max(1, height // 64)] for x in range(0, width, max(1, width // 64))}
    # A blank or single-colour window has a handful of colours; the game's art has many.
    if len(colours) <= 50:
        sys.exit(f"phone-run: the screenshot {shot} has only {len(colours)} colours: nothing drawn")
    return f"{shot}: {width}x{height}, {len(colours)} colours"


def purchase(shell, out, env):
    bridge = cw.BridgeLog(out / "bridge.jsonl")
    browser = cw.start_session(shell, ["--data-dir", str(out / "buy-data"), "--store-answer", "approve",
                                       "--bridge-log", str(bridge.path), "--log-file", str(out / "buy.log")],
                               env=env, log_path=out / "driver.log")
    try:
        price = lambda b: b.find_element(By.CSS_SELECTOR, f"[id='buy-{PULL}'] .price").text.startswith("$")
        cw.wait(browser, price, timeout=WAIT, what="the store's prices")
        cw.click(browser, browser.find_element(By.ID, f"buy-{PULL}"))
        deposit = bridge.wait_for("IapDepositItem", timeout=WAIT)
        bridge.wait_for("IapConfirmProduct", direction="from-page", timeout=WAIT)
    finally:
        cw.end_session(browser)
    value = json.loads(deposit["value"])
    if value["productId"] != PULL or not value["transactionID"]:
        sys.exit(f"phone-run: a deposit of another product or without a transaction: {deposit}")
    line = next(l for l in bridge.path.read_text(encoding="utf-8").splitlines() if '"IapDepositItem"' in l)
    return line


def main():
    shell, out = os.path.abspath(sys.argv[1]), Path(sys.argv[2]).resolve()
    out.mkdir(parents=True, exist_ok=True)
    env = dict(os.environ, XDG_DATA_HOME=str(out / "xdg-data"), XDG_CACHE_HOME=str(out / "xdg-cache"),
               XDG_CONFIG_HOME=str(out / "xdg-config"), NO_AT_BRIDGE="1")
    started = time.monotonic()
    print("phone-run: screenshot", screenshot(shell, out, env), f"in {time.monotonic() - started:.0f} s",
          flush=True)
    bought = time.monotonic()
    line = purchase(shell, out, env)
    print(f"phone-run: deposit in {time.monotonic() - bought:.0f} s:", line)
    print(f"phone-run: both in {time.monotonic() - started:.0f} s")


if __name__ == "__main__":
    main()
