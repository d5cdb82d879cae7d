"""The log file: rotated by size as its options say, and one line per event whatever the page sends."""

import re
import unittest
from pathlib import Path

from harness import ShellTestCase

LINE = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (info|warning|error|exception): ")
FORGED = "forged\n2026-01-01T00:00:00.000Z error: injected\r\x1b[2J\x00end"


class LogFileTest(ShellTestCase):
    def test_the_file_rotates_and_page_text_cannot_forge_lines(self):
        shell = self.start_and_load("--log-file-max-bytes", "8192", "--log-file-count", "2")
        for i in range(200):
            self.server.send("GameStatus", f"status {i:03d} " + "x" * 100)
        self.server.send("GameStatus", FORGED)
        self.server.send("GameStatus", "last marker")
        shell.wait_log("GameStatus last marker")

        current, older = shell.log_path, Path(f"{shell.log_path}.1")
        self.assertTrue(older.exists())
        self.assertFalse(Path(f"{shell.log_path}.2").exists())
        text = older.read_text(errors="replace") + current.read_text(errors="replace")
        for path in (current, older):
            self.assertLessEqual(path.stat().st_size, 8192)
        for line in text.splitlines():
            self.assertRegex(line, LINE)
        self.assertIn("GameStatus forged\\n2026-01-01T00:00:00.000Z error: injected\\r\\x1b[2J\\x00end", text)
        self.assertNotIn("\x1b", text)
        shell.kill()


if __name__ == "__main__":
    unittest.main()
