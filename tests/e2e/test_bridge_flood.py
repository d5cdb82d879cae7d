"""What a frame or page posts cannot make the shell's UI process hold more than a bound: a
cross-origin frame finds no native handler to flood, and the trusted page's own floods through
window.CoinShell are refused before they cross (a text over the envelope limit) or once too much
waits unread, with one warning per document; the game is answered after each flood."""

import time
import unittest
import urllib.parse

from harness import ShellTestCase, TestServer, run_tests

MIB = 1 << 20
# What a flood may add to the UI process's peak.
BOUND = 256 * MIB


def peak_bytes(pid):
    """The UI process's peak resident size so far (VmHWM)."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmHWM")


class BridgeFloodTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.other = TestServer(host="127.0.0.2")

    def tearDown(self):
        self.other.close()
        super().tearDown()

    def answered(self, attempts=10):
        """Whether the game's GetSaveData is answered; texts refused while the shell catches up with a
        flood are the page's to send again, so it asks a few times."""
        for _ in range(attempts):
            self.server.forget()
            self.server.send("GetSaveData", "")
            try:
                self.server.received("GetSaveData", timeout=2.0)
                return True
            except AssertionError:
                continue
        return False

    def start_measured(self):
        shell = self.start_and_load()
        self.server.send("SetSaveData", "mine")
        self.assertTrue(self.answered())
        return shell, peak_bytes(shell.proc.pid)

    def assert_within_bound(self, shell, before, what):
        grown = peak_bytes(shell.proc.pid) - before
        self.assertLessEqual(grown, BOUND, f"{what} grew the UI process's peak by {grown / MIB:.0f} MiB")

    def test_a_cross_origin_frame_has_no_handler_to_flood(self):
        shell, before = self.start_measured()
        for size, count in ((10 ** 9, 1), (MIB, 4096)):
            started = time.monotonic()
            self.server.command(op="iframe", url=self.other.url(f"flood.html?route=handler&size={size}&count={count}"))
            flooded = self.other.wait_for(lambda r: r["kind"] == "flooded" and f"size={size}&" in r["href"], 60,
                                          "the frame's flood")
            self.assertTrue(self.answered(), "the game was not answered after the frame's flood")
            print(f"frame flood {count} x {size}: {time.monotonic() - started:.1f} s", flush=True)
            self.assertEqual(flooded["value"], "none parent:no")
            self.assert_within_bound(shell, before, f"a frame's {count} texts of {size} characters")
        self.assertNotIn("SetSaveData x", shell.log())
        self.server.forget()
        self.server.send("GetSaveData", "")
        self.assertEqual(self.server.received("GetSaveData")["value"], "mine")

    def test_the_trusted_pages_floods_are_refused_before_the_shell_holds_them(self):
        shell, before = self.start_measured()
        started = time.monotonic()
        self.server.command(op="flood", size=10 ** 9, count=1)
        self.server.wait_for(lambda r: r["kind"] == "flooded", 60, "the page's flood")
        shell.wait_log("Envelope refused: 1000000000 UTF-16 code units exceed the limit of 67108864 bytes")
        self.assertTrue(self.answered())
        print(f"page flood 1 x 10^9: {time.monotonic() - started:.1f} s", flush=True)
        self.assert_within_bound(shell, before, "the page's text of 10^9 characters")

        # 8 GiB in texts of 1 MiB, in one task.
        started = time.monotonic()
        self.server.forget()
        self.server.command(op="flood", size=MIB, count=8192)
        self.server.wait_for(lambda r: r["kind"] == "flooded", 120, "the page's flood")
        self.assertTrue(self.answered(), "the game was not answered after its flood")
        print(f"page flood 8192 x 1 MiB: {time.monotonic() - started:.1f} s", flush=True)
        self.assert_within_bound(shell, before, "the page's 8 GiB")
        warning = "WebView: the page hands over texts faster than the shell reads them"
        self.assertEqual(shell.log().count(warning), 1)


if __name__ == "__main__":
    run_tests()
