"""scripts/test-summary: a stage's line counts its tests and groups the skipped ones by the reason they
gave, and a sanitizer stage says why its display tests skip there."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SUMMARY = Path(__file__).resolve().parent.parent.parent / "scripts" / "test-summary"


def case(name, status, output=""):
    skipped = '<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>' if status == "notrun" else ""
    return (f'<testcase name="{name}" classname="{name}" time="0.1" status="{status}">{skipped}'
            f"<system-out>{output}</system-out></testcase>")


def gtest_skip(reason):
    return f"[ RUN      ] X\n/src/tests/unit/X.cpp:27: Skipped\n{reason}\n[  SKIPPED ] X (1 ms)\n"


REPORT = "<testsuite>" + "".join([
    case("Ok.One", "run"),
    case("Gtk.A", "notrun", gtest_skip("needs a display (run under xvfb-run)")),
    case("Gtk.B", "notrun", gtest_skip("needs a display (run under xvfb-run)")),
    case("Json.Suite", "notrun", gtest_skip("JSON parsing suite not found: set COIN_TESTDATA to run these")),
    case("e2e_test_offline", "notrun", "SKIP: needs root for a network namespace\n"),
]) + "</testsuite>"


class SummaryTest(unittest.TestCase):
    def summary(self, stage):
        with tempfile.NamedTemporaryFile("w", suffix=".xml") as report:
            report.write(REPORT)
            report.flush()
            run = subprocess.run([sys.executable, str(SUMMARY), stage, report.name], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout.strip()

    def test_skips_are_grouped_by_their_reason(self):
        line = self.summary("default")
        self.assertTrue(line.startswith("default: passed (1 passed, 0 failed, 4 skipped)"), line)
        self.assertIn("; skipped 2 (needs a display (run under xvfb-run)): Gtk.A, Gtk.B", line)
        self.assertIn("; skipped 1 (JSON parsing suite not found: set COIN_TESTDATA to run these): Json.Suite", line)
        self.assertIn("; skipped 1 (needs root for a network namespace): e2e_test_offline", line)

    def test_a_sanitizer_stage_says_why_it_has_no_display(self):
        for stage in ("asan", "tsan"):
            with self.subTest(stage=stage):
                line = self.summary(stage)
                self.assertIn("; skipped 2 (needs a display (run under xvfb-run): the sanitizer stages run without "
                              "a display, since GTK, WebKit and the graphics drivers are not instrumented", line)
                self.assertIn("the default stage runs these tests): Gtk.A, Gtk.B", line)


if __name__ == "__main__":
    unittest.main()
