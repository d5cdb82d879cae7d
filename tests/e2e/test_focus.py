"""Focus and pause notices from the real window: the page hears "OnApplicationFocus" when the window
loses and regains the keyboard, and "OnApplicationPause" when it is minimised and restored (which
takes a window manager; the test runs its own)."""

import os
import shutil
import signal
import subprocess
import time
import unittest

from harness import ShellTestCase


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True).stdout.split()


class FocusPauseTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        for tool in ("xdotool", "openbox"):
            if shutil.which(tool) is None:
                self.fail(f"{tool} is missing: run scripts/install-deps")
        self.wm = None

    def tearDown(self):
        if self.wm:
            os.killpg(self.wm.pid, signal.SIGKILL)
            self.wm.wait()
        super().tearDown()

    def start_window_manager(self):
        env = dict(os.environ, XDG_CONFIG_HOME=str(self.home / "config"), XDG_CACHE_HOME=str(self.home / "cache"))
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True)
            if "window id" in probe.stdout:
                return
            time.sleep(0.05)
        self.fail("the window manager did not start")

    def window(self, shell):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(shell.proc.pid)],
                                   capture_output=True, text=True).stdout.split()
            if found:
                return found[-1]
            time.sleep(0.05)
        self.fail("the shell's window did not show")

    def expect(self, key, values):
        deadline = time.monotonic() + 10
        seen = []
        while time.monotonic() < deadline:
            seen = [r["value"] for r in self.server.all_received(key)]
            if seen == values:
                return
            time.sleep(0.05)
        self.assertEqual(seen, values, key)

    def test_focus_follows_the_keyboard(self):
        shell = self.start_and_load()
        window = self.window(shell)
        # The focus the window had before the page loaded was held for the page.
        expected = ["True"]
        self.expect("OnApplicationFocus", expected)
        for _ in range(2):
            xdotool("windowfocus", "0")  # X's None: no window has the keyboard
            expected.append("False")
            self.expect("OnApplicationFocus", expected)
            xdotool("windowfocus", window)
            expected.append("True")
            self.expect("OnApplicationFocus", expected)
        self.assertEqual(self.server.all_received("OnApplicationPause"), [])

    def test_minimise_pauses_and_restore_resumes(self):
        self.start_window_manager()
        shell = self.start_and_load()
        window = self.window(shell)
        pause, focus = [], ["True"]
        self.expect("OnApplicationFocus", focus)
        for _ in range(2):
            xdotool("windowminimize", "--sync", window)
            pause.append("True")
            focus.append("False")
            self.expect("OnApplicationPause", pause)
            self.expect("OnApplicationFocus", focus)
            xdotool("windowactivate", window)
            pause.append("False")
            focus.append("True")
            self.expect("OnApplicationPause", pause)
            self.expect("OnApplicationFocus", focus)


if __name__ == "__main__":
    unittest.main()
