"""Start-up without network, for real: inside a network namespace with the loopback up and no default
route the shell shows its notice and loads nothing; adding a default route brings the network and
the page loads. The test re-runs itself inside the namespace, with its own display and session bus."""

import os
import shutil
import subprocess
import sys
import time

from harness import ShellTestCase, run_tests, skip_program

INSIDE = "COIN_E2E_IN_NETNS"


def can_make_namespace():
    if shutil.which("unshare") is None or shutil.which("ip") is None:
        return False
    probe = subprocess.run(["unshare", "-n", "true"], capture_output=True)
    return probe.returncode == 0


class OfflineStartTest(ShellTestCase):
    def test_waits_for_network_then_loads(self):
        subprocess.run(["ip", "route", "del", "default"], capture_output=True)
        shell = self.start()
        time.sleep(3.0)
        self.assertIsNone(shell.proc.poll(), "the shell must keep running while offline")
        self.assertNotIn("LoadURL: ", shell.log())
        self.assertEqual(self.server.requests, [])
        subprocess.run(["ip", "route", "add", "default", "dev", "lo"], check=True)
        self.server.wait_for(lambda r: r["kind"] == "loaded", 30, "the page to load once online")
        self.assertIn("LoadURL: ", shell.log())


def main():
    if os.environ.get(INSIDE):
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        run_tests()
    if not can_make_namespace():
        skip_program("network namespaces cannot be made here (needs root and unshare)")
    env = dict(os.environ, **{INSIDE: "1"})
    env.pop("DISPLAY", None)
    cmd = ["unshare", "-n", "--", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
           "dbus-run-session", "--", sys.executable, os.path.abspath(__file__)]
    sys.exit(subprocess.run(cmd, env=env).returncode)


if __name__ == "__main__":
    main()
