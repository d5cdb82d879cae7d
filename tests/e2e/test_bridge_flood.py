"""What a frame or page posts cannot make the shell's UI process hold more than a bound: a
cross-origin frame finds no native handler to flood, and the trusted page's own floods through
window.CoinShell are refused before they cross (a text over the envelope limit) or once too much
waits unread, with one warning per document; the game is answered after each flood."""

import time
import unittest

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

    def answered(self, expected="mine", attempts=10):
        """Whether the game's GetSaveData is answered with the expected save; texts refused while the
        shell catches up with a flood are the page's to send again, so it asks a few times."""
        for _ in range(attempts):
            self.server.forget()
            self.server.send("GetSaveData", "")
            try:
                if self.server.received("GetSaveData", timeout=2.0)["value"] == expected:
                    return True
            except AssertionError:
                pass
        return False

    def start_measured(self):
        shell = self.start_and_load()
        self.server.send("SetSaveData", "mine")
        self.assertTrue(self.answered())
        return shell, peak_bytes(shell.proc.pid)

    def assert_within_bound(self, shell, before, what):
        grown = peak_bytes(shell.proc.pid) - before
        print(f"{what}: the UI process's peak grew by {grown / MIB:.1f} MiB", flush=True)
        self.assertLessEqual(grown, BOUND, f"{what} grew the UI process's peak by {grown / MIB:.0f} MiB")

    def frame_flood(self, size, count):
        shell, before = self.start_measured()
        started = time.monotonic()
        self.server.command(op="iframe", url=self.other.url(f"flood.html?route=handler&size={size}&count={count}"))
        flooded = self.other.wait_for(lambda r: r["kind"] == "flooded", 60, "the frame's flood")
        self.assertTrue(self.answered(), "the game was not answered after the frame's flood")
        print(f"frame flood {count} x {size}: {time.monotonic() - started:.1f} s", flush=True)
        self.assert_within_bound(shell, before, f"a frame's {count} texts of {size} characters")
        self.assertEqual(flooded["value"], "none parent:no", "the frame found a way to the shell")
        self.server.forget()
        self.server.send("GetSaveData", "")
        self.assertEqual(self.server.received("GetSaveData")["value"], "mine")

    def test_a_cross_origin_frame_has_no_handler_for_a_text_of_a_billion_characters(self):
        self.frame_flood(10 ** 9, 1)

    def test_a_cross_origin_frame_has_no_handler_for_4096_texts_of_1_mib(self):
        self.frame_flood(MIB, 4096)

    def page_flood(self, size, count):
        shell, before = self.start_measured()
        started = time.monotonic()
        self.server.forget()
        self.server.command(op="flood", size=size, count=count)
        self.server.wait_for(lambda r: r["kind"] == "flooded", 120, "the page's flood")
        self.assertTrue(self.answered(), "the game was not answered after its flood")
        print(f"page flood {count} x {size}: {time.monotonic() - started:.1f} s", flush=True)
        self.assert_within_bound(shell, before, f"the page's {count} texts of {size} characters")
        # Once the shell has caught up, large texts cross again.
        self.server.send("SetSaveData", "s" * MIB)
        self.assertTrue(self.answered("s" * MIB), "a large save was not heard after the flood")
        return shell

    def test_the_pages_text_of_a_billion_characters_is_refused_before_it_crosses(self):
        shell = self.page_flood(10 ** 9, 1)
        self.assertIn("Envelope refused: 1000000000 UTF-16 code units exceed the limit of 67108864 bytes",
                      shell.log())

    def test_the_pages_8_gib_are_refused_past_the_bound_with_one_warning(self):
        shell = self.page_flood(MIB, 8192)
        warning = "WebView: the page hands over texts faster than the shell reads them"
        self.assertEqual(shell.log().count(warning), 1)


if __name__ == "__main__":
    run_tests()
