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
            ("echo (GetSaveData), 1 MiB, median ms", 12.6, 12.0, True),
            ("echo (GetSaveData), 1 MiB, median ms", 12.61, 12.0, False),
            (run.BURST, 200000.0, 100000.0, True),
            (run.BURST, 199999.0, 100000.0, False),
            (run.PER_TASK, 80000.0, 100000.0, True),
            (run.PER_TASK, 79999.0, 100000.0, False),
            ("launch to first page message, s", 0.62, 0.62, True),
            ("launch to first page message, s", 0.621, 0.62, False),
            ("curve echo 6553600 B, median ms", 120.0, 100.0, True),
            ("curve echo 6553600 B, median ms", 120.1, 100.0, False),
            # Frame pacing: the p99 interval within 1.05 of raw WebKit's, and no more long frames.
            (run.FRAME_P99, 17.5, 16.666666666666668, True),
            (run.FRAME_P99, 17.51, 16.666666666666668, False),
            (run.LONG_FRAMES, 3.0, 3.0, True),
            (run.LONG_FRAMES, 4.0, 3.0, False),
        ]
        for name, a, b, expected in cases:
            with self.subTest(name=name, a=a, b=b):
                goal = run.goal_for(name)
                self.assertIsNotNone(goal)
                self.assertEqual(run.met_by(goal, a / b, a - b), expected)

    def test_against_the_batching_variant_only_the_burst_has_a_goal(self):
        goal = run.goal_for(run.BURST, baseline="C")
        self.assertTrue(run.met_by(goal, 0.5, None))
        self.assertFalse(run.met_by(goal, 0.4999, None))
        for name in (run.PER_TASK, "launch to first page message, s", "peak RSS of the program's process (VmHWM), MiB"):
            self.assertIsNone(run.goal_for(name, baseline="C"))

    def test_differences_at_and_beyond_their_goals(self):
        goal = run.goal_for("peak RSS of the program's process (VmHWM), MiB")
        self.assertTrue(run.met_by(goal, None, 261.3 - 249.3))
        self.assertFalse(run.met_by(goal, None, 261.3 - 249.2))
        goal = run.goal_for("idle CPU over 10 s, % of one core (program's process)")
        self.assertTrue(run.met_by(goal, None, 0.2))
        self.assertFalse(run.met_by(goal, None, 0.3))

    def test_peak_memory_is_judged_on_the_worst_pair_of_a_run(self):
        name = "peak RSS of the program's process (VmHWM), MiB"
        launches = [(260.0, 250.0), (262.0, 250.0), (275.0, 250.0)]  # +10, +12 and +25 MiB
        run_set = {"A": [{name: a} for a, _ in launches], "B": [{name: b} for _, b in launches]}
        ratio, difference = run.run_comparison(run_set, name, paired=True, worst=True)
        self.assertEqual(difference, 25.0)
        # The median pair meets the goal; the run does not.
        self.assertEqual(run.run_comparison(run_set, name, paired=True)[1], 12.0)
        self.assertEqual(run.verdict(name, [ratio], [difference]), "met in 0 of 1 runs (A-B of every pair <= 12.0)")

    def test_the_curve_judges_the_save_against_raw_webkit_and_the_disk(self):
        size = run.CURVE_SIZES[0]
        echo, save = f"curve echo {size} B, median ms", f"curve save {size} B, median ms"

        def launch(echo_samples, save_samples):
            return {"page": {"cases": {}, "curve": [{"size": size, "echo": echo_samples, "save": save_samples}]},
                    "work_cpu_s": 0, "work_cpu_others_s": 0, "launch_to_first_message_s": 0, "peak_rss_mib": 0,
                    "web_process_peak_rss_mib": 0}

        # The shell's save of 2.6 ms against raw WebKit's 1 ms and a disk floor of 1 ms: 1.3.
        runs = [{"A": [launch([0.12], [2.6])], "B": [launch([0.1], [1.0])]},
                {"A": [launch([0.13], [2.61])], "B": [launch([0.1], [1.0])]}]
        rows = run.curve_rows(runs, [{s: 1.0 for s in run.CURVE_SIZES}] * 2)
        self.assertEqual(len(rows), 1)
        self.assertEqual(rows[0]["echo goal"], "met in 1 of 2 runs (<= 1.2)")
        self.assertEqual(rows[0]["save goal"], "met in 1 of 2 runs (<= 1.3)")
        self.assertIn(echo, run.run_figures(runs[0]["A"][0]))
        self.assertIn(save, run.run_figures(runs[0]["A"][0]))

    def test_the_plot_is_left_out_and_said_so_without_matplotlib(self):
        import contextlib
        import io
        import tempfile
        rows = [{"size": 100, "echo A": 0.1, "echo B": 0.1, "save A": 0.5, "save B": 0.2, "floor": 0.4}]
        saved = sys.modules.get("matplotlib")
        sys.modules["matplotlib"] = None  # an import of it fails
        try:
            with tempfile.TemporaryDirectory() as folder, contextlib.redirect_stderr(io.StringIO()) as said:
                plot = Path(folder) / "curve.png"
                self.assertFalse(run.curve_plot(rows, plot))
                self.assertFalse(plot.exists())
        finally:
            if saved is None:
                del sys.modules["matplotlib"]
            else:
                sys.modules["matplotlib"] = saved
        self.assertIn("NOT drawn", said.getvalue())
        self.assertIn("python3-matplotlib", said.getvalue())

    def test_a_verdict_counts_the_runs(self):
        name = "echo (GetSaveData), 100 B, mean of 10 consecutive, median ms"
        ratios = [1.082, 1.1227, 1.0536, 1.1443, 0.1380000000000291 / 0.12, 1.1501]
        self.assertEqual(run.verdict(name, ratios, [0.0] * len(ratios)), "met in 5 of 6 runs (A/B <= 1.15)")


