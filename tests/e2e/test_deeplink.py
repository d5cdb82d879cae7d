"""Deep links: the launch address arrives once after the first load, and an address given to a second
invocation reaches the page of the running shell."""

import subprocess
import time
import unittest

from harness import SHELL, ShellTestCase


class DeepLinkTest(ShellTestCase):
    def test_launch_address_arrives_after_first_load(self):
        link = "sorv://coin/open?campaign=winter&x=%20y"
        self.start(link)
        loaded = self.server.wait_for(lambda r: r["kind"] == "loaded", 30, "the page to load")
        self.assertTrue(loaded)
        self.assertEqual(self.server.received("OnDeepLink")["value"], link)
        time.sleep(1.0)
        self.assertEqual(len(self.server.all_received("OnDeepLink")), 1)

    def test_second_invocation_hands_its_address_to_the_running_shell(self):
        shell = self.start_and_load()
        link = "sorv://coin/gift?id=77"
        second = subprocess.run([SHELL, "--data-dir", str(self.home / "shell-data"), link],
                                timeout=30, capture_output=True)
        self.assertEqual(second.returncode, 0, second.stderr.decode(errors="replace"))
        self.assertEqual(self.server.received("OnDeepLink")["value"], link)
        self.assertIsNone(shell.proc.poll())


if __name__ == "__main__":
    unittest.main()
