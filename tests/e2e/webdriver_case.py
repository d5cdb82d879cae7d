"""The frame of the WebDriver tests: a temporary home for each test, sessions that are always ended, and
a check that neither the driver nor the shell outlives its session."""

import os
import shutil
import signal
import sys
import tempfile
import time
import unittest
from pathlib import Path

# The session helper is one of the guide's examples.
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "examples"))

from selenium.webdriver.remote.remote_connection import RemoteConnection

import coinshell_webdriver as cw  # noqa: E402

SHELL = os.environ.get("COIN_SHELL", "")
DRIVER = os.environ.get("COIN_WEBDRIVER", "WebKitWebDriver")
# A driver left waiting for a shell that is gone would otherwise hold a request until the test's own
# time is up.
RemoteConnection.set_timeout(60)


def processes_naming(text):
    """The ids of the processes whose command line holds text."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            cmdline = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if text in cmdline:
            found.append(int(entry.name))
    return found


def processes_of(home):
    """The ids of the processes started for a test: the driver, the shell and WebKit's own processes
    all carry the test's cache folder in their environment."""
    marker = f"XDG_CACHE_HOME={Path(home) / 'cache'}".encode() + b"\0"
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if marker in (entry / "environ").read_bytes() + b"\0":
                found.append(int(entry.name))
        except OSError:
            continue
    return found


class WebDriverTestCase(unittest.TestCase):
    def setUp(self):
        if not SHELL or not Path(SHELL).exists():
            self.fail("COIN_SHELL must name the built coin-shell program")
        self.home = Path(tempfile.mkdtemp(prefix="coin-webdriver-"))
        self.data = self.home / "shell-data"
        self.env = dict(os.environ)
        self.env.update({"XDG_DATA_HOME": str(self.home / "data"), "XDG_CACHE_HOME": str(self.home / "cache"),
                         "XDG_CONFIG_HOME": str(self.home / "config"), "NO_AT_BRIDGE": "1"})
        self.sessions = []
        self.runs = 0

    def tearDown(self):
        for browser in self.sessions:
            self.end(browser, check=False)
        # Whatever failed to end is killed here, so that no test leaves a process running.
        for pid in processes_of(self.home):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if os.environ.get("COIN_E2E_KEEP"):
            print(f"kept {self.home}")
        else:
            shutil.rmtree(self.home, ignore_errors=True)

    def session(self, *args):
        """A session on a shell with this test's data folder, its log files and the options given."""
        run = self.runs
        self.runs += 1
        self.bridge = cw.BridgeLog(self.home / f"bridge-{run}.jsonl")
        browser = cw.start_session(
            SHELL, ["--data-dir", self.data, "--log-file", self.home / f"shell-{run}.log",
                    "--bridge-log", self.bridge.path] + list(args),
            driver=DRIVER, env=self.env, log_path=self.home / f"driver-{run}.log")
        self.sessions.append(browser)
        return browser

    def logs(self, lines=30):
        """The ends of the shells' and the drivers' logs, for a failure's message."""
        parts = []
        for log in sorted(self.home.glob("shell-*.log")) + sorted(self.home.glob("driver-*.log")):
            tail = log.read_text(errors="replace").splitlines()[-lines:]
            parts.append(f"--- {log.name}\n" + "\n".join(tail))
        return "\n".join(parts)

    def end(self, browser, check=True):
        """Quits the session; with check, the driver and the shell must then be gone within seconds."""
        if browser not in self.sessions:
            return
        self.sessions.remove(browser)
        service = browser.coin_service
        try:
            cw.end_session(browser)
        except Exception:
            if check:
                raise
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and (processes_of(self.home) or service.process.poll() is None):
            time.sleep(0.05)
        if check:
            self.assertEqual(processes_naming(str(self.data)), [], "the shell outlived its session")
            self.assertIsNotNone(service.process.poll(), "the driver outlived its session")
            self.assertEqual(processes_of(self.home), [], "a process of the session is still running")
