"""A WebDriver session on coin-shell, as a game team's page tests open one: WebKitWebDriver starts the
shell with --automation and the options given, and the session drives the game page inside it.
Copy this file into your own tests."""

import json
import os
import time
from pathlib import Path

from selenium.webdriver.common.options import ArgOptions
from selenium.webdriver.remote.webdriver import WebDriver
from selenium.webdriver.support.ui import WebDriverWait
from selenium.webdriver.webkitgtk.service import Service


class CoinShellOptions(ArgOptions):
    """Raw capabilities: Selenium's own WebKitGTK options name a browser that coin-shell is not."""

    def __init__(self, binary, args):
        super().__init__()
        # The driver runs the binary from a folder of its own: a path is made absolute, a bare name is
        # looked up on the PATH.
        binary = os.path.abspath(binary) if os.sep in str(binary) else str(binary)
        self.set_capability("webkitgtk:browserOptions",
                            {"binary": binary, "args": ["--automation"] + [str(a) for a in args]})

    def to_capabilities(self):
        return self._caps


def start_session(binary, args, driver="WebKitWebDriver", env=None, log_path=None):
    """Starts WebKitWebDriver and a session on coin-shell; end_session() ends the session, the shell and
    the driver. The driver's output, and the shell's with it, goes to log_path when given."""
    service = Service(executable_path=driver, env=env, log_path=None if log_path is None else str(log_path))
    service.start()
    try:
        browser = WebDriver(command_executor=service.service_url, options=CoinShellOptions(binary, args))
    except Exception:
        service.stop()
        raise
    browser.coin_service = service
    return browser


def end_session(browser):
    try:
        browser.quit()
    finally:
        browser.coin_service.stop()


def click(browser, element):
    """A click through the page's own script: Debian's WebKitGTK 6.0 lacks simulated input."""
    browser.execute_script("arguments[0].click();", element)


class BridgeLog:
    """The lines of a --bridge-log file: one page message each, in either direction."""

    def __init__(self, path):
        self.path = Path(path)

    def messages(self):
        if not self.path.exists():
            return []
        lines = self.path.read_text(encoding="utf-8").splitlines()
        # The last line may still be on its way to the disk.
        out = []
        for line in lines:
            try:
                out.append(json.loads(line))
            except ValueError:
                pass
        return out

    def wait_for(self, key, direction="to-page", timeout=20.0, count=1):
        """The count-th message with this key and direction (the first by default), once it has passed."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = [m for m in self.messages() if m["key"] == key and m["direction"] == direction]
            if len(found) >= count:
                return found[count - 1]
            time.sleep(0.05)
        raise AssertionError(f"no {direction} '{key}' #{count} in {self.path}: {self.messages()[-10:]}")


def wait(browser, condition, timeout=20.0, what="the page"):
    """The first true answer of condition(browser), polled until the time is up."""
    return WebDriverWait(browser, timeout, poll_frequency=0.05).until(condition, f"timed out waiting for {what}")
