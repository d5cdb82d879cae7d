"""The manual page that the build writes says what --help says: the same options, in the same order,
with the same value texts and descriptions, so neither can drift from the program."""

import re
import subprocess
import unittest
from pathlib import Path

from harness import SHELL

# --help pads an option's name and value text to this column; a longer one puts its text on the next line.
COLUMN = 30


def help_entries(text):
    """(name, value text, description) of every argument and option that --help lists."""
    entries, pending = [], None
    for line in text.splitlines():
        if pending is not None:
            entries.append(pending + (line.strip(),))
            pending = None
        elif line.startswith("  ") and not line.startswith("   "):
            if len(line) > COLUMN and line[COLUMN - 1] == " " and line[COLUMN] != " ":
                head, description = line[:COLUMN].strip(), line[COLUMN:].strip()
            else:
                head, description = line.strip(), None
            name, _, opts = head.partition(" ")
            if description is None:
                pending = (name, opts)
            else:
                entries.append((name, opts, description))
    return entries


def plain(roff):
    """A roff line as it reads: fonts dropped, escapes undone."""
    return re.sub(r"\\f[BIRP]", "", roff).replace("\\-", "-").replace("\\e", "\\").replace("\\&", "")


def manual_entries(page):
    """(name, value text, description) of every .TP entry of the ARGUMENTS and OPTIONS sections."""
    entries, section, lines = [], None, page.splitlines()
    for i, line in enumerate(lines):
        if line.startswith(".SH "):
            section = line[4:]
        elif line == ".TP" and section in ("ARGUMENTS", "OPTIONS"):
            name, _, opts = plain(lines[i + 1]).partition(" ")
            entries.append((name, opts, plain(lines[i + 2])))
    return entries


class ManualPageTest(unittest.TestCase):
    def test_the_manual_page_says_what_help_says(self):
        page = Path(SHELL).parent / "coin-shell.1"
        self.assertTrue(page.is_file(), f"the build wrote no manual page at {page}")
        shown = subprocess.run([SHELL, "--help"], capture_output=True, text=True, timeout=30, check=True).stdout
        from_help = help_entries(shown)
        self.assertGreater(len(from_help), 15)
        self.assertIn(("--log-level", "TEXT:{info,warning,error,exception}=info",
                       "The least level logged: info, warning, error or exception"), from_help)
        self.assertEqual(manual_entries(page.read_text()), from_help)
        # The page is the program's own, made by the build from the program that was built.
        self.assertEqual(page.read_text(), subprocess.run([SHELL, "--manual-page"], capture_output=True, text=True,
                                                          timeout=30, check=True).stdout)


if __name__ == "__main__":
    unittest.main()
