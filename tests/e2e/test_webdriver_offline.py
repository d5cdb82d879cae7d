"""A session that begins while the shell waits for the network gets the shell's view once the network
is there. Offline is made real with a network namespace, as in test_offline; the test re-runs itself
inside one, with its own display and session bus."""

import os
import shutil
import subprocess
import sys
import threading
import time
import unittest

from webdriver_case import WebDriverTestCase

INSIDE = "COIN_E2E_IN_NETNS"
OFFLINE_SECONDS = 3.0


class OfflineSessionTest(WebDriverTestCase):
    def test_the_session_waits_for_the_view(self):
        subprocess.run(["ip", "route", "del", "default"], capture_output=True)
        online = threading.Timer(OFFLINE_SECONDS, lambda: subprocess.run(
            ["ip", "route", "add", "default", "dev", "lo"], check=True))
        online.start()
        started = time.monotonic()
        try:
            browser = self.session()
            self.assertGreaterEqual(time.monotonic() - started, OFFLINE_SECONDS)
            self.assertEqual(browser.title, "Coin Gacha")
            log = (self.home / "shell-0.log").read_text()
            waiting = log.find("Automation: waiting for the shell's web view")
            self.assertNotEqual(waiting, -1, "the session did not wait for the view")
            self.assertLess(waiting, log.find("LoadURL: "))
            self.end(browser)
        except Exception as failure:
            raise AssertionError(f"{failure!r}\n{self.logs()}") from failure
        finally:
            online.cancel()


def main():
    if os.environ.get(INSIDE):
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        unittest.main()
        return
    if shutil.which("unshare") is None or shutil.which("ip") is None or \
            subprocess.run(["unshare", "-n", "true"], capture_output=True).returncode != 0:
        print("SKIP: network namespaces cannot be made here (needs root and unshare)")
        sys.exit(0)
    env = dict(os.environ, **{INSIDE: "1"})
    env.pop("DISPLAY", None)
    cmd = ["unshare", "-n", "--", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
           "dbus-run-session", "--", sys.executable, os.path.abspath(__file__)]
    sys.exit(subprocess.run(cmd, env=env).returncode)


if __name__ == "__main__":
    main()