class Scene(unittest.TestCase):
    @staticmethod
    def launch(frames):
        return {"page": {"frames": frames, "saves": 10, "deposits": 2}, "work_cpu_s": 0, "work_cpu_others_s": 0,
                "launch_to_first_message_s": 0, "peak_rss_mib": 0, "web_process_peak_rss_mib": 0}

    def test_the_p99_of_whole_millisecond_stamps_follows_the_tail_between_the_steps(self):
        import math

        def tail(scale):
            # 2,000 intervals of 16 ms plus an exponential tail, and the same as requestAnimationFrame's
            # whole-millisecond stamps give them.
            true = [16.0 - scale * math.log(1 - (i + 0.5) / 2000) for i in range(2000)]
            return true, [float(round(x)) for x in true]

        for scale in (0.75, 0.8, 0.85, 0.9, 1.0):
            true, read = tail(scale)
            with self.subTest(scale=scale):
                self.assertAlmostEqual(run.grid_percentile(read, 0.99, 1.0), run.percentile(true, 0.99), delta=0.2)
        # Two tails 1.2 % apart: whole milliseconds read 20 against 19, past the goal's 5 %.
        (slow, slow_read), (fast, fast_read) = tail(0.8), tail(0.75)
        self.assertGreater(run.percentile(slow_read, 0.99) / run.percentile(fast_read, 0.99), 1.05)
        self.assertAlmostEqual(run.grid_percentile(slow_read, 0.99, 1.0) / run.grid_percentile(fast_read, 0.99, 1.0),
                               run.percentile(slow, 0.99) / run.percentile(fast, 0.99), delta=0.01)
        # Off the grid, the plain percentile.
        samples = [16.3, 16.7, 17.1, 25.2, 18.4]
        self.assertEqual(run.grid_percentile(samples, 0.99, 1.0), run.percentile(samples, 0.99))
        self.assertEqual(run.run_figures(self.launch([16.0] * 990 + [30.0] * 10))[run.FRAME_P99],
                         run.grid_percentile([16.0] * 990 + [30.0] * 10, 0.99, 1.0))

    def test_each_side_keeps_one_data_folder_over_the_scenes_launches(self):
        import argparse
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            saved, tempfile.tempdir = tempfile.tempdir, folder
            try:
                scene = argparse.Namespace(kept_data={})
                shell = {run.launch_folder(scene, "A", f"1.{k}") for k in (1, 2, 3)}
                raw = {run.launch_folder(scene, "B", f"{k}.1") for k in (1, 2)}
                self.assertEqual(len(shell), 1)
                self.assertEqual(len(raw), 1)
                self.assertNotEqual(shell, raw)
                # Nothing else was made; without kept_data every launch has a folder of its own.
                self.assertEqual(len(list(Path(folder).iterdir())), 2)
                fresh = {run.launch_folder(argparse.Namespace(), "A", f"1.{k}") for k in (1, 2)}
                self.assertEqual(len(fresh), 2)
            finally:
                tempfile.tempdir = saved

    def test_a_run_of_pairs_is_judged_on_its_median_pair(self):
        calm = [17.0] * 600
        hitch = [17.0] * 599 + [30.0]

        def runs(pairs):
            return [{"A": [self.launch(a) for a, _ in pairs], "B": [self.launch(b) for _, b in pairs]}]

        cases = [
            # A frame past 25 ms in one launch of either side does not decide the run...
            ([(hitch, calm), (calm, calm), (calm, calm)], "met in 1 of 1 runs (A-B <= 0.0)"),
            ([(hitch, calm), (calm, hitch), (calm, calm)], "met in 1 of 1 runs (A-B <= 0.0)"),
            # ...a hitch in most of the shell's launches does, as does a run of one pair.
            ([(hitch, calm), (hitch, calm), (calm, calm)], "met in 0 of 1 runs (A-B <= 0.0)"),
            ([(hitch, calm)], "met in 0 of 1 runs (A-B <= 0.0)"),
        ]
        for pairs, expected in cases:
            with self.subTest(pairs=[(a[-1], b[-1]) for a, b in pairs]):
                rows = {row["figure"]: row for row in run.summarise(runs(pairs), paired=True)}
                self.assertEqual(rows[run.LONG_FRAMES]["goal"], expected)


