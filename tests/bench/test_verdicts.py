#!/usr/bin/env python3
"""The bench's verdicts: a figure on its goal meets it, one a clock step beyond does not."""

import importlib.util
import sys
import unittest
from pathlib import Path

RUN = Path(__file__).resolve().parents[2] / "bench" / "e2e" / "run.py"
spec = importlib.util.spec_from_file_location("bench_run", RUN)
run = importlib.util.module_from_spec(spec)
spec.loader.exec_module(run)


class Verdicts(unittest.TestCase):
    def test_figures_at_and_beyond_their_goals(self):
        # (figure name, A, B, whether the run meets the goal), A and B as the page's clock gives them.
        cases = [
            # 10-trip means on the page's 2 µs grid, as sums of float readings: exactly 1.15 apart.
            ("echo (GetSaveData), 100 B, mean of 10 consecutive, median ms", 0.1380000000000291, 0.12, True),
            ("echo (GetSaveData), 100 B, mean of 10 consecutive, median ms", 0.14, 0.12, False),
            ("echo (GetSaveData), 100 B, median ms", 0.1241, 0.1079, False),
            ("echo (GetSaveData), 1 MiB, median ms", 14.4, 12.0, True),
            ("echo (GetSaveData), 1 MiB, median ms", 14.41, 12.0, False),
            ("one-way GameStatus, messages/s", 200000.0, 100000.0, True),
            ("one-way GameStatus, messages/s", 199999.0, 100000.0, False),
        ]
        for name, a, b, expected in cases:
            with self.subTest(name=name, a=a, b=b):
                goal = run.goal_for(name)
                self.assertIsNotNone(goal)
                self.assertEqual(run.met_by(goal, a / b, a - b), expected)

    def test_differences_at_and_beyond_their_goals(self):
        goal = run.goal_for("peak RSS of the program's process (VmHWM), MiB")
        self.assertTrue(run.met_by(goal, None, 264.3 - 249.3))
        self.assertFalse(run.met_by(goal, None, 264.3 - 249.2))

    def test_a_verdict_counts_the_runs(self):
        name = "echo (GetSaveData), 100 B, mean of 10 consecutive, median ms"
        ratios = [1.082, 1.1227, 1.0536, 1.1443, 0.1380000000000291 / 0.12, 1.1501]
        self.assertEqual(run.verdict(name, ratios, [0.0] * len(ratios)), "met in 5 of 6 runs (A/B <= 1.15)")


if __name__ == "__main__":
    sys.exit(unittest.main())
