"""An address holding bytes that are not UTF-8 reaches the page as the same text whether it launched the
shell or came from a second invocation: one U+FFFD for each invalid sequence."""

import os
import subprocess
import unittest

from harness import SHELL, ShellTestCase

LINK = b"sorv://coin/gift?name=\xff\xfeok\xc3&x=1"
EXPECTED = "sorv://coin/gift?name=\ufffd\ufffdok\ufffd&x=1"


class DeepLinkTextTest(ShellTestCase):
    def test_invalid_utf8_reads_the_same_at_launch_and_from_a_second_invocation(self):
        shell = self.start(os.fsdecode(LINK))
        self.server.wait_for(lambda r: r["kind"] == "loaded", 30, "the page to load")
        self.assertEqual(self.server.received("OnDeepLink")["value"], EXPECTED)
        self.server.forget()
        second = subprocess.run([os.fsencode(SHELL), b"--data-dir", os.fsencode(self.home / "shell-data"), LINK],
                                timeout=30, capture_output=True)
        self.assertEqual(second.returncode, 0, second.stderr.decode(errors="replace"))
        self.assertEqual(self.server.received("OnDeepLink")["value"], EXPECTED)
        self.assertIsNone(shell.proc.poll())


if __name__ == "__main__":
    unittest.main()
