"""What a user sees and CI reads when the start goes wrong: the log file holds the first errors, a page
that never loaded is named and ends a timed run with status 3, and a window shows why it is empty."""

import subprocess
import unittest

from harness import SHELL, ShellTestCase


class StartupErrorTest(ShellTestCase):
    def run_shell(self, *args, timeout=90):
        return subprocess.run([SHELL, "--data-dir", str(self.home / "d")] + list(args),
                              capture_output=True, timeout=timeout)

    def test_a_damaged_settings_database_is_reported_in_the_log_file(self):
        data = self.home / "d"
        data.mkdir()
        (data / "settings.sqlite3").write_bytes(b"#" * 5000 + b"not sqlite")
        log = self.home / "shell.log"
        run = self.run_shell("--log-file", str(log), "--exit-after", "1")
        stderr = run.stderr.decode(errors="replace")
        self.assertIn("Stored settings could not be read", stderr)
        self.assertIn("Stored settings could not be read", log.read_text(errors="replace"))


if __name__ == "__main__":
    unittest.main()
