"""Focus and pause notices from the real window: the page hears "OnApplicationFocus" when the shell
loses and regains the keyboard, and "OnApplicationPause" when it is minimised and restored (which
takes a window manager; the tests run their own). The shell's own dialogs are part of it, and a window
that is merely inactive keeps its page drawn: the tests read the screen to see it."""

import json
import shutil
import time
import unittest

from harness import ShellTestCase
from windowing import (Display, active_window, find_window, share_of, start_window_manager,
                       stop_window_manager, widened, xdotool)

# The colour that the driver page paints its background with when asked to.
PAINT = (32, 160, 96)


class FocusPauseTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        for tool in ("xdotool", "openbox"):
            if shutil.which(tool) is None:
                self.fail(f"{tool} is missing: run scripts/install-deps")
        self.wm = None
        self.display = Display()

    def tearDown(self):
        self.display.close()
        if self.wm:
            stop_window_manager(self.wm)
        super().tearDown()

    def start_window_manager(self):
        self.wm = start_window_manager(self.home)

    def window(self, shell):
        found = find_window("--pid", str(shell.proc.pid))
        if not found:
            self.fail("the shell's window did not show")
        return found

    def expect(self, key, values):
        deadline = time.monotonic() + 10
        seen = []
        while time.monotonic() < deadline:
            seen = [r["value"] for r in self.server.all_received(key)]
            if seen == values:
                return
            time.sleep(0.05)
        self.assertEqual(seen, values, key)

    def wait_active(self, window):
        deadline = time.monotonic() + 10
        while active_window() != window:
            if time.monotonic() > deadline:
                self.fail(f"window {window} did not become active")
            time.sleep(0.05)

    def visibility(self):
        with self.server.lock:
            return [r["value"] for r in self.server.seen if r["kind"] == "visibility"]

    def expect_visibility(self, values):
        deadline = time.monotonic() + 10
        while self.visibility() != values and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(self.visibility(), values, "the page's visibility")

    def expect_drawn(self, window, covering=()):
        """The page's colour fills the window, away from the windows that cover parts of it."""
        deadline = time.monotonic() + 10
        share = 0.0
        while time.monotonic() < deadline:
            outside = [widened(self.display.rect(w), 40) for w in covering]
            share = share_of(self.display.samples(self.display.rect(window)), PAINT, outside)
            if share > 0.9:
                return
            time.sleep(0.1)
        self.fail(f"only {share:.0%} of the window shows the page")

    def start_painted(self, *args):
        self.start_window_manager()
        shell = self.start_and_load(*args, url=self.server.url("driver.html?paint"))
        window = self.window(shell)
        self.wait_active(window)
        self.expect_drawn(window)
        # The focus the window had before the page loaded was held for the page; the tests count
        # the notices after it.
        self.expect("OnApplicationFocus", ["True"])
        self.server.forget()
        return window

    def test_the_page_stays_drawn_behind_the_store_dialog(self):
        window = self.start_painted()
        self.initialize_store()
        for gacha in (7, 8):
            self.buy(gacha)
            dialog = find_window("--name", "^Test store$")
            self.assertIsNotNone(dialog, "the store's dialog did not show")
            self.wait_active(dialog)
            # Long enough for a lost focus to have been told and the view to have hidden.
            time.sleep(1)
            self.expect_drawn(window, covering=[dialog])
            # The keyboard moving between the shell's own windows may pass through none at all.
            for target in (0, window, 0, dialog):
                self.display.give_keyboard(target)
                time.sleep(0.05)
            x, y, width, height = self.display.rect(dialog)
            xdotool("mousemove", str(x + width - 49), str(y + height - 35), "click", "1")
            self.assertEqual(self.deposit()["option"], str(gacha))
            self.server.send("IapConfirmProduct", "com.sorvani.coin.gacha")
            self.wait_active(window)
            time.sleep(1)
            self.expect_drawn(window)
            self.assertEqual(self.server.all_received("OnApplicationFocus"), [])
            self.assertEqual(self.visibility(), [])
            self.server.forget()
        self.assertEqual([confirmed for _, confirmed in self.store_transactions()], [1, 1])

    def test_escape_cancels_the_store_dialog(self):
        window = self.start_painted()
        self.initialize_store()
        self.buy(9)
        dialog = find_window("--name", "^Test store$")
        self.assertIsNotNone(dialog, "the store's dialog did not show")
        self.wait_active(dialog)
        xdotool("key", "--clearmodifiers", "Escape")
        self.assertEqual(self.server.received("IapPurchseFailed")["value"], "391")
        self.wait_active(window)
        self.assertIsNone(find_window("--name", "^Test store$", timeout=0.5), "the dialog stayed open")
        self.assertEqual(self.server.all_received("IapDepositItem"), [])

    def test_another_window_takes_focus_and_the_page_stays_drawn(self):
        window = self.start_painted()
        other = self.display.open_window("another program", 0, 0, 200, 200)
        expected = []
        for _ in range(2):
            xdotool("windowactivate", "--sync", other)
            expected.append("False")
            self.expect("OnApplicationFocus", expected)
            self.expect_drawn(window, covering=[other])
            xdotool("windowactivate", "--sync", window)
            expected.append("True")
            self.expect("OnApplicationFocus", expected)
        self.assertEqual(self.visibility(), [])
        self.assertEqual(self.server.all_received("OnApplicationPause"), [])

    def test_with_hide_page_when_unfocused_the_page_hides_while_another_window_is_active(self):
        config = self.home / "config.json"
        config.write_text(json.dumps({"hidePageWhenUnfocused": True}))
        window = self.start_painted("--config", str(config))
        other = self.display.open_window("another program", 0, 0, 200, 200)
        xdotool("windowactivate", "--sync", other)
        self.expect("OnApplicationFocus", ["False"])
        self.expect_visibility(["hidden"])
        xdotool("windowactivate", "--sync", window)
        self.expect("OnApplicationFocus", ["False", "True"])
        self.expect_visibility(["hidden", "visible"])
        self.expect_drawn(window)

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

    def test_minimise_pauses_and_hides_and_restore_resumes_and_shows(self):
        window = self.start_painted()
        pause, focus, visibility = [], [], []
        for _ in range(2):
            xdotool("windowminimize", "--sync", window)
            pause.append("True")
            focus.append("False")
            visibility.append("hidden")
            self.expect("OnApplicationPause", pause)
            self.expect("OnApplicationFocus", focus)
            self.expect_visibility(visibility)
            xdotool("windowactivate", window)
            pause.append("False")
            focus.append("True")
            visibility.append("visible")
            self.expect("OnApplicationPause", pause)
            self.expect("OnApplicationFocus", focus)
            self.expect_visibility(visibility)
            self.expect_drawn(window)

if __name__ == "__main__":
    unittest.main()