class Codec(unittest.TestCase):
    def test_the_codec_is_judged_repetition_by_repetition_against_memcpy_and_boost(self):
        suffix = "/1048576/0"
        # Times of three repetitions, in ns: memcpy 60,000; decode at 1/20, 1/20.1 and 1/19.
        repetitions = {"BM_MemcpyOfJsonSize" + suffix: [60000.0] * 3,
                       "BM_DecodeCodec" + suffix: [1200000.0, 1206000.0, 1140000.0],
                       "BM_DecodeBoostJson" + suffix: [20e6] * 3}
        title, ratios, goal = run.codec_row("Decode", "ASCII", repetitions, suffix)
        self.assertEqual(ratios, "1/20.0, 1/20.1, 1/19.0")
        self.assertEqual(goal, "met in 2 of 3 repetitions (>= 1/20 of memcpy, >= 3x Boost.JSON)")
        # Encode is held to 1/10, and to three times Boost.JSON.
        repetitions = {"BM_MemcpyOfJsonSize" + suffix: [60000.0] * 2,
                       "BM_EncodeCodec" + suffix: [600000.0, 500000.0],
                       "BM_EncodeBoostJson" + suffix: [1.8e6, 1.4e6]}
        self.assertEqual(run.codec_row("Encode", "ASCII", repetitions, suffix)[2],
                         "met in 1 of 2 repetitions (>= 1/10 of memcpy, >= 3x Boost.JSON)")


class Sections(unittest.TestCase):
    def test_a_section_is_replaced_between_its_markers_and_nothing_else_moves(self):
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            doc = Path(folder) / "doc.md"
            doc.write_text("# Doc\n\nbefore\n")
            run.put_section(doc, "main", "# Figures\n\n| a |\n")
            run.put_section(doc, "other", "## Other\n")
            run.put_section(doc, "main", "# Figures\n\n| b |\n")
            self.assertEqual(doc.read_text(), "# Doc\n\nbefore\n\n<!-- bench:main -->\n### Figures\n\n| b |\n"
                             "<!-- /bench:main -->\n\n<!-- bench:other -->\n#### Other\n<!-- /bench:other -->\n")

    def test_the_doc_keeps_the_rows_with_a_goal(self):
        text = ("# Figures\n\nA line | with a bar.\n\n| figure | A | goal |\n|---|---|---|\n| judged | 1 | met in 5 of 5 runs |\n"
                "| context | 2 |  |\n\n| comparison | ratio |\n|---|---|\n| no goal column | 3 |\n\n"
                "| value | echo | goals |\n|---|---|---|\n| 100 B | 0.1 | echo met in 1 of 1 runs |\n")
        self.assertEqual(run.goal_rows(text), text.replace("| context | 2 |  |\n", ""))


class Placement(unittest.TestCase):
    # A UI process 1 and its page's web process 5, each with a main thread, an IPC receive thread and
    # a helper; the network process 9 has threads of the same names.
    THREADS = {1: [(1, "coin-shell"), (2, "ReceiveQueue"), (3, "gmain")],
               5: [(5, "WebKitWebProces"), (6, "ReceiveQueue"), (7, "JSC Heap")],
               9: [(9, "WebKitNetworkPr"), (10, "ReceiveQueue")]}

    def test_where_each_thread_is_held(self):
        both, rest = {11, 12}, {13, 14}
        cases = [
            # Two CPUs: each process's IPC receive thread beside its own main thread, the rest on both.
            ({11, 12}, {1: {11}, 2: {11}, 3: both, 5: {12}, 6: {12}, 7: both, 9: both, 10: both}),
            # More CPUs: the main threads on the first two, everything else on the others.
            ({11, 12, 13, 14}, {1: {11}, 2: rest, 3: rest, 5: {12}, 6: rest, 7: rest, 9: rest, 10: rest}),
        ]
        for cpus, expected in cases:
            with self.subTest(cpus=cpus):
                self.assertEqual(run.placement(self.THREADS, 1, 5, cpus), expected)
        # Without a web process found, its threads are only helpers.
        self.assertEqual(run.placement(self.THREADS, 1, None, {11, 12})[6], both)
        with self.assertRaises(RuntimeError):
            run.placement(self.THREADS, 1, 5, {11})

    def test_the_page_web_process_is_the_one_started_last(self):
        # The process WebKit left idle when it moved the page's load to a new one started first.
        started = {40: 1000, 52: 1170, 47: 1050}.get
        self.assertEqual(run.page_web_process([40, 52, 47], started), 52)
        self.assertIsNone(run.page_web_process([], started))


if __name__ == "__main__":
    sys.exit(unittest.main())
