"""The README's usage lines name every option that `coin-shell --help` prints."""

import re
import subprocess
import unittest

from harness import SHELL, SOURCE


class UsageTest(unittest.TestCase):
    def test_readme_usage_lists_every_option(self):
        printed = subprocess.run([SHELL, "--help"], capture_output=True, text=True, timeout=30, check=True).stdout
        options = set(re.findall(r"(?<![\w-])--[a-z][a-z-]+", printed))
        self.assertIn("--assets-dir", options)
        readme = (SOURCE / "README.md").read_text()
        usage = readme.split("## Using the shell", 1)[1].split("\n\n", 2)[1]
        missing = sorted(o for o in options if o not in re.findall(r"--[a-z][a-z-]+", usage))
        self.assertEqual(missing, [], "README.md's usage lines lack these options of --help")


if __name__ == "__main__":
    unittest.main()
